#include "internal/infra/cmdexec/runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace orvik::cmdexec {
namespace {

namespace fs = std::filesystem;

TEST(Runner, StepNames) {
  EXPECT_EQ(StepNameForCommand("BundleSync"), "Action Selection");
  EXPECT_EQ(StepNameForCommand("RemoteUpdate"), "Interface Selection");
  EXPECT_EQ(StepNameForCommand("LocalUpdate"), "Action Selection");
  EXPECT_EQ(StepNameForCommand("SecureErase"), "Action Selection");
  EXPECT_EQ(StepNameForCommand("UserManagement"), "");
  EXPECT_EQ(StepNameForCommand("remoteupdate"), "");
}

TEST(Runner, MultiSystemLogReference) {
  struct Case {
    std::string output;
    std::string want;
  };
  const Case cases[] = {
      {"Multi system log file created: /var/log/m.log\nmore", "/var/log/m.log"},
      // Trailing blanks would name another file on Linux.
      {"Multi system log file created: /var/log/m.log   \r\n", "/var/log/m.log"},
      {"Multi system log file created:\r\n   /var/log/next line.log\n", "/var/log/next line.log"},
      {"a\nMulti system log file created: first.log\nMulti system log file created: second.log\n", "first.log"},
      {"multi system log file created: x.log\n", ""},
      {"Multi system log file created:\n", ""},
      {"no reference\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MultiSystemLogReference(c.output), c.want) << c.output;
}

TEST(Runner, RedactArgsMasksEachSecretElementWhole) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"-c", "RemoteUpdate", "-p", "pass word"}, {"-c", "RemoteUpdate", "-p", "****"}},
      {{"--bp=secret", "--op", "x y", "-P", "z"}, {"--bp****", "--op", "****", "-P", "****"}},
      {{"--old_password", "old one", "--new_password", "new one"}, {"--old_password", "****", "--new_password", "****"}},
      {{"-u", "admin", "-p"}, {"-u", "admin", "-p"}},  // nothing follows: nothing to mask
      {{"-I", "Redfish", "-f", "list.txt"}, {"-I", "Redfish", "-f", "list.txt"}},
      // A value that looks like a secret option is a value: the mask stays on the
      // password after it, and the value itself is shown as it is.
      {{"-i", "10.0.0.1", "-u", "-p", "-p", "secret"}, {"-i", "10.0.0.1", "-u", "-p", "-p", "****"}},
      {{"--oi", "h", "--ou", "--op", "--op", "os-pw", "-u", "-P", "-p", "bmc-pw"},
       {"--oi", "h", "--ou", "--op", "--op", "****", "-u", "-P", "-p", "****"}},
      {{"-c", "UserManagement", "--action", "add", "--target_username", "--new_password", "--new_password", "pw",
        "--email", "-pw@x"},
       {"-c", "UserManagement", "--action", "add", "--target_username", "--new_password", "--new_password", "****",
        "--email", "-pw@x"}},
      {{"--bu", "--bp=x", "--bp", "back-pw"}, {"--bu", "--bp=x", "--bp", "****"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactArgs(c.in), c.want);
}

class InEmptyDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("orvik-runner-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path old_, dir_;
};

TEST_F(InEmptyDir, StartFailureShowsRedactedCommandAndStep) {
  auto [out, res] = ExecRidorivoContext(nullptr, {"-c", "RemoteUpdate", "-p", "pass word", "--bp=secret"});
  EXPECT_EQ(out, "");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->NameOfTargetTab, "Interface Selection");
  ASSERT_EQ(res->Detail.size(), 1u);
  const ErrorInfo& e = res->Detail[0];
  EXPECT_EQ(e.ExitCode, "GUI");
  EXPECT_EQ(e.ProgramErrorCode, "GUI");
  EXPECT_EQ(e.Severity, "error");
  EXPECT_EQ(e.Description, "Error: Execute command failed");
  EXPECT_EQ(e.ErrorMessage, "Error starting command: No such file or directory\n./ridorivo -c RemoteUpdate -p **** --bp****");

  auto [out2, res2] = ExecRidorivoStreamContext(nullptr, [](const std::string&) {}, {"-c", "UserManagement"});
  ASSERT_TRUE(res2);
  EXPECT_EQ(res2->NameOfTargetTab, "");
}

TEST_F(InEmptyDir, AlreadyCancelledContextStartsNothing) {
  auto [ctx, cancel] = Context::WithCancel(nullptr);
  cancel();
  int calls = 0;
  auto [out, res] = ExecRidorivoStreamContext(ctx, [&](const std::string&) { ++calls; }, {"-c", "LocalUpdate"});
  EXPECT_EQ(out, "");
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->Detail.size(), 1u);
  EXPECT_EQ(res->Detail[0].Description, "Operation cancelled");
  EXPECT_EQ(res->Detail[0].ErrorMessage, "Cancelled by user.");
  EXPECT_EQ(res->Detail[0].Severity, "");
  EXPECT_TRUE(IsCancelled(res));
  EXPECT_EQ(res->NameOfTargetTab, "Action Selection");
}

}  // namespace
}  // namespace orvik::cmdexec
