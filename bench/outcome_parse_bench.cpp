// Parsing cost of target outcomes, error blocks and update logs, as a ratio against
// reading the same bytes from disk in the same run: a 50 MB console output naming
// 10,000 targets, the same size of output holding 10,000 error blocks, a log
// directory of 10,000 per-target logs, and one 5 MB update log whose firmware
// table wraps a row over tens of thousands of continuation rows (a parser that
// rebuilt the wrapped cells per row would be quadratic).
//
//   outcome_parse_bench [--mb N] [--targets N] [--logs N]

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "desktop/guiapp/update/log_details.h"
#include "desktop/guiapp/update/target_outcomes.h"
#include "internal/infra/cmdexec/error_blocks.h"

namespace fs = std::filesystem;
using orvik::guiapp::AttachLogDetails;
using orvik::guiapp::LogSnapshot;
using orvik::guiapp::ParseLogFile;
using orvik::guiapp::ParseTargetOutcomes;
using orvik::guiapp::SnapshotLogDir;
using orvik::guiapp::TargetOutcome;

namespace {

double seconds(const std::function<void()>& fn, int repeat = 3) {
  double best = 1e100;
  for (int i = 0; i < repeat; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

// The baseline: one sized read of the whole file (from the page cache after the
// first repetition), the cheapest way to have the bytes in memory.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string s(fs::file_size(p), '\0');
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

std::string host(size_t i) {
  return "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
}

// Console output of a multi-target run: one block per target padded with progress
// lines up to the requested size.
std::string targetBlockOutput(size_t bytes, size_t targets, bool headers) {
  std::string out;
  out.reserve(bytes + targets * 128);
  const size_t perTarget = bytes / targets;
  const std::string filler = "[INFO] Transferring image chunk, 0123456789 abcdefghij ABCDEFGHIJ progress 42%\n";
  for (size_t i = 0; i < targets; ++i) {
    size_t start = out.size();
    if (headers) out += "--- TARGET: " + host(i) + " ---\n";
    while (out.size() - start < perTarget) out += filler;
    if (headers) {
      out += i % 10 == 0 ? "Status: FAILED\nError message: timeout\n" : "Status: SUCCESS\n";
    } else {
      out += "Status: BIOS 1.2.3 is updated for " + host(i) + "\n";
    }
  }
  return out;
}

std::string logText(size_t i) {
  std::string t = "2026-03-01 10:00:00 [INFO] Executed command: ./ridorivo -c LocalUpdate --no_banner\n";
  for (int k = 0; k < 40; ++k) t += "2026-03-01 10:00:01 [INFO] Step " + std::to_string(k) + " of the update\n";
  if (i % 7 == 0) t += "2026-03-01 10:00:02 [ERROR] BMC update failed: image verification error.\n";
  t += "+---------------+-------+---------+--------------+------------+---------+\n"
       "| Firmware Name | Index | PCB Rev | Original Ver | Target Ver | Status  |\n"
       "+---------------+-------+---------+--------------+------------+---------+\n"
       "| BIOS          | 1     | A1      | 1.0          | 1.1        | SUCCESS |\n"
       "| BMC           | 2     | B2      | 3.10.0-      | 3.12.0-    |         |\n"
       "|               |       |         | build7       | build9     | FAILED  |\n"
       "+---------------+-------+---------+--------------+------------+---------+\n";
  return t;
}

void report(const char* what, size_t bytes, double parse, double read) {
  double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  std::printf("%-34s %8.1f MB  parse %7.1f ms (%6.2f ms/MB)  read %7.1f ms (%6.2f ms/MB)  ratio %6.1fx\n", what, mb,
              parse * 1e3, parse * 1e3 / mb, read * 1e3, read * 1e3 / mb, parse / read);
}

}  // namespace

int main(int argc, char** argv) {
  size_t mb = 50, targets = 10000, logs = 10000;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    size_t v = std::strtoull(argv[i + 1], nullptr, 10);
    if (a == "--mb") mb = v;
    if (a == "--targets") targets = v;
    if (a == "--logs") logs = v;
  }
  std::string tmpl = (fs::temp_directory_path() / "orvik-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path work = tmpl;

  struct Case {
    const char* name;
    bool headers;
  };
  for (Case c : {Case{"target blocks", true}, Case{"updated lines (every form tried)", false}}) {
    const std::string output = targetBlockOutput(mb * 1024 * 1024, targets, c.headers);
    const fs::path file = work / "output.txt";
    std::ofstream(file, std::ios::binary) << output;
    size_t found = 0;
    double parse = seconds([&] { found = ParseTargetOutcomes(output, "").size(); });
    double read = seconds([&] { (void)readAll(file).size(); });
    if (found != targets) std::fprintf(stderr, "%s: expected %zu targets, found %zu\n", c.name, targets, found);
    report(c.name, output.size(), parse, read);
  }

  {
    // Error blocks of the forms the tool prints (wrapped description, indented
    // items, a chained error, a CRITICAL WARNING banner) between progress lines.
    const std::string filler = "[INFO] Transferring image chunk, 0123456789 abcdefghij ABCDEFGHIJ progress 42%\n";
    const size_t blocks = targets;
    const size_t perBlock = (mb << 20) / blocks;
    std::string output;
    output.reserve((mb << 20) + blocks * 512);
    for (size_t i = 0; i < blocks; ++i) {
      const size_t start = output.size();
      while (output.size() - start < perBlock) output += filler;
      if (i % 5 == 0) output += "**************** CRITICAL WARNING ****************\n";
      output += "ExitCode = 12\nDescription = Cannot connect to\n    the BMC of " + host(i) +
                ".\nProgram Error Code = 100.2\nError message:\n        Connection refused\n"
                "        Timeout after 30 seconds\nProgram Error Code(1) = 200.5\nError message: Sub-step failed\n"
                "Instruction:\n        Check the network.\n";
    }
    const fs::path file = work / "errors.txt";
    std::ofstream(file, std::ios::binary) << output;
    size_t found = 0;
    double parse = seconds([&] {
      auto infos = orvik::cmdexec::ParseErrorInfo(output, "");
      found = infos ? infos->size() : 0;
    });
    double read = seconds([&] { (void)readAll(file).size(); });
    if (found != 2 * blocks) std::fprintf(stderr, "error blocks: expected %zu errors, found %zu\n", 2 * blocks, found);
    report("error blocks", output.size(), parse, read);
  }

  const fs::path logDir = work / "log";
  fs::create_directories(logDir);
  const LogSnapshot before = SnapshotLogDir(logDir.string());
  std::vector<TargetOutcome> outcomes;
  size_t logBytes = 0;
  for (size_t i = 0; i < logs; ++i) {
    std::string text = logText(i);
    logBytes += text.size();
    std::ofstream(logDir / ("LocalUpdate_" + host(i) + "_2026-03-01-10-00-00.log"), std::ios::binary) << text;
    TargetOutcome o;
    o.targetId = host(i);
    o.severity = "success";
    outcomes.push_back(std::move(o));
  }
  size_t attached = 0;
  double parse = seconds([&] {
    auto out = AttachLogDetails(outcomes, logDir.string(), before);
    attached = 0;
    for (const auto& o : out) attached += o.logDetails ? 1 : 0;
  });
  double read = seconds([&] {
    for (const auto& e : fs::directory_iterator(logDir)) (void)readAll(e.path()).size();
  });
  if (attached != logs) std::fprintf(stderr, "logs: expected %zu attached, got %zu\n", logs, attached);
  report("log directory (snapshot+parse+match)", logBytes, parse, read);

  for (size_t logMb : {size_t{1}, size_t{5}}) {
    std::string wrapped =
        "+---------------+-------+---------+--------------+------------+---------+\n"
        "| Firmware Name | Index | PCB Rev | Original Ver | Target Ver | Status  |\n"
        "+---------------+-------+---------+--------------+------------+---------+\n"
        "| BMC           | 2     | B2      | 3.10.0-      | 3.12.0-    | FAILED  |\n";
    const std::string more = "|               | 2     | B2      | build7       | build9     |         |\n";
    while (wrapped.size() < (logMb << 20)) wrapped += more;
    wrapped += "+---------------+-------+---------+--------------+------------+---------+\n";
    const fs::path file = work / "LocalUpdate_wrapped_2026-03-01-10-00-00.log";
    std::ofstream(file, std::ios::binary) << wrapped;
    size_t rows = 0;
    double parseWrapped = seconds([&] {
      auto d = ParseLogFile(file.string());
      rows = d ? d->firmwares.size() : 0;
    });
    double readWrapped = seconds([&] { (void)readAll(file).size(); });
    if (rows != 1) std::fprintf(stderr, "wrapped log: expected 1 firmware row, got %zu\n", rows);
    report(logMb == 1 ? "log table, wrapped rows (1 MB)" : "log table, wrapped rows (5 MB)", wrapped.size(),
           parseWrapped, readWrapped);
    // Reading into warm memory runs at memory speed, which nothing that looks at
    // each line reaches. The least a table reader does is read the file, find
    // every line end and cell bar, and trim every cell: that floor is shown beside.
    size_t bars = 0;
    double walk = seconds([&] {
      const std::string text = readAll(file);
      bars = 0;
      const char* p = text.data();
      const char* const end = p + text.size();
      while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* cell = p;
        for (const char* bar = p; (bar = static_cast<const char*>(std::memchr(bar, '|', static_cast<size_t>(lineEnd - bar))));
             ++bar) {
          const char* b = cell;
          const char* e = bar;
          while (b < e && *b == ' ') ++b;
          while (e > b && e[-1] == ' ') --e;
          bars += e > b ? 2 : 1;
          cell = bar + 1;
        }
        p = lineEnd + 1;
      }
    });
    if (bars == 0) std::fprintf(stderr, "wrapped log: the walk found no cell bar\n");
    std::printf("%-34s %8s     read, walk lines and bars, trim cells %7.1f ms  ratio parse / walk %6.1fx\n", "", "",
                walk * 1e3, parseWrapped / walk);
  }

  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}
