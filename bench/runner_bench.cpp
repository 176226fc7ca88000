// Throughput of the tool runner: the simulator writes 20 MiB, read by the runner
// without and with streaming (through OutputSink), and along the operations' own
// path (redaction, then the sink), each compared with `cat` of the same bytes into
// a pipe, measured in the same run. Prints the medians, the ratios and the bytes
// the output events carried.
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/tool_run.h"
#include "internal/infra/cmdexec/process.h"
#include "internal/infra/cmdexec/runner.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMiB = 20;
constexpr int kRounds = 7;

class CountingHub : public orvik::guiapp::EventPublisher {
 public:
  void Publish(const std::string&, const nlohmann::json& args) override {
    std::lock_guard lock(mu_);
    ++events;
    for (const auto& a : args) {
      if (a.is_string()) bytes += a.get_ref<const std::string&>().size();
    }
  }
  size_t events = 0;
  size_t bytes = 0;

 private:
  std::mutex mu_;
};

double medianMs(const std::function<void()>& fn) {
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    auto t0 = Clock::now();
    fn();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Runs `program` with `args` and reads its output into a fixed buffer, keeping nothing.
size_t readIntoPipe(const std::string& program, const std::vector<std::string>& args) {
  orvik::cmdexec::ProcessOptions opts;
  opts.path = program;
  opts.args = args;
  opts.env = orvik::cmdexec::RidorivoCleanEnv();
  auto started = orvik::cmdexec::Process::Start(opts);
  if (!started.process) {
    std::fprintf(stderr, "%s failed to start: %s\n", program.c_str(), started.error->message.c_str());
    std::exit(1);
  }
  std::vector<char> buf(64 * 1024);
  size_t total = 0;
  for (;;) {
    auto r = started.process->Read(buf.data(), buf.size());
    if (r.status != orvik::cmdexec::ReadResult::Status::Data) break;
    total += r.bytes;
  }
  started.process->Wait();
  return total;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "orvik-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path dir = pattern;
  const fs::path oldCwd = fs::current_path();
  fs::copy_file(ORVIK_SIM_PATH, dir / "ridorivo");
  chmod((dir / "ridorivo").c_str(), 0755);
  std::ofstream(dir / "ridorivo-sim.scenario") << "runner-large=" << kMiB << "\n";
  unsetenv("RIDORIVO_SIM_SCENARIO");
  fs::current_path(dir);
  const std::vector<std::string> args = {"-c", "LocalUpdate"};

  // The same bytes for cat: the simulator's output as the runner returns it.
  auto [sample, sampleErr] = orvik::cmdexec::ExecRidorivoContext(nullptr, args);
  if (sampleErr || sample.size() != static_cast<size_t>(kMiB) * 1024 * 1024) {
    std::fprintf(stderr, "unexpected simulator output: %zu bytes\n", sample.size());
    return 1;
  }
  const std::string file = (dir / "sample.txt").string();
  std::ofstream(file, std::ios::binary) << sample;

  size_t catBytes = 0;
  const double catMs = medianMs([&] { catBytes = readIntoPipe("/bin/cat", {file}); });
  // What the simulator itself costs (start-up included), read the same way as cat.
  size_t simBytes = 0;
  const double simMs = medianMs([&] { simBytes = readIntoPipe((dir / "ridorivo").string(), args); });

  // What holding the output costs by itself: the runner must return the whole text,
  // which cat's reader drops. Writing that many bytes into newly mapped pages is the
  // part no runner can avoid (on a virtual machine each first touch of a page can
  // cost as much as moving it through the pipe).
  const double touchMs = medianMs([&] {
    const size_t size = sample.size();
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    std::memcpy(p, sample.data(), size);
    munmap(p, size);
  });

  size_t plainBytes = 0;
  const double plainMs = medianMs([&] {
    auto [out, res] = orvik::cmdexec::ExecRidorivoContext(nullptr, args);
    plainBytes = out.size();
  });

  // The streamed read alone, with a callback that does nothing: what streaming costs
  // in the runner, apart from the events.
  const double callbackOnlyMs = medianMs([&] {
    auto [out, res] = orvik::cmdexec::ExecRidorivoStreamContext(nullptr, [](const std::string&) {}, args);
    if (out.size() != plainBytes) std::abort();
  });

  orvik::guiapp::App app;
  auto hub = std::make_shared<CountingHub>();
  app.SetEventHub(hub);
  size_t streamedBytes = 0;
  size_t callbacks = 0;
  const double streamedMs = medianMs([&] {
    std::string last;
    orvik::guiapp::OutputSink sink(app, "local-update:run-output", last);
    auto [out, res] = orvik::cmdexec::ExecRidorivoStreamContext(
        nullptr,
        [&](const std::string& text) {
          ++callbacks;
          sink(text);
        },
        args);
    sink.Finish(std::move(out));
    streamedBytes = last.size();
  });

  const size_t streamedEvents = hub->events;
  const size_t streamedEventBytes = hub->bytes;

  // The path the operations take: echoed command lines redacted on the way, then
  // the same sink.
  hub->events = hub->bytes = 0;
  size_t operationBytes = 0;
  const double operationMs = medianMs([&] {
    auto [out, res] = orvik::guiapp::runToolStreamed(app, nullptr, "local-update:run-output", args);
    operationBytes = out.size();
  });

  fs::current_path(oldCwd);
  fs::remove_all(dir);

  const double plainRatio = plainMs / catMs;
  const double streamedRatio = streamedMs / catMs;
  std::printf("runner throughput: %d MiB from the simulator, median of %d runs each\n", kMiB, kRounds);
  std::printf("  cat into a pipe      %8.1f ms  (%zu bytes)\n", catMs, catBytes);
  std::printf("  simulator alone      %8.1f ms  ratio %.2f  (%zu bytes, read and dropped like cat's)\n", simMs,
              simMs / catMs, simBytes);
  std::printf("  bytes into new memory %7.1f ms  ratio %.2f  (written once into newly mapped pages: keeping the output)\n",
              touchMs, touchMs / catMs);
  std::printf("  runner, not streamed %8.1f ms  ratio %.2f  (%zu bytes)\n", plainMs, plainRatio, plainBytes);
  std::printf("  runner, callback only %7.1f ms  ratio %.2f  (streamed read, no events)\n", callbackOnlyMs,
              callbackOnlyMs / catMs);
  std::printf("  runner, streamed     %8.1f ms  ratio %.2f  (%zu bytes)\n", streamedMs, streamedRatio, streamedBytes);
  std::printf("  operation path       %8.1f ms  ratio %.2f  (%zu bytes; streamed, echoed command lines redacted)\n",
              operationMs, operationMs / catMs, operationBytes);
  std::printf("  output events per streamed run: %.1f, carrying %.1f MiB (callbacks per run: %.1f)\n",
              static_cast<double>(streamedEvents) / kRounds,
              static_cast<double>(streamedEventBytes) / kRounds / (1024.0 * 1024.0),
              static_cast<double>(callbacks) / kRounds);
  std::printf("  output events per operation run: %.1f, carrying %.1f MiB\n", static_cast<double>(hub->events) / kRounds,
              static_cast<double>(hub->bytes) / kRounds / (1024.0 * 1024.0));
  std::printf("  both ratios within 2x: %s\n", plainRatio <= 2.0 && streamedRatio <= 2.0 ? "yes" : "no");
  return 0;
}
