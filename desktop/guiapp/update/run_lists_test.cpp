#include "desktop/guiapp/update/run_lists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/update/run_verdict.h"
#include "desktop/guiapp/update/target_outcomes.h"

namespace orvik::guiapp {
namespace {

namespace fs = std::filesystem;

class RunLists : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("run-lists-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    auto p = dir_ / name;
    std::ofstream(p) << text;
    return p.string();
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
  App app_;
};

TEST_F(RunLists, CheckNamesTheLineOfTheFirstProblem) {
  const std::vector<std::string> bmc = {"bmcIp", "username", "password"};
  const std::vector<std::string> rhi = {"osIp", "osUsername", "osPassword", "username", "password"};
  struct Case {
    std::string text;
    std::vector<std::string> fields;
    std::string error;
  } cases[] = {
      {"10.0.0.1 admin pw\n\n10.0.0.2 admin pw\n", bmc, ""},
      {"10.0.0.1 admin pw\n\n10.0.0.300 admin pw\n", bmc, "Line 3 has an invalid BMC IP."},
      {"10.0.0.1 admin\n", bmc, "Line 1 must contain BMC IP, BMC username, BMC password."},
      {"host1 admin pw\n", bmc, "Line 1 has an invalid BMC IP."},
      {"fe80::1 admin pw\r\n", bmc, ""},
      {"os1 root os admin pw\n", rhi, "Line 1 has an invalid OS IP."},
      {"10.0.0.1 root os admin pw\n", rhi, ""},
      {"\n  \n", bmc, "Add at least one system."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = app_.CheckUpdateList({write("list.txt", c.text), c.fields});
    EXPECT_EQ(r.ok, c.error.empty());
    EXPECT_EQ(r.error, c.error);
  }
  auto missing = app_.CheckUpdateList({(dir_ / "nope.txt").string(), bmc});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error, "");
}

TEST_F(RunLists, RetryListKeepsTheRowsOfTheFailedSystemsBesideTheOriginal) {
  const std::string list = write("five.txt",
                                 "10.0.0.1 admin p1 10.1.0.1 root o1\n10.0.0.2 admin p2\n\n10.0.0.3 admin p3\r\n"
                                 "10.0.0.4 admin p4\n");
  auto r = app_.WriteRetryList({list, {"10.0.0.3", "10.0.0.1"}, {}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.systems, 2u);
  EXPECT_EQ(fs::path(r.path).parent_path(), dir_);
  EXPECT_TRUE(fs::path(r.path).filename().string().starts_with("five.txt.retry-")) << r.path;
  EXPECT_TRUE(r.path.ends_with(".txt"));
  EXPECT_EQ(read(r.path), "10.0.0.1 admin p1 10.1.0.1 root o1\n10.0.0.3 admin p3\n");
  struct stat st{};
  ASSERT_EQ(::stat(r.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second retry in the same second gets a name of its own; nothing is overwritten.
  auto again = app_.WriteRetryList({list, {"10.0.0.4"}, {}});
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_NE(again.path, r.path);
  EXPECT_EQ(read(r.path), "10.0.0.1 admin p1 10.1.0.1 root o1\n10.0.0.3 admin p3\n");

  auto none = app_.WriteRetryList({list, {"192.0.2.1"}, {}});
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.error.find("None of the failed systems"), std::string::npos);
}

// Every layout a list of an update can have: the editor's columns per interface,
// and a blade list read with the reader's default columns.
TEST(RetryListText, KeepsOnlyTheFailedSystemsRowsInEveryListLayout) {
  const std::vector<std::string> bmc = {"bmcIp", "username", "password"};
  const std::vector<std::string> inb = {"osIp", "osUsername", "osPassword"};
  const std::vector<std::string> rhi = {"osIp", "osUsername", "osPassword", "username", "password"};
  const std::vector<std::string> both = {"bmcIp", "username", "password", "osIp", "osUsername", "osPassword"};
  const std::vector<std::string> blade = {};
  struct Case {
    const char* layout;
    std::vector<std::string> fields;
    std::string text;
    std::vector<std::string> failed;
    std::string kept;
  } cases[] = {
      {"BMC columns", bmc, "10.0.0.1 admin p1\n10.0.0.2 admin p2\n10.0.0.3 admin p3\n", {"10.0.0.2"},
       "10.0.0.2 admin p2\n"},
      {"OS columns (Remote-INB)", inb, "10.1.0.1 root o1\n10.1.0.2 root o2\n", {"10.1.0.2"}, "10.1.0.2 root o2\n"},
      // The BMC user of a Remote-RHI line is no address, even when it reads like the failed one.
      {"OS then BMC columns (Remote-RHI)", rhi, "10.1.0.1 root o1 10.1.0.2 p1\n10.1.0.2 root o2 admin p2\n",
       {"10.1.0.2"}, "10.1.0.2 root o2 admin p2\n"},
      {"six columns, named by the BMC", both, "10.0.0.1 admin p1 10.1.0.1 root o1\n10.0.0.2 admin p2 10.1.0.2 root o2\n",
       {"10.0.0.1"}, "10.0.0.1 admin p1 10.1.0.1 root o1\n"},
      {"six columns, named by the OS", both, "10.0.0.1 admin p1 10.1.0.1 root o1\n10.0.0.2 admin p2 10.1.0.2 root o2\n",
       {"10.1.0.2"}, "10.0.0.2 admin p2 10.1.0.2 root o2\n"},
      {"six columns, short lines", both, "10.0.0.1 admin p1\n10.0.0.2 admin p2 10.1.0.2 root o2\n10.0.0.3 admin p3\n",
       {"10.0.0.1", "10.0.0.3"}, "10.0.0.1 admin p1\n10.0.0.3 admin p3\n"},
      {"blade list", blade, "10.2.0.1 admin b1\n10.2.0.2 admin b2\n10.2.0.3 admin b3\n", {"10.2.0.3", "10.2.0.1"},
       "10.2.0.1 admin b1\n10.2.0.3 admin b3\n"},
      {"CR LF, blank lines and blanks kept as written", bmc, "\r\n  10.0.0.1\tadmin  p1\r\n\n10.0.0.2 admin p2\r\n",
       {"10.0.0.1"}, "  10.0.0.1\tadmin  p1\n"},
      {"IPv6 in another case", bmc, "FE80::1 admin p1\nfe80::2 admin p2\n", {"fe80::1"}, "FE80::1 admin p1\n"},
      {"no failed system in the list", bmc, "10.0.0.1 admin p1\n", {"10.9.9.9"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    size_t kept = 0;
    EXPECT_EQ(retryListText(c.text, c.failed, c.fields, kept), c.kept);
    EXPECT_EQ(kept, static_cast<size_t>(std::count(c.kept.begin(), c.kept.end(), '\n')));
  }
}

TEST(RetryListName, StampsTheTimeInUtc) {
  EXPECT_EQ(retryListName("/x/five.txt", 1797600000, 1), "/x/five.txt.retry-20261218-132000.txt");
  EXPECT_EQ(retryListName("/x/five.txt", 1797600000, 3), "/x/five.txt.retry-20261218-132000-3.txt");
}

TEST(RunVerdict, AListRunWithoutAFailedSystemCompletedWithWarnings) {
  auto listRun = [] {
    RunTextResponse r;
    r.ok = false;
    r.error = "Multi-system command failed\nPlease check log file: /x/five.txt.log_1";
    r.errors = {OperationError{"GUI", "", "Multi-system command failed", "Please check log file: /x/five.txt.log_1", "",
                               "error", "", ""}};
    r.output =
        "!!!!!!!!!! CRITICAL WARNING !!!!!!!!!!\nExitCode = 254\nDescription = A reboot is required.\n"
        "Program Error Code = 532.1\nError message:\n        2 systems activate firmware at the next reboot.\n\n"
        "Instruction:\n        Reboot those systems when convenient.\n\n";
    r.targets = {TargetOutcome{"10.0.0.1", "success", "", "", nullptr}, TargetOutcome{"10.0.0.2", "warning", "", "", nullptr}};
    return r;
  };
  auto r = listRun();
  settleWarningsOnlyListRun(r);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0].message, "Please check log file: /x/five.txt.log_1");
  EXPECT_EQ(r.errors[0].severity, "info");
  EXPECT_EQ(r.errors[0].description, "");
  EXPECT_EQ(r.errors[1].programErrorCode, "532.1");
  EXPECT_EQ(r.errors[1].instruction, "Reboot those systems when convenient.");
  EXPECT_EQ(r.errors[1].severity, "info");

  // One failed system, no readable system, or another failure: the run failed.
  auto failed = listRun();
  failed.targets[1].severity = "error";
  auto noTargets = listRun();
  noTargets.targets.clear();
  auto other = listRun();
  other.errors.push_back(OperationError{"12", "410.2", "Firmware update failed.", "x", "", "error", "", ""});
  for (auto* c : {&failed, &noTargets, &other}) {
    settleWarningsOnlyListRun(*c);
    EXPECT_FALSE(c->ok);
    EXPECT_EQ(c->errors[0].description, "Multi-system command failed");
  }
}

TEST(TargetBlocks, TheClosingErrorBlockBelongsToTheRunNotTheLastTarget) {
  const std::string out =
      "--- TARGET: 10.0.0.1 ---\nStatus: FAILED\nError message: Cannot connect.\n"
      "--- TARGET: 10.0.0.2 ---\nStatus: SUCCESS\nDry run finished. No firmware was changed.\n"
      "********** ERROR **********\nExitCode = 12\nDescription = Pre-update check failed on 1 of 2 systems.\n"
      "Program Error Code = 410.2\nError message:\n        See the status of each system above.\n\n"
      "Instruction:\n        Check the log of each failed system.\n\n";
  auto t = ParseTargetOutcomes(out, "");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].severity, "error");
  EXPECT_EQ(t[0].message, "Cannot connect.");
  EXPECT_EQ(t[1].severity, "success");
  EXPECT_EQ(t[1].message, "");
  EXPECT_EQ(t[1].instruction, "");
}

}  // namespace
}  // namespace orvik::guiapp
