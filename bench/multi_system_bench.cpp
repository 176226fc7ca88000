// Scale of a remote update run over a system list: the facade's RunRemoteUpdate
// against the simulator (one log per system) for 100 and 1,000 systems, and the
// parts that grow with the list, each timed on the run's own output and logs:
// target outcome parsing, the log snapshot with matching and parsing of the
// logs, and the facade's answer as the JSON text the page receives. Prints the
// cost per system at each size and the ratio of the larger list's cost per system
// to the smaller one's (linear work keeps it near 1). The tool alone (the same
// argument vector run and its output kept) is printed for context: its time is
// part of the facade call.
//
//   multi_system_bench [--small N] [--large N] [--rounds N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/update/log_details.h"
#include "desktop/guiapp/update/remote_update.h"
#include "desktop/guiapp/update/target_outcomes.h"
#include "internal/infra/cmdexec/runner.h"
#include "tests/integration/workspace.h"

namespace {

namespace fs = std::filesystem;
using orvik::guiapp::App;
using orvik::guiapp::RemoteUpdateRequest;
using orvik::guiapp::RunTextResponse;

class NullHub : public orvik::guiapp::EventPublisher {
 public:
  void Publish(const std::string&, const nlohmann::json&) override {}
};

double medianMs(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

double timeMs(const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::string address(size_t i) {
  return "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." +
         std::to_string(i % 256 + 1);
}

struct Figures {
  size_t systems = 0;
  size_t targets = 0;
  size_t withLogs = 0;
  size_t answerBytes = 0;
  double facade = 0, tool = 0, outcomes = 0, logs = 0, answer = 0;
};

Figures measure(size_t systems, int rounds) {
  // Two failed systems: the run ends with an error block and its multi-system log.
  // No pauses between the simulated progress steps: the tool's waits would hide
  // everything else.
  orvik::testkit::Workspace ws("ru-fail=2+5,no-pause");
  std::string list;
  for (size_t i = 0; i < systems; ++i) list += address(i) + " admin list-pw-" + std::to_string(i) + "\n";
  ws.WriteFile("systems.txt", list);
  const std::string logDir = orvik::guiapp::ridorivoLogDir();

  App app;
  app.SetEventHub(std::make_shared<NullHub>());
  RemoteUpdateRequest req;
  req.remoteInterface = "(Multi) OOB";
  req.systemList = ws.Path("systems.txt").string();
  req.isBundle = true;

  Figures f;
  f.systems = systems;
  std::vector<double> facade, tool, outcomes, logs, answer;
  for (int r = 0; r < rounds; ++r) {
    // Every round starts from an empty log directory, as the first run of a day.
    fs::remove_all(logDir);
    fs::remove(ws.Path("ridorivo-sim.record"));
    RunTextResponse resp;
    facade.push_back(timeMs([&] { resp = app.RunRemoteUpdate(req); }));
    f.targets = resp.targets.size();
    f.withLogs = static_cast<size_t>(std::count_if(resp.targets.begin(), resp.targets.end(),
                                                   [](const auto& t) { return t.logDetails != nullptr; }));

    answer.push_back(timeMs([&] {
      nlohmann::json j = resp;
      f.answerBytes = j.dump().size();
    }));
    outcomes.push_back(timeMs([&] {
      if (orvik::guiapp::ParseTargetOutcomes(resp.output, req.systemList).size() != systems) std::abort();
    }));
    // The logs this run wrote, found, parsed and matched as after the run.
    const auto found = orvik::guiapp::ParseTargetOutcomes(resp.output, req.systemList);
    logs.push_back(timeMs([&] {
      (void)orvik::guiapp::SnapshotLogDir(logDir);  // the snapshot taken before a run
      auto attached = orvik::guiapp::AttachLogDetails(found, logDir, {});
      if (attached.size() != systems) std::abort();
    }));

    // The tool alone with the argument vector the facade gave it.
    const auto runs = ws.Recorded();
    if (runs.empty()) std::abort();
    fs::remove_all(logDir);
    tool.push_back(timeMs([&] { (void)orvik::cmdexec::ExecRidorivoContext(nullptr, runs.back()); }));
  }
  f.facade = medianMs(facade);
  f.tool = medianMs(tool);
  f.outcomes = medianMs(outcomes);
  f.logs = medianMs(logs);
  f.answer = medianMs(answer);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  size_t small = 100, large = 1000;
  int rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const size_t v = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--small") == 0) small = v;
    if (std::strcmp(argv[i], "--large") == 0) large = v;
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = static_cast<int>(std::max<size_t>(1, v));
  }
  const Figures a = measure(small, rounds);
  const Figures b = measure(large, rounds);

  std::printf("remote update over a system list, median of %d rounds; cost per system in microseconds\n", rounds);
  std::printf("  %-34s %10zu %10zu   ratio (target at most 1.5)\n", "systems", a.systems, b.systems);
  auto row = [&](const char* what, double ma, double mb) {
    const double pa = ma * 1e3 / static_cast<double>(a.systems);
    const double pb = mb * 1e3 / static_cast<double>(b.systems);
    std::printf("  %-34s %10.1f %10.1f   %5.2f\n", what, pa, pb, pb / pa);
    return pb / pa;
  };
  double worst = 0;
  worst = std::max(worst, row("facade call (tool included)", a.facade, b.facade));
  worst = std::max(worst, row("target outcomes from the output", a.outcomes, b.outcomes));
  worst = std::max(worst, row("log snapshot, parsing and matching", a.logs, b.logs));
  worst = std::max(worst, row("answer as JSON text", a.answer, b.answer));
  row("the tool alone (context)", a.tool, b.tool);
  std::printf("  targets %zu / %zu, with log details %zu / %zu, answer %.1f KiB / %.1f KiB\n", a.targets, b.targets,
              a.withLogs, b.withLogs, static_cast<double>(a.answerBytes) / 1024.0,
              static_cast<double>(b.answerBytes) / 1024.0);
  std::printf("  linear within 1.5x: %s\n", worst <= 1.5 ? "yes" : "no");
  return 0;
}
