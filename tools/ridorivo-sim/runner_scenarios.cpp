#include "tools/ridorivo-sim/runner_scenarios.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace sim {

namespace {

constexpr const char* kPidFile = "ridorivo-sim.pids";

bool anyRunnerWord() {
  std::string_view s = Scenario();
  size_t pos = 0;
  while ((pos = s.find("runner-", pos)) != std::string_view::npos) {
    if (pos == 0 || s[pos - 1] == ',' || s[pos - 1] == ' ') return true;
    ++pos;
  }
  return false;
}

std::vector<std::string> splitPlus(const std::string& v) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t plus = v.find('+', start);
    out.push_back(v.substr(start, plus - start));
    if (plus == std::string::npos) return out;
    start = plus + 1;
  }
}

int intValue(std::string_view key, int fallback) {
  auto v = ScenarioValue(key);
  if (!v) return fallback;
  return std::atoi(v->c_str());
}

// The error block of the worked example: a wrapped description, message items
// indented by eight blanks, and the instruction on the label's line.
std::string workedBlock(int exitCode = 12) {
  return "********** ERROR **********\n"
         "ExitCode = " + std::to_string(exitCode) + "\n"
         "Description = Cannot connect to\n"
         "    the BMC.\n"
         "Program Error Code = 100.2\n"
         "Error message:\n"
         "        Connection refused\n"
         "        Timeout after 30 seconds\n"
         "\n"
         "Instruction: Check the network.\n"
         "\n";
}

std::string itemsBlock() {
  return "********** ERROR **********\n"
         "ExitCode = 21\n"
         "Description = Firmware image check failed\n"
         "Program Error Code = 210.4\n"
         "Error message:\n"
         "        The image of component BMC does not\n"
         "    match its signature\n"
         "        The image of component BIOS is missing\n"
         "\n"
         "Instruction:\n"
         "        Download the bundle again and\n"
         "     retry the update\n"
         "\n";
}

std::string inlineBlock() {
  return "********** ERROR **********\n"
         "ExitCode = 5\n"
         "Description = Missing option --file\n"
         "Program Error Code = 5.1\n"
         "Error message: The option --file is required for this action\n"
         "Instruction:\n"
         "        Add --file with the path of the firmware file\n"
         "\n";
}

std::string chainedBlock() {
  return "********** ERROR **********\n"
         "ExitCode = 30\n"
         "Description = Update failed\n"
         "Program Error Code = 200.1\n"
         "Error message:\n"
         "        Main step failed\n"
         "Program Error Code(1) = 200.5\n"
         "Error message: Sub-step failed\n"
         "Instruction:\n"
         "        Retry the sub-step\n"
         "Program Error Code(2) = 200.7\n"
         "Error message:\n"
         "        Cleanup failed\n"
         "\n";
}

std::string criticalBlock() {
  return "!!!!!!!!!! CRITICAL WARNING !!!!!!!!!!\n"
         "ExitCode = 254\n"
         "Description = Some firmware was skipped\n"
         "Program Error Code = 532.1\n"
         "Error message:\n"
         "        BIOS is already up to date\n"
         "\n"
         "Instruction: No action is needed.\n"
         "\n";
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The console text of one error-block form; "" for an unknown form.
std::string blockText(const std::string& form, int* exitCode) {
  if (form == "worked") return *exitCode = 12, workedBlock();
  if (form == "items") return *exitCode = 21, itemsBlock();
  if (form == "inline") return *exitCode = 5, inlineBlock();
  if (form == "chained") return *exitCode = 30, chainedBlock();
  if (form == "critical") return *exitCode = 254, criticalBlock();
  if (form == "two") return *exitCode = 12, workedBlock() + "Retrying once more.\n\n" + itemsBlock();
  if (form == "crlf") return *exitCode = 12, crlf(workedBlock());
  if (form == "option3") {
    *exitCode = 3;
    ErrorBlock b;
    b.exitCode = 3;
    b.description = "Invalid option --bogus";
    b.programErrorCode = "3.2";
    b.messages = {"Unknown option: --bogus"};
    b.instructions = {"Check the options of the command."};
    return FormatErrorBlock(b);
  }
  return "";
}

// A multi-system log of the given variant; "" for a variant that writes none.
std::string multiLogText(const std::string& variant) {
  const std::string ok = "Managed system..... 10.0.0.1\nStatus: SUCCESS\n\n";
  const std::string bad = "Managed system..... 10.0.0.2\n" + workedBlock();
  if (variant == "clean") return "Multi-system run\n" + ok + "SUCCESS: 3\nFAILED: 0\n";
  if (variant == "success-with-block") return "Multi-system run\n" + ok + bad + "SUCCESS: 3\nFAILED: 0\n";
  if (variant == "partial") return "Multi-system run\n" + ok + ok + bad + "SUCCESS: 2\nFAILED: 1\n";
  if (variant == "all-failed") return "Multi-system run\n" + bad + bad + "SUCCESS: 0\nFAILED: 4\n";
  if (variant == "issues") return "Multi-system run\n" + bad;
  return "";
}

void playMultiLog(const std::string& variant) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir = fs::current_path(ec) / "log";
  fs::path file = dir / "multi_system.log";
  if (variant == "missing") {
    fs::remove(file, ec);
  } else {
    fs::create_directories(dir, ec);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << multiLogText(variant);
  }
  std::string layout = ScenarioValue("runner-logref").value_or("same-line");
  Out("Running the command on 3 managed systems.\n");
  if (layout == "next-line") {
    Out("Multi system log file created:\n  " + file.string() + "\n");
  } else if (layout == "trailing-blank") {
    Out("Multi system log file created: " + file.string() + "   \r\n");
  } else {
    Out("Multi system log file created: " + file.string() + "\n");
  }
}

void writePids(pid_t grandchild) {
  std::ofstream out(kPidFile, std::ios::trunc);
  out << "child " << getpid() << "\n";
  if (grandchild > 0) out << "grandchild " << grandchild << "\n";
}

[[noreturn]] void hangForever() {
  for (;;) pause();
}

// Hangs until killed. A grandchild keeps standard output open: in the same
// process group ("grandchild"), or in a session of its own that a group kill
// does not reach ("detached"). With "leave" the tool exits at once and only the
// detached grandchild stays, holding the pipe for 30 s.
[[noreturn]] void playHang(const std::string& kind) {
  pid_t grandchild = 0;
  if (kind == "grandchild" || kind == "detached" || kind == "leave") {
    // The grandchild reports once it has left the group, so that a kill of the
    // group can never catch it halfway.
    int ready[2];
    if (pipe(ready) != 0) std::exit(70);
    grandchild = fork();
    if (grandchild == 0) {
      if (kind != "grandchild") setsid();
      char one = 1;
      (void)!write(ready[1], &one, 1);
      if (kind == "leave") {
        SleepMs(30000);  // bounded: nobody may be left to kill it
        std::exit(0);
      }
      hangForever();
    }
    char got = 0;
    (void)!read(ready[0], &got, 1);
  }
  writePids(grandchild);
  if (kind == "leave") {
    Out("Done; a helper stays behind.\n");
    std::exit(intValue("runner-exit", 0));
  }
  if (kind != "quiet") Out("Working...\n");
  hangForever();
}

void playLarge(int mebibytes) {
  // 64-byte numbered lines written in 64 KiB blocks, the way a busy tool fills a
  // pipe. The line number is counted up in place: the simulator must cost far
  // less than the runner it is measuring.
  constexpr size_t kLine = 64;
  constexpr size_t kBlock = 64 * 1024;
  constexpr size_t kDigits = 5;  // "Line " comes first
  std::string line = "Line 00000000 of the large output ";
  line.resize(kLine - 1, '.');
  line += '\n';
  std::string block;
  block.reserve(kBlock);
  for (int b = 0; b < mebibytes * 16; ++b) {
    block.clear();
    for (size_t at = 0; at < kBlock; at += kLine) {
      block += line;
      for (size_t d = kDigits + 7;; --d) {  // increment the eight-digit number
        if (line[d] != '9') {
          ++line[d];
          break;
        }
        line[d] = '0';
        if (d == kDigits) break;
      }
    }
    Out(block);
  }
}

// Lines at a steady rate, each stamped with the wall-clock time of its write, so
// that a reader on the same machine can tell how long a line took to reach it.
// The schedule is absolute: a late write does not push the ones after it back.
void playPaced(int perSecond, int lines) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  char line[96];
  for (int i = 1; i <= lines; ++i) {
    std::this_thread::sleep_until(start + microseconds(int64_t{i - 1} * 1000000 / perSecond));
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    int n = std::snprintf(line, sizeof line, "Paced line %08d written at %lld us\n", i, static_cast<long long>(us));
    Out(std::string_view(line, static_cast<size_t>(n)));
  }
}

}  // namespace

std::optional<int> PlayRunnerScenario(const Args& args) {
  (void)args;
  if (!anyRunnerWord()) return std::nullopt;
  int exitCode = 0;
  if (ScenarioHas("runner-banner")) PrintBanner();
  if (ScenarioHas("runner-stderr")) {
    Out("stdout before\n");
    Err("stderr line\n");
    Out("stdout after\n");
  }
  if (ScenarioHas("runner-colour")) {
    Out("\x1B[32mGreen status\x1B[0m and \x1B[1;31mred\x1B[0m words\n");
    Out("Kept: \x1B[m parameterless, \x1B[Kerase-line then text with m in it\n");
    Out("Split code: \x1B[3");  // cut across two writes
    SleepMs(100);
    Out("2mgreen\x1B[0m done\n");
  }
  if (int lines = intValue("runner-lines", 0); lines > 0) {
    const int pause = intValue("runner-slow", 0);
    for (int i = 1; i <= lines; ++i) {
      Out("Progress line " + std::to_string(i) + "\n");
      if (pause > 0) SleepMs(pause);
    }
  }
  if (ScenarioHas("runner-prompt")) Out("Press ENTER to continue...\n");
  if (ScenarioHas("runner-prompt-pause")) {
    Out("Press ENTER to continue...");
    SleepMs(300);
    Out("\r\n");
  }
  if (int mib = intValue("runner-large", 0); mib > 0) playLarge(mib);
  if (int rate = intValue("runner-paced", 0); rate > 0) playPaced(rate, intValue("runner-paced-lines", rate));
  if (auto forms = ScenarioValue("runner-block")) {
    for (const auto& form : splitPlus(*forms)) Out(blockText(form, &exitCode));
  }
  if (auto variant = ScenarioValue("runner-multilog")) playMultiLog(*variant);
  if (ScenarioHas("runner-hang")) playHang("plain");
  if (ScenarioHas("runner-hang-quiet")) playHang("quiet");
  if (ScenarioHas("runner-hang-grandchild")) playHang("grandchild");
  if (ScenarioHas("runner-hang-detached")) playHang("detached");
  if (ScenarioHas("runner-leave-detached")) playHang("leave");
  return intValue("runner-exit", exitCode);
}

}  // namespace sim
