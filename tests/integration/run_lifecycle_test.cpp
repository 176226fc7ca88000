// Runs in progress against the simulator: a tracked run outlives the
// application's shutdown, a second run with the same key is refused while the
// first one works, the active runs can be listed, and account actions stop at
// shutdown or after their time limit instead of holding the host.
#include <signal.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/backend/backend.h"
#include "desktop/guiapp/update/local_update.h"
#include "desktop/host/operation_table.h"
#include "internal/infra/base/strings.h"
#include "tests/integration/workspace.h"

namespace orvik::guiapp {
namespace {

using testkit::Workspace;
using namespace std::chrono_literals;

LocalUpdateRequest forceInit() {
  LocalUpdateRequest r;
  r.localInterface = "Inband";
  r.action = "--force_init";
  r.isBundle = true;
  return r;
}

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 10s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (pred()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return pred();
}

size_t localUpdateRuns(const Workspace& ws) {
  size_t n = 0;
  for (const auto& argv : ws.Recorded()) n += argv.size() > 1 && argv[1] == "LocalUpdate";
  return n;
}

// A hanging simulator must not outlive a failed test.
void killHangingSimulator(const Workspace& ws) {
  std::istringstream in(ws.ReadFile("ridorivo-sim.pids"));
  std::string role;
  int pid = 0;
  while (in >> role >> pid) {
    if (pid > 0) ::kill(pid, SIGKILL);
  }
}

TEST(RunLifecycle, ShutdownLetsATrackedRunFinish) {
  Workspace ws("lu-slow,lu-steps=2");
  App app;
  app.Startup(nullptr);
  auto run = std::async(std::launch::async, [&] { return app.RunLocalUpdate(forceInit()); });
  ASSERT_TRUE(eventually([&] { return localUpdateRuns(ws) == 1; }));
  ASSERT_TRUE(app.HasActiveRun());

  app.Shutdown();  // the window closed: the run must still go to its end
  app.WaitForTrackedRuns();
  ASSERT_EQ(run.wait_for(1s), std::future_status::ready);
  auto resp = run.get();
  EXPECT_TRUE(resp.ok) << resp.error;
  EXPECT_TRUE(str::Contains(resp.output, "is updated for localhost")) << resp.output;
  ASSERT_EQ(resp.targets.size(), 1u);
  EXPECT_EQ(resp.targets[0].severity, "success");
  EXPECT_FALSE(app.HasActiveRun());
}

TEST(RunLifecycle, SecondRunWithTheSameKeyIsRefusedAndTheFirstIsListed) {
  Workspace ws("lu-slow,lu-steps=2");
  App app;
  const auto& ops = host::Operations();
  auto first = std::async(std::launch::async, [&] { return app.RunLocalUpdate(forceInit()); });
  ASSERT_TRUE(eventually([&] { return localUpdateRuns(ws) == 1; }));

  auto listed = ops.Call(app, "ListActiveOperations", nlohmann::json::array());
  ASSERT_EQ(listed.status, host::CallOutcome::Status::Ok);
  const auto& active = listed.body.at("result");
  ASSERT_EQ(active.size(), 1u) << listed.body.dump();
  EXPECT_EQ(active[0].at("key"), "local-update:run");
  EXPECT_EQ(active[0].at("kind"), "tracked");
  EXPECT_EQ(active[0].at("label"), "local update");

  auto second = ops.Call(app, "RunLocalUpdate", nlohmann::json::array({{{"localInterface", "Inband"},
                                                                         {"action", "--force_init"},
                                                                         {"isBundle", true}}}));
  ASSERT_EQ(second.status, host::CallOutcome::Status::Ok);
  const auto& refused = second.body.at("result");
  EXPECT_EQ(refused.at("ok"), false);
  EXPECT_EQ(refused.at("error"),
            "A local update is still in progress. Wait for it to end before starting another one.");
  EXPECT_FALSE(refused.contains("operationId"));
  EXPECT_EQ(localUpdateRuns(ws), 1u) << "the second run must not reach the tool";
  EXPECT_TRUE(app.HasActiveRun()) << "the first run is still guarded";

  auto done = first.get();
  EXPECT_TRUE(done.ok) << done.error;
  EXPECT_EQ(done.operationId, active[0].at("id").get<uint64_t>());
  EXPECT_TRUE(app.ListActiveOperations().empty());
  ws.SetScenario("");
  EXPECT_TRUE(app.RunLocalUpdate(forceInit()).ok) << "the key is free again";
}

TEST(RunLifecycle, ShutdownStopsAHangingAccountAction) {
  Workspace ws("runner-hang");
  App app;
  app.Startup(nullptr);
  auto logout = std::async(std::launch::async, [&] { return app.Logout(); });
  ASSERT_TRUE(eventually([&] { return !ws.ReadFile("ridorivo-sim.pids").empty(); }));
  app.Shutdown();
  if (logout.wait_for(10s) != std::future_status::ready) {
    killHangingSimulator(ws);
    FAIL() << "shutdown did not stop the account action";
  }
  auto resp = logout.get();
  EXPECT_FALSE(resp.ok);
}

TEST(RunLifecycle, AccountActionsStopAfterTheirTimeLimit) {
  Workspace ws("runner-hang");
  App app;
  // Long enough for a slow (sanitizer) simulator to have written its pids before
  // the limit stops it, short enough to keep the test quick.
  app.backend().accountActionTimeout = 2500ms;
  auto logout = std::async(std::launch::async, [&] { return app.Logout(); });
  if (logout.wait_for(10s) != std::future_status::ready) {
    killHangingSimulator(ws);
    FAIL() << "the account action ran past its time limit";
  }
  auto resp = logout.get();
  EXPECT_FALSE(resp.ok);
  EXPECT_TRUE(str::Contains(resp.error, "did not finish within 2500 milliseconds")) << resp.error;
  ASSERT_FALSE(resp.errors.empty());
  EXPECT_EQ(resp.errors[0].severity, "error");
  // The simulator was stopped, not left behind.
  std::istringstream in(ws.ReadFile("ridorivo-sim.pids"));
  std::string role;
  int pid = 0;
  ASSERT_TRUE(in >> role >> pid);
  EXPECT_TRUE(eventually([&] { return ::kill(pid, 0) != 0; }, 5s));
}

}  // namespace
}  // namespace orvik::guiapp
