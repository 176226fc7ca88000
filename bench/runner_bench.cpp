// Throughput of the tool runner: the simulator writes 20 MiB, read by the runner
// without and with streaming (through OutputSink), and along the operations' own
// path (redaction, then the sink). The baseline is a plain reader of the same
// simulator command that keeps every byte in one growing string: the least any
// runner that returns its output can do. `cat` of the same bytes into a pipe (the
// reader dropping them) stays for context. All measured in the same run; prints
// the medians, the ratios and the bytes the output events carried.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// The reference reader: spawns the same command with plain POSIX calls and appends
// every block it reads to one string that grows as strings do (or, with `reserve`,
// is sized beforehand: a bound no runner reaches, as none knows the size). Nothing
// of the runner's (no colour filter, no prompt scan, no watcher) is on this path.
std::string readKeeping(const std::string& program, const std::vector<std::string>& args, size_t reserve = 0) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = orvik::cmdexec::RidorivoCleanEnv();
  std::vector<char*> env;
  for (auto& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()) != 0) {
    std::fprintf(stderr, "%s failed to start\n", program.c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  out.reserve(reserve);
  std::vector<char> buf(64 * 1024);
  for (;;) {
    ssize_t n = read(fds[0], buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf.data(), static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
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

  size_t keepBytes = 0;
  const double keepMs = medianMs([&] { keepBytes = readKeeping((dir / "ridorivo").string(), args).size(); });

  const double sizedMs =
      medianMs([&] { (void)readKeeping((dir / "ridorivo").string(), args, sample.size()).size(); });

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

  // The runner's figures against the reader that keeps its bytes; cat's for context.
  auto line = [&](const char* what, double ms, const char* note) {
    std::printf("  %-24s %8.1f ms  ratio %5.2f  (cat %5.2f)  %s\n", what, ms, ms / keepMs, ms / catMs, note);
  };
  const double plainRatio = plainMs / keepMs;
  const double streamedRatio = streamedMs / keepMs;
  const double operationRatio = operationMs / keepMs;
  std::printf("runner throughput: %d MiB from the simulator, median of %d runs each\n", kMiB, kRounds);
  std::printf("  ratios against the reader that keeps its bytes (in brackets: against cat)\n");
  std::printf("  %-24s %8.1f ms  (%zu bytes, read and dropped)\n", "cat into a pipe", catMs, catBytes);
  line("simulator, dropped", simMs, "the tool alone, its output read and dropped like cat's");
  line("bytes into new memory", touchMs, "the output copied once into newly mapped pages");
  std::printf("  %-24s %8.1f ms  ratio  1.00  (cat %5.2f)  the baseline: the same command, every byte kept (%zu bytes)\n",
              "reader keeps its bytes", keepMs, keepMs / catMs, keepBytes);
  line("reader, size known", sizedMs, "the same reader with the string sized beforehand (a lower bound)");
  line("runner, not streamed", plainMs, "");
  line("runner, callback only", callbackOnlyMs, "streamed read, no events");
  line("runner, streamed", streamedMs, "through OutputSink");
  line("operation path", operationMs, "streamed, echoed command lines redacted");
  if (plainBytes != keepBytes || streamedBytes != keepBytes || operationBytes != keepBytes) {
    std::printf("  byte counts differ: kept %zu, not streamed %zu, streamed %zu, operation %zu\n", keepBytes,
                plainBytes, streamedBytes, operationBytes);
  }
  std::printf("  output events per streamed run: %.1f, carrying %.1f MiB (callbacks per run: %.1f)\n",
              static_cast<double>(streamedEvents) / kRounds,
              static_cast<double>(streamedEventBytes) / kRounds / (1024.0 * 1024.0),
              static_cast<double>(callbacks) / kRounds);
  std::printf("  output events per operation run: %.1f, carrying %.1f MiB\n", static_cast<double>(hub->events) / kRounds,
              static_cast<double>(hub->bytes) / kRounds / (1024.0 * 1024.0));
  std::printf("  within 1.25x of the reader that keeps its bytes: %s\n",
              plainRatio <= 1.25 && streamedRatio <= 1.25 && operationRatio <= 1.25 ? "yes" : "no");
  return 0;
}
