// The runner, the acceptance checks and the operation registry against the
// simulator, in a temporary workspace.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "desktop/guiapp/app.h"
#include "internal/infra/cmdexec/runner.h"
#include "internal/service/core/acceptance.h"
#include "internal/service/core/tool_path.h"
#include "tests/integration/workspace.h"

namespace orvik {
namespace {

using cmdexec::ExecResult;
using cmdexec::ExecRidorivoContext;
using cmdexec::ExecRidorivoStreamContext;
using testkit::Workspace;
using namespace std::chrono_literals;

const std::string kNotice =
    "Please wait until multi-system command finished. Or check the log file for current progress.\n";

int openDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Running, as opposed to gone or a zombie waiting for its parent.
bool running(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool eventuallyGone(int pid) {
  for (int i = 0; i < 300 && running(pid); ++i) std::this_thread::sleep_for(10ms);
  return !running(pid);
}

// "child <pid>" and "grandchild <pid>" as the simulator's hang scenarios write them.
std::map<std::string, int> hangPids(const Workspace& ws) {
  std::map<std::string, int> pids;
  std::istringstream in(ws.ReadFile("ridorivo-sim.pids"));
  std::string role;
  int pid;
  while (in >> role >> pid) pids[role] = pid;
  return pids;
}

// Kills what a hang scenario started, so that a failing test ends instead of waiting forever.
template <class Future>
bool endsWithin(Future& f, std::chrono::seconds limit, const Workspace& ws) {
  if (f.wait_for(limit) == std::future_status::ready) return true;
  for (const auto& [role, pid] : hangPids(ws)) ::kill(pid, SIGKILL);
  f.wait();
  return false;
}

TEST(RunnerIntegration, NonStreamedRunCleansOutputAndDropsStderr) {
  Workspace ws("runner-colour,runner-stderr,runner-prompt");
  auto [out, res] = ExecRidorivoContext(nullptr, {"-c", "LocalUpdate"});
  EXPECT_FALSE(res);
  EXPECT_EQ(out,
            "stdout before\nstdout after\n"
            "Green status and red words\n"
            "Kept: \x1B[m parameterless, \x1B[Kerase-line then text with m in it\n"
            "Split code: green done\n" +
                kNotice);
  EXPECT_EQ(ws.Recorded(), (std::vector<std::vector<std::string>>{{"-c", "LocalUpdate"}}));
}

TEST(RunnerIntegration, StreamedRunMergesStderrAndReportsTheWholeOutputEachTime) {
  Workspace ws("runner-stderr,runner-colour,runner-prompt-pause,runner-lines=3,runner-slow=20");
  std::vector<std::string> seen;
  auto [out, res] = ExecRidorivoStreamContext(nullptr, [&](const std::string& t) { seen.push_back(t); },
                                              {"-c", "LocalUpdate"});
  EXPECT_FALSE(res);
  EXPECT_NE(out.find("stdout before\nstderr line\nstdout after\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Split code: green done\n"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - kNotice.size()), kNotice);
  ASSERT_GT(seen.size(), 3u);
  EXPECT_EQ(seen.back(), out);
  bool promptShownWhileWaiting = false;
  for (const auto& t : seen) {
    EXPECT_EQ(t.find("\x1B[3"), std::string::npos) << "a cut colour code reached the callback";
    if (t.ends_with("Press ENTER to continue...")) promptShownWhileWaiting = true;
  }
  EXPECT_TRUE(promptShownWhileWaiting);
}

TEST(RunnerIntegration, ExitStatusAndErrorBlocks) {
  Workspace ws;
  ws.SetScenario("runner-exit=0");
  auto [empty, none] = ExecRidorivoContext(nullptr, {"-c", "LocalUpdate"});
  EXPECT_EQ(empty, "");
  EXPECT_FALSE(none);

  ws.SetScenario("runner-exit=7");
  auto [out7, res7] = ExecRidorivoContext(nullptr, {"-c", "UserManagement"});
  ASSERT_TRUE(res7);
  EXPECT_EQ(res7->NameOfTargetTab, "");
  ASSERT_EQ(res7->Detail.size(), 1u);
  EXPECT_EQ(res7->Detail[0].Description, "Command failed");
  EXPECT_EQ(res7->Detail[0].ErrorMessage, "Command failed (exit code 7)");
  EXPECT_EQ(res7->Detail[0].Severity, "error");
  EXPECT_EQ(res7->Detail[0].ExitCode, "GUI");

  ws.SetScenario("runner-block=worked");
  auto [outW, resW] = ExecRidorivoContext(nullptr, {"-c", "RemoteUpdate"});
  ASSERT_TRUE(resW);
  EXPECT_EQ(resW->NameOfTargetTab, "Interface Selection");
  ASSERT_EQ(resW->Detail.size(), 1u);
  const auto& e = resW->Detail[0];
  EXPECT_EQ(e.ExitCode, "12");
  EXPECT_EQ(e.Description, "Cannot connect to the BMC.");
  EXPECT_EQ(e.ProgramErrorCode, "100.2");
  EXPECT_EQ(e.ErrorMessage, "Connection refused\nTimeout after 30 seconds");
  EXPECT_EQ(e.Instruction, "Check the network.");
  EXPECT_EQ(e.Severity, "error");

  ws.SetScenario("runner-block=crlf");
  auto [outC, resC] = ExecRidorivoContext(nullptr, {"-c", "RemoteUpdate"});
  ASSERT_TRUE(resC);
  EXPECT_EQ(resC->Detail, resW->Detail);

  ws.SetScenario("runner-block=two+chained");
  auto [outT, resT] = ExecRidorivoStreamContext(nullptr, [](const std::string&) {}, {"-c", "SecureErase"});
  ASSERT_TRUE(resT);
  EXPECT_EQ(resT->Detail.size(), 5u);  // two blocks, then one with two chained errors
  EXPECT_EQ(resT->NameOfTargetTab, "Action Selection");
}

TEST(RunnerIntegration, MultiSystemLogReference) {
  struct Case {
    std::string scenario;
    bool failed;
    std::string description;
    std::string messagePrefix;  // "" for "Please check log file: " + the log path
    std::string severity;
  };
  const Case cases[] = {
      {"runner-multilog=clean", false, "", "", ""},
      // The reference ends in blanks and CR: trimmed, the clean log is still found.
      {"runner-multilog=clean,runner-logref=trailing-blank", false, "", "", ""},
      {"runner-multilog=partial,runner-logref=next-line", true,
       "Multi-system command partially failed (2 succeeded, 1 failed)", "", "error"},
      {"runner-multilog=all-failed", true, "Multi-system command failed on all systems", "", "error"},
      {"runner-multilog=success-with-block,runner-logref=trailing-blank", true, "", "", "error"},
      {"runner-multilog=issues", true, "Multi-system command completed with issues", "", "error"},
      {"runner-multilog=missing", true, "Error at GUI level", "Failed to read log of multiple system command:\n",
       "error"},
      {"runner-multilog=partial,runner-exit=1", true, "Multi-system command failed", "", ""},
  };
  Workspace ws;
  const std::string logPath = ws.Path("log/multi_system.log").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    ws.SetScenario(c.scenario);
    auto [out, res] = ExecRidorivoContext(nullptr, {"-c", "RemoteUpdate"});
    ASSERT_EQ(res.has_value(), c.failed);
    if (!res) continue;
    ASSERT_EQ(res->Detail.size(), 1u);
    const auto& e = res->Detail[0];
    EXPECT_EQ(e.ExitCode, "GUI");
    EXPECT_EQ(e.Description, c.description);
    EXPECT_EQ(e.Severity, c.severity);
    if (c.messagePrefix.empty()) {
      EXPECT_EQ(e.ErrorMessage, "Please check log file: " + logPath);
    } else {
      EXPECT_EQ(e.ErrorMessage.rfind(c.messagePrefix, 0), 0u) << e.ErrorMessage;
    }
  }
}

TEST(RunnerIntegration, LargeOutputArrivesWhole) {
  Workspace ws("runner-large=8");
  auto [out, res] = ExecRidorivoContext(nullptr, {"-c", "LocalUpdate"});
  EXPECT_FALSE(res);
  ASSERT_EQ(out.size(), 8u * 1024 * 1024);
  EXPECT_EQ(out.substr(0, 34), "Line 00000000 of the large output ");
  EXPECT_EQ(out.substr(out.size() - 64, 14), "Line 00131071 ");
}

// Cancels a hanging run once it has printed (or after a moment, for the quiet
// one) and checks that it ends promptly with the cancelled error, leaving no
// process and no descriptor behind.
struct HangCase {
  std::string scenario;
  bool streamed;
  bool grandchildSurvivesGroupKill;
};

class Cancellation : public ::testing::TestWithParam<HangCase> {};

TEST_P(Cancellation, EndsPromptlyAndCleansUp) {
  const HangCase& c = GetParam();
  Workspace ws(c.scenario);
  const int fdsBefore = openDescriptors();
  auto [ctx, cancel] = Context::WithCancel(nullptr);
  std::promise<void> printed;
  std::once_flag once;
  cmdexec::OutputCallback onOutput;
  if (c.streamed) {
    onOutput = [&](const std::string& t) {
      if (t.find("Working...") != std::string::npos) std::call_once(once, [&] { printed.set_value(); });
    };
  }
  auto run = std::async(std::launch::async, [&, ctx = ctx] {
    return onOutput ? ExecRidorivoStreamContext(ctx, onOutput, {"-c", "LocalUpdate"})
                    : ExecRidorivoContext(ctx, {"-c", "LocalUpdate"});
  });
  if (c.streamed) {
    ASSERT_EQ(printed.get_future().wait_for(10s), std::future_status::ready);
  } else {
    for (int i = 0; i < 1000 && hangPids(ws).empty(); ++i) std::this_thread::sleep_for(10ms);
  }
  auto pids = hangPids(ws);
  ASSERT_GT(pids["child"], 0);
  const auto cancelledAt = std::chrono::steady_clock::now();
  cancel();
  ASSERT_TRUE(endsWithin(run, 5s, ws)) << "the run did not end after cancellation";
  EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 2s);
  ExecResult r = run.get();
  ASSERT_TRUE(r.second);
  ASSERT_EQ(r.second->Detail.size(), 1u);
  const auto& e = r.second->Detail[0];
  EXPECT_EQ(e.Description, "Operation cancelled");
  EXPECT_EQ(e.ExitCode, "GUI");
  EXPECT_EQ(e.Severity, "");
  EXPECT_EQ(e.ErrorMessage, r.first.empty() ? "Cancelled by user." : r.first);
  EXPECT_EQ(r.second->NameOfTargetTab, "Action Selection");

  // The child was killed and reaped by the runner: not even a zombie is left.
  errno = 0;
  EXPECT_EQ(::kill(pids["child"], 0), -1);
  EXPECT_EQ(errno, ESRCH);
  if (pids.count("grandchild")) {
    if (c.grandchildSurvivesGroupKill) {
      EXPECT_TRUE(running(pids["grandchild"]));
      ::kill(pids["grandchild"], SIGKILL);
    }
    EXPECT_TRUE(eventuallyGone(pids["grandchild"]));
  }
  EXPECT_EQ(openDescriptors(), fdsBefore);
}

INSTANTIATE_TEST_SUITE_P(Hangs, Cancellation,
                         ::testing::Values(HangCase{"runner-hang", true, false},
                                           HangCase{"runner-hang-quiet", false, false},
                                           HangCase{"runner-hang-grandchild", true, false},
                                           HangCase{"runner-hang-detached", true, true}),
                         [](const auto& info) {
                           std::string n = info.param.scenario.substr(7);
                           for (auto& ch : n) {
                             if (ch == '-') ch = '_';
                           }
                           return n;
                         });

TEST(RunnerIntegration, RunEndsWhenTheToolExitsThoughAHelperHoldsThePipe) {
  Workspace ws("runner-leave-detached,runner-exit=0");
  auto run = std::async(std::launch::async, [] { return ExecRidorivoStreamContext(nullptr, [](const std::string&) {}, {"-c", "LocalUpdate"}); });
  const bool ended = endsWithin(run, 5s, ws);
  auto pids = hangPids(ws);
  if (pids.count("grandchild")) ::kill(pids["grandchild"], SIGKILL);
  ASSERT_TRUE(ended) << "the run waited for a process the tool left behind";
  auto [out, res] = run.get();
  EXPECT_EQ(out, "Done; a helper stays behind.\n");
  EXPECT_FALSE(res);
}

TEST(RunnerIntegration, AcceptanceOfFailedRuns) {
  Workspace ws("runner-block=critical");
  auto [out, res] = ExecRidorivoContext(nullptr, {"-c", "LocalUpdate"});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->Detail.at(0).ExitCode, "254");
  EXPECT_EQ(res->Detail.at(0).Severity, "warning");
  EXPECT_FALSE(core::AcceptExecResult(res, core::kRidorivoToolName));

  ws.SetScenario("runner-block=option3");
  auto [out3, res3] = ExecRidorivoContext(nullptr, {"-c", "LocalUpdate"});
  ASSERT_TRUE(res3);
  EXPECT_EQ(res3->Detail.at(0).ExitCode, "3");
  auto kept = core::AcceptExecResult(res3, core::kRidorivoToolName);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->NameOfTargetTab, "Result");
}

// Publishes into a list, for assertions on events.
class RecordingHub : public guiapp::EventPublisher {
 public:
  void Publish(const std::string& name, const nlohmann::json& args) override {
    std::lock_guard lock(mu_);
    events_.emplace_back(name, args);
  }
  std::vector<std::pair<std::string, nlohmann::json>> Events() {
    std::lock_guard lock(mu_);
    return events_;
  }

 private:
  std::mutex mu_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

struct OperationRun {
  uint64_t id = 0;
  ExecResult result;
  std::string last;
};

OperationRun runOperation(guiapp::App& app, const std::string& key, std::promise<uint64_t>* begun) {
  OperationRun r;
  guiapp::OperationScope op(app, app.beginCancellableOperation(key));
  r.id = op.id();
  if (begun) begun->set_value(op.id());
  guiapp::OutputSink sink(app, key + "-output", r.last);
  r.result = ExecRidorivoStreamContext(op.ctx(), sink.callback(), {"-c", "LocalUpdate"});
  sink.Finish(r.result.first);
  return r;
}

TEST(RegistryIntegration, NewerOperationWithTheSameKeyDisplacesAndKillsTheOlder) {
  Workspace ws("runner-hang");
  guiapp::App app;
  auto hub = std::make_shared<RecordingHub>();
  app.SetEventHub(hub);

  std::promise<uint64_t> firstBegun;
  auto firstId = firstBegun.get_future();
  auto first = std::async(std::launch::async, [&] { return runOperation(app, "test:preview", &firstBegun); });
  ASSERT_EQ(firstId.wait_for(5s), std::future_status::ready);
  // Wait until the first tool runs (it has read its scenario), then steer the second.
  for (int i = 0; i < 1000 && ws.ReadFile("ridorivo-sim.pids").empty(); ++i) std::this_thread::sleep_for(10ms);
  ws.SetScenario("runner-lines=2");

  OperationRun second = runOperation(app, "test:preview", nullptr);
  ASSERT_TRUE(endsWithin(first, 5s, ws));
  OperationRun older = first.get();

  EXPECT_TRUE(cmdexec::IsCancelled(older.result.second));
  EXPECT_FALSE(second.result.second);
  EXPECT_EQ(second.result.first, "Progress line 1\nProgress line 2\n");
  EXPECT_EQ(second.last, second.result.first);
  EXPECT_EQ(second.id, older.id + 1);

  // Both operations finished: neither can be cancelled any more.
  EXPECT_EQ(app.CancelOperation(older.id).error, "operation not found or already completed");
  EXPECT_EQ(app.CancelOperation(second.id).error, "operation not found or already completed");

  auto events = hub->Events();
  std::vector<nlohmann::json> started;
  std::string lastSecondOutput;
  for (const auto& [name, args] : events) {
    if (name == "operation:started") started.push_back(args);
    if (name == "test:preview-output") lastSecondOutput = args.at(0).get<std::string>();
  }
  EXPECT_EQ(started, (std::vector<nlohmann::json>{nlohmann::json::array({older.id, "test:preview"}),
                                                   nlohmann::json::array({second.id, "test:preview"})}));
  EXPECT_EQ(lastSecondOutput, second.result.first);
}

TEST(RegistryIntegration, OutputHeldBackByCoalescingReachesThePageWhileTheToolIsQuiet) {
  // Four writes 10 ms apart: all but the first fall inside the sink's 50 ms window.
  Workspace ws("runner-lines=3,runner-slow=10,runner-hang");
  guiapp::App app;
  auto hub = std::make_shared<RecordingHub>();
  app.SetEventHub(hub);
  std::promise<uint64_t> begun;
  auto id = begun.get_future();
  auto run = std::async(std::launch::async, [&] { return runOperation(app, "test:preview", &begun); });
  ASSERT_EQ(id.wait_for(5s), std::future_status::ready);
  auto latestShown = [&] {
    std::string text;
    for (const auto& [name, args] : hub->Events()) {
      if (name == "test:preview-output") text = args.at(0).get<std::string>();
    }
    return text;
  };
  const std::string all = "Progress line 1\nProgress line 2\nProgress line 3\nWorking...\n";
  for (int i = 0; i < 300 && latestShown() != all; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(latestShown(), all) << "the page lags behind a tool that went quiet";
  app.CancelOperation(id.get());
  ASSERT_TRUE(endsWithin(run, 5s, ws));
}

TEST(RegistryIntegration, CancelOperationStopsACancellableRun) {
  Workspace ws("runner-hang");
  guiapp::App app;
  std::promise<uint64_t> begun;
  auto id = begun.get_future();
  auto run = std::async(std::launch::async, [&] { return runOperation(app, "test:firmware", &begun); });
  ASSERT_EQ(id.wait_for(5s), std::future_status::ready);
  for (int i = 0; i < 1000 && ws.ReadFile("ridorivo-sim.pids").empty(); ++i) std::this_thread::sleep_for(10ms);
  auto resp = app.CancelOperation(id.get());
  EXPECT_TRUE(resp.ok);
  EXPECT_EQ(resp.error, "");
  ASSERT_TRUE(endsWithin(run, 5s, ws));
  EXPECT_TRUE(cmdexec::IsCancelled(run.get().result.second));
}

}  // namespace
}  // namespace orvik
