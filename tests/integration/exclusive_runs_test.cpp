// Two runs never work on the same systems at once: within one application and
// across two processes of the same user, against the simulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/sanitization/sanitize.h"
#include "desktop/guiapp/update/local_update.h"
#include "desktop/guiapp/update/remote_update.h"
#include "tests/integration/workspace.h"

namespace orvik {
namespace {

using guiapp::App;
using guiapp::DecomServerRequest;
using guiapp::SecureEraseRequest;
using testkit::Workspace;

class ExclusiveRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_.WriteFile("systems.txt", "10.0.0.1 admin pw1\n10.0.0.2 admin pw2\n10.0.0.3 admin pw3\n");
    ws_.WriteFile("other.txt", "10.0.0.8 admin pw\n");
    std::filesystem::create_directories(ws_.Path("out"));
  }

  static SecureEraseRequest eraseList(bool erase) {
    SecureEraseRequest r;
    r.isEraseAction = erase;
    r.systemList = "systems.txt";
    r.diskListFile = "out/disks.json";
    return r;
  }
  static DecomServerRequest decomList(const std::string& list, bool decom) {
    DecomServerRequest r;
    r.isDecom = decom;
    r.systemList = list;
    r.diskListFile = "out/disks.json";
    return r;
  }
  static DecomServerRequest decomSingle(const std::string& ip) {
    DecomServerRequest r;
    r.isSingle = true;
    r.isDecom = true;
    r.bmcIp = ip;
    r.bmcUsername = "admin";
    r.bmcPassword = "pw";
    r.diskListFile = "single.json";
    return r;
  }

  size_t recordedCommands(const std::string& command) const {
    size_t n = 0;
    for (const auto& argv : ws_.Recorded()) {
      for (size_t i = 0; i + 1 < argv.size(); ++i) n += argv[i] == "-c" && argv[i + 1] == command;
    }
    return n;
  }

  // Waits until a hanging simulator wrote its process ids: it has read its scenario.
  bool toolHangs() const {
    for (int i = 0; i < 1000; ++i) {
      if (ws_.ReadFile("ridorivo-sim.pids").find('\n') != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void killHangingTool() {
    ASSERT_TRUE(toolHangs());
    std::istringstream in(ws_.ReadFile("ridorivo-sim.pids"));
    std::string word;
    long pid = 0;
    while (in >> word) {
      if (word == "child" && in >> pid) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }

  static bool waitBusy(App& app, const std::string& target) {
    for (int i = 0; i < 1000; ++i) {
      if (!app.CheckRunTargets({{target}}).empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  Workspace ws_{"se-step-ms=1"};
};

TEST_F(ExclusiveRunsTest, InOneProcessADecommissionWaitsForTheEraseOnItsSystems) {
  App app;
  ASSERT_TRUE(app.RunSecureErase(eraseList(false)).ok);
  ASSERT_TRUE(app.RunDecomServer(decomList("other.txt", false)).ok);

  ws_.SetScenario("runner-hang");
  auto erase = std::async(std::launch::async, [&] { return app.RunSecureErase(eraseList(true)); });
  ASSERT_TRUE(waitBusy(app, "10.0.0.2"));
  ASSERT_TRUE(toolHangs());
  ws_.SetScenario("se-step-ms=1");

  // The preview says why Run cannot start; the run itself is refused before the tool.
  auto preview = app.BuildDecomServerPreview(decomList("systems.txt", true));
  EXPECT_TRUE(preview.ok);
  EXPECT_EQ(preview.runTargets, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  EXPECT_EQ(preview.targetsBusy,
            "A secure erase is running on 10.0.0.1, 10.0.0.2 and 10.0.0.3. Wait for it to end before starting "
            "another run on these systems.");
  auto refused = app.RunDecomServer(decomList("systems.txt", true));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, preview.targetsBusy);
  EXPECT_EQ(recordedCommands("DecomServer"), 0u) << "the tool was started";
  // A single target of the list is just as busy, whatever its case or blanks.
  auto single = app.RunDecomServer(decomSingle(" 10.0.0.3 "));
  EXPECT_NE(single.error.find("A secure erase is running on 10.0.0.3."), std::string::npos) << single.error;
  EXPECT_EQ(recordedCommands("DecomServer"), 0u);

  // Systems the erase does not touch go ahead meanwhile.
  auto other = app.RunDecomServer(decomList("other.txt", true));
  EXPECT_TRUE(other.ok) << other.error;
  EXPECT_EQ(recordedCommands("DecomServer"), 1u);

  killHangingTool();
  EXPECT_FALSE(erase.get().ok);
  EXPECT_EQ(app.CheckRunTargets({{"10.0.0.2"}}), "");
  auto after = app.RunDecomServer(decomList("systems.txt", true));
  EXPECT_TRUE(after.ok) << after.error;
}

TEST_F(ExclusiveRunsTest, UpdatePreviewsNameTheSystemsTheirRunWouldShare) {
  App app;
  ASSERT_TRUE(app.RunSecureErase(eraseList(false)).ok);
  ws_.SetScenario("runner-hang");
  auto erase = std::async(std::launch::async, [&] { return app.RunSecureErase(eraseList(true)); });
  ASSERT_TRUE(waitBusy(app, "10.0.0.2"));
  ASSERT_TRUE(toolHangs());
  ws_.SetScenario("");

  guiapp::RemoteUpdateRequest oob;
  oob.remoteInterface = "OOB";
  oob.bmcIp = "10.0.0.2";
  oob.bmcUsername = "admin";
  oob.bmcPassword = "pw";
  oob.isBundle = true;
  auto busy = app.BuildRemoteUpdatePreview(oob);
  ASSERT_TRUE(busy.ok) << busy.error;
  EXPECT_EQ(busy.runTargets, (std::vector<std::string>{"10.0.0.2"}));
  EXPECT_EQ(busy.targetsBusy, app.CheckRunTargets({{"10.0.0.2"}}));
  EXPECT_NE(busy.targetsBusy.find("A secure erase is running on 10.0.0.2."), std::string::npos) << busy.targetsBusy;

  oob.bmcIp = "10.0.0.8";
  auto free = app.BuildRemoteUpdatePreview(oob);
  ASSERT_TRUE(free.ok) << free.error;
  EXPECT_EQ(free.targetsBusy, "");

  // A local update claims this machine, whatever the erase holds.
  guiapp::LocalUpdateRequest local;
  local.localInterface = "Inband";
  local.action = "--force_init";
  local.isBundle = true;
  auto here = app.BuildLocalUpdatePreview(local);
  ASSERT_TRUE(here.ok) << here.error;
  EXPECT_EQ(here.runTargets, (std::vector<std::string>{"this machine"}));
  EXPECT_EQ(here.targetsBusy, "");

  killHangingTool();
  EXPECT_FALSE(erase.get().ok);
  oob.bmcIp = "10.0.0.2";
  EXPECT_EQ(app.BuildRemoteUpdatePreview(oob).targetsBusy, "");
}

TEST_F(ExclusiveRunsTest, AcrossTwoProcessesTheSystemsAreHeldUntilTheRunsProcessEnds) {
  {
    App app;
    ASSERT_TRUE(app.RunSecureErase(eraseList(false)).ok);
  }
  ws_.SetScenario("runner-hang");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another instance of the application: the erase hangs until this process is killed.
    ::close(ready[0]);
    App other;
    other.RunSecureErase(eraseList(true));
    ::_exit(0);
  }
  ::close(ready[1]);

  App app;
  ASSERT_TRUE(waitBusy(app, "10.0.0.1"));
  ASSERT_TRUE(toolHangs());
  ws_.SetScenario("se-step-ms=1");
  auto refused = app.RunDecomServer(decomList("systems.txt", true));
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("A secure erase is running on 10.0.0.1, 10.0.0.2 and 10.0.0.3."), std::string::npos)
      << refused.error;
  EXPECT_EQ(recordedCommands("DecomServer"), 0u);
  EXPECT_TRUE(app.RunDecomServer(decomList("other.txt", false)).ok) << "other systems go ahead";

  // The other instance dies mid-run (its tool is left behind and killed here):
  // its systems are free again.
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  killHangingTool();
  EXPECT_EQ(app.CheckRunTargets({{"10.0.0.1"}}), "");
  auto after = app.RunDecomServer(decomList("systems.txt", true));
  EXPECT_TRUE(after.ok) << after.error;
  EXPECT_EQ(recordedCommands("DecomServer"), 1u);
}

}  // namespace
}  // namespace orvik
