#include "desktop/host/cli_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvik::host {
namespace {

namespace fs = std::filesystem;

// argv as a program receives it: writable strings and a terminating null.
struct Argv {
  explicit Argv(std::vector<std::string> args) : strings(std::move(args)) {
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(strings.size());
  }
  std::vector<std::string> rest() const { return {pointers.begin(), pointers.begin() + argc}; }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
  int argc = 0;
};

class CliOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvik-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern);
    fs::create_directory(dir_ / "work");
    fs::create_directory_symlink(dir_ / "work", dir_ / "link");
    std::ofstream(dir_ / "file");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(CliOptions, SharedOptionsAreTakenOutAndTheRestKeepsItsOrder) {
  const std::string work = (dir_ / "work").string();
  struct Case {
    Program program;
    std::vector<std::string> args;
    bool help, version;
    std::string workdir;
    bool automation;
    std::vector<std::string> rest;
  };
  const std::vector<Case> cases = {
      {Program::Desktop, {"gui"}, false, false, "", false, {"gui"}},
      {Program::Desktop, {"gui", "--help"}, true, false, "", false, {"gui"}},
      {Program::Desktop, {"gui", "-h"}, true, false, "", false, {"gui"}},
      {Program::Web, {"web", "--version"}, false, true, "", false, {"web"}},
      {Program::Desktop, {"gui", "--display", ":3", "--workdir", work, "--automation"}, false, false, work, true,
       {"gui", "--display", ":3"}},
      {Program::Web, {"web", "--port", "0", "--workdir=" + work, "--token", "t"}, false, false, work, false,
       {"web", "--port", "0", "--token", "t"}},
      // A link is resolved, so the tool runs from the directory it points to.
      {Program::Desktop, {"gui", "--workdir", (dir_ / "link").string()}, false, false, work, false, {"gui"}},
      // Unknown options are left for the program's own parser.
      {Program::Web, {"web", "--bogus"}, false, false, "", false, {"web", "--bogus"}},
  };
  for (const auto& c : cases) {
    Argv argv(c.args);
    auto got = TakeCommonOptions(c.program, argv.argc, argv.pointers.data());
    ASSERT_TRUE(got.ok()) << c.args.back() << ": " << got.error().message;
    EXPECT_EQ(got->help, c.help) << c.args.back();
    EXPECT_EQ(got->version, c.version) << c.args.back();
    EXPECT_EQ(got->workdir, c.workdir) << c.args.back();
    EXPECT_EQ(got->automation, c.automation) << c.args.back();
    EXPECT_EQ(argv.rest(), c.rest) << c.args.back();
    EXPECT_EQ(argv.pointers[argv.argc], nullptr) << "argv stays null-terminated";
  }
}

TEST_F(CliOptions, RelativeWorkDirIsMadeAbsolute) {
  auto previous = fs::current_path();
  fs::current_path(dir_);
  Argv argv({"gui", "--workdir", "work"});
  auto got = TakeCommonOptions(Program::Desktop, argv.argc, argv.pointers.data());
  fs::current_path(previous);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(got->workdir, (dir_ / "work").string());
}

TEST_F(CliOptions, BadOptionsAreRefusedWithTheReason) {
  struct Case {
    Program program;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Program::Desktop, {"gui", "--workdir"}, "--workdir needs a directory"},
      {Program::Desktop, {"gui", "--workdir="}, "--workdir needs a directory"},
      {Program::Desktop, {"gui", "--workdir", (dir_ / "missing").string()},
       "--workdir " + (dir_ / "missing").string() + " is not a directory"},
      {Program::Web, {"web", "--workdir", (dir_ / "file").string()},
       "--workdir " + (dir_ / "file").string() + " is not a directory"},
      // The browser host has no window to hand to a WebDriver.
      {Program::Web, {"web", "--automation"}, "--automation is an option of the desktop window only"},
  };
  for (const auto& c : cases) {
    Argv argv(c.args);
    auto got = TakeCommonOptions(c.program, argv.argc, argv.pointers.data());
    ASSERT_FALSE(got.ok()) << c.args.back();
    EXPECT_EQ(got.error().message, c.message);
  }
}

TEST(CliTexts, VersionAndUsageNameTheProgramAndItsOptions) {
  EXPECT_EQ(VersionText(Program::Desktop), "orvik-service-gui v" ORVIK_VERSION);
  EXPECT_EQ(VersionText(Program::Web), "orvik-service-gui-web v" ORVIK_VERSION);
  std::string desktop = UsageText(Program::Desktop);
  std::string web = UsageText(Program::Web);
  EXPECT_TRUE(desktop.starts_with("usage: orvik-service-gui [--workdir DIR] [--automation]\n"));
  EXPECT_TRUE(web.starts_with("usage: orvik-service-gui-web [--workdir DIR] [--port N] [--token T]\n"));
  EXPECT_EQ(web.find("--automation"), std::string::npos);
  EXPECT_EQ(desktop.find("--port"), std::string::npos);
  EXPECT_TRUE(desktop.ends_with("\n"));
}

}  // namespace
}  // namespace orvik::host
