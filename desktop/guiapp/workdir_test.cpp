#include "desktop/guiapp/workdir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "internal/service/core/tool_path.h"

namespace orvik::guiapp::workdir {
namespace {

namespace fs = std::filesystem;

class WorkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvik-workdir-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path dir(const std::string& rel) {
    fs::create_directories(root_ / rel);
    return root_ / rel;
  }
  // Puts a runnable tool into `d` (mode 0755, owned by us).
  fs::path tool(const fs::path& d, mode_t mode = 0755) {
    fs::path p = d / core::kRidorivoFileName;
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), mode);
    return p;
  }
  fs::path downloads(const std::string& name) {
    return dir("home/Downloads/" + name + "/" + name);
  }
  static void setMtime(const fs::path& p, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
  }

  fs::path root_;
};

TEST_F(WorkDir, CandidatesInOrder) {
  fs::path cwd = dir("cwd");
  fs::path exeDir = dir("app");
  fs::path dlA = downloads("ORVIK_SERVICE_A");
  fs::path dlB = downloads("ORVIK_SERVICE_B");
  Probe probe{cwd.string(), (exeDir / "orvik-service-gui").string(), (root_ / "home").string()};

  // Nothing anywhere: the current directory.
  EXPECT_EQ(ResolveWorkDir(probe), cwd.string());
  EXPECT_EQ(ResolveWorkDir(Probe{"", probe.exePath, probe.home}), ".");

  // Download folders only: the newest wins; on equal times the first in sorted order.
  tool(dlA);
  tool(dlB);
  setMtime(dlA, 1000);
  setMtime(dlB, 2000);
  EXPECT_EQ(ResolveWorkDir(probe), dlB.string());
  setMtime(dlB, 1000);
  EXPECT_EQ(ResolveWorkDir(probe), dlA.string());
  setMtime(dlA, 500);
  EXPECT_EQ(ResolveWorkDir(probe), dlB.string());

  // The executable's directory comes before the downloads, the current one before both.
  tool(exeDir);
  EXPECT_EQ(ResolveWorkDir(probe), exeDir.string());
  tool(cwd);
  EXPECT_EQ(ResolveWorkDir(probe), cwd.string());
}

TEST_F(WorkDir, LinksAreResolved) {
  fs::path real = dir("real");
  tool(real);
  fs::create_directory_symlink(real, root_ / "link");
  EXPECT_EQ(ResolveWorkDir(Probe{(root_ / "link").string(), "", ""}), real.string());

  // A shortcut to the executable: its target's directory is the candidate.
  fs::path exeDir = dir("install");
  tool(exeDir);
  std::ofstream(exeDir / "orvik-service-gui") << "";
  fs::path shortcuts = dir("desktop");
  fs::create_symlink(exeDir / "orvik-service-gui", shortcuts / "gui");
  EXPECT_EQ(ResolveWorkDir(Probe{dir("elsewhere").string(), (shortcuts / "gui").string(), ""}), exeDir.string());
}

TEST_F(WorkDir, OnlyASafeToolFileCounts) {
  fs::path d = dir("tool");
  const std::string path = core::kRidorivoPath;
  EXPECT_EQ(ToolProblem(d.string()), core::MissingToolMessage());
  fs::create_directory(d / core::kRidorivoFileName);
  ASSERT_TRUE(ToolProblem(d.string()));
  EXPECT_NE(ToolProblem(d.string())->find("directory"), std::string::npos);
  fs::remove(d / core::kRidorivoFileName);

  struct Case {
    mode_t mode;
    bool ok;
  };
  for (Case c : {Case{0755, true}, Case{0700, true}, Case{0644, false}, Case{0775, false}, Case{0757, false}}) {
    SCOPED_TRACE(c.mode);
    fs::path t = tool(d, c.mode);
    ::chmod(t.c_str(), c.mode);
    auto problem = ToolProblem(d.string());
    EXPECT_EQ(!problem.has_value(), c.ok);
    if (problem) {
      EXPECT_EQ(problem->rfind(path, 0), 0u) << *problem;  // a sentence naming the tool
    }
    EXPECT_EQ(HasRidorivo(d.string()), c.ok);
  }
  if (geteuid() == 0) {
    fs::path t = tool(d, 0755);
    ASSERT_EQ(::chown(t.c_str(), 4242, 4242), 0);
    auto problem = ToolProblem(d.string());
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("another user"), std::string::npos);
  }

  // An unsafe tool in the current directory is passed over for a safe one beside the executable.
  fs::path cwd = dir("unsafe");
  tool(cwd, 0777);
  fs::path exeDir = dir("safe");
  tool(exeDir);
  EXPECT_EQ(ResolveWorkDir(Probe{cwd.string(), (exeDir / "gui").string(), ""}), exeDir.string());
}

TEST_F(WorkDir, DownloadMatchesThatAreNotDirectoriesAreIgnored) {
  fs::path home = dir("home");
  fs::create_directories(home / "Downloads" / "ORVIK_SERVICE_X");
  std::ofstream(home / "Downloads" / "ORVIK_SERVICE_X" / "ORVIK_SERVICE_X") << "a file";
  fs::path good = downloads("ORVIK_SERVICE_Y");
  tool(good);
  setMtime(good, 100);
  EXPECT_EQ(ResolveWorkDir(Probe{dir("cwd").string(), "", home.string()}), good.string());
}

}  // namespace
}  // namespace orvik::guiapp::workdir
