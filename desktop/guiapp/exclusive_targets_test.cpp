#include "desktop/guiapp/exclusive_targets.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace orvik::guiapp {
namespace {

namespace fs = std::filesystem;

class ExclusiveTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvik-claims-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/runs";
  }
  void TearDown() override { fs::remove_all(fs::path(dir_).parent_path()); }
  size_t claimFiles() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += e.path().filename().string().rfind("run-", 0) == 0;
    return n;
  }
  std::string dir_;
};

TEST_F(ExclusiveTargetsTest, SharedSystemsAreRefusedOthersGoAheadAndARunFreesItsSystems) {
  ExclusiveTargets guard(dir_);
  auto erase = guard.Acquire("secure erase", {"10.0.0.1", " 10.0.0.2 ", "node-A"});
  ASSERT_TRUE(erase.ok()) << erase.error().message;
  EXPECT_EQ(fs::status(dir_).permissions() & fs::perms::all, fs::perms::owner_all);

  // Blanks around an address and the case of a host name do not hide a shared system.
  auto decom = guard.Acquire("server decommission", {"10.0.0.9", "10.0.0.2", "NODE-a"});
  ASSERT_FALSE(decom.ok());
  EXPECT_EQ(decom.error().message,
            "A secure erase is running on 10.0.0.2 and node-A. Wait for it to end before starting another run on "
            "these systems.");
  EXPECT_EQ(claimFiles(), 1u) << "a refused run takes nothing";

  auto other = guard.Acquire("server decommission", {"10.0.0.9"});
  EXPECT_TRUE(other.ok());
  auto active = guard.Active();
  ASSERT_TRUE(active.ok());
  EXPECT_EQ(active->size(), 2u);

  erase.value().reset();
  EXPECT_EQ(guard.Conflict({"10.0.0.2"}).value(), "");
  EXPECT_TRUE(guard.Acquire("server decommission", {"10.0.0.2"}).ok());
}

TEST_F(ExclusiveTargetsTest, MessagesNameTheOperationAndAtMostFiveSystems) {
  const struct {
    ActiveRunClaim running;
    std::vector<std::string> shared;
    std::string message;
  } cases[] = {
      {{"local update", {}, 0}, {kThisMachine},
       "A local update is running on this machine. Wait for it to end before starting another run on this system."},
      {{"server decommission", {}, 0}, {"a", "b", "c", "d", "e", "f", "g"},
       "A server decommission is running on a, b, c, d, e and 2 more systems. Wait for it to end before starting "
       "another run on these systems."},
      {{"", {}, 0}, {"a", "b", "c"},
       "A run is running on a, b and c. Wait for it to end before starting another run on these systems."},
  };
  for (const auto& c : cases) EXPECT_EQ(TargetConflictMessage(c.running, c.shared), c.message);
}

TEST_F(ExclusiveTargetsTest, AClaimNobodyHoldsIsStaleAndRemoved) {
  ExclusiveTargets guard(dir_);
  ASSERT_TRUE(guard.Active().ok());  // makes the folder
  std::ofstream(dir_ + "/run-999999-1") << R"({"operation":"secure erase","pid":999999,"targets":["10.0.0.1"]})";
  EXPECT_EQ(guard.Conflict({"10.0.0.1"}).value(), "");
  EXPECT_EQ(claimFiles(), 0u);
}

TEST_F(ExclusiveTargetsTest, AnotherProcessHoldsItsSystemsUntilItDies) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ExclusiveTargets guard(dir_);
    auto claim = guard.Acquire("secure erase", {"10.0.0.1"});
    char c = claim.ok() ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(c, 'y');

  ExclusiveTargets guard(dir_);
  auto refused = guard.Acquire("server decommission", {"10.0.0.1"});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("A secure erase is running on 10.0.0.1."), std::string::npos);

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(guard.Acquire("server decommission", {"10.0.0.1"}).ok());
}

TEST_F(ExclusiveTargetsTest, WithoutAFolderARunIsRefusedRatherThanUnguarded) {
  ExclusiveTargets guard("");
  auto claim = guard.Acquire("secure erase", {"10.0.0.1"});
  ASSERT_FALSE(claim.ok());
  EXPECT_EQ(claim.error().message.rfind("Cannot check which systems are in use: ", 0), 0u);
}

TEST(RunSystems, AddressesAndFirstColumnsOfReadableLists) {
  const std::string list = (fs::temp_directory_path() / ("orvik-systems-" + std::to_string(::getpid()))).string();
  std::ofstream(list) << "10.0.0.1 admin pw\n\n  10.0.0.2\n10.0.0.1\n";
  EXPECT_EQ(RunSystems({"", "10.0.0.9 "}, {list, "", "/nonexistent/list.txt"}),
            (std::vector<std::string>{"10.0.0.9", "10.0.0.1", "10.0.0.2"}));
  fs::remove(list);
}

}  // namespace
}  // namespace orvik::guiapp
