#include "internal/infra/cmdexec/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "internal/infra/base/strings.h"

namespace orvik::cmdexec {
namespace {

namespace fs = std::filesystem;

ProcessOptions shell(const std::string& script, bool mergeStderr = false) {
  ProcessOptions s;
  s.path = "/bin/sh";
  s.args = {"-c", script};
  s.env = RidorivoCleanEnv();
  s.mergeStderr = mergeStderr;
  return s;
}

std::string readAll(Process& p) {
  std::string out;
  char buf[4096];
  for (;;) {
    auto r = p.Read(buf, sizeof buf);
    if (r.status != ReadResult::Status::Data) break;
    out.append(buf, r.bytes);
  }
  return out;
}

struct RunOutput {
  std::string output;
  ExitStatus status;
};

RunOutput run(const ProcessOptions& opts) {
  auto started = Process::Start(opts);
  EXPECT_FALSE(started.error) << started.error->message;
  if (!started.process) return {};
  RunOutput r;
  r.output = readAll(*started.process);
  r.status = started.process->Wait();
  return r;
}

// A process that no longer runs: gone, or a zombie waiting for its parent.
bool processGone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool waitGone(int pid) {
  for (int i = 0; i < 200; ++i) {
    if (processGone(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name_); }

 private:
  const char* name_;
};

TEST(Process, EnvironmentLosesSessionEntriesOnly) {
  ScopedEnv a("GNOME_KEYRING_CONTROL", "/run/keyring");
  ScopedEnv b("XDG_RUNTIME_DIR", "/run/user/1000");
  ScopedEnv c("DBUS_SESSION_BUS_ADDRESS", "unix:path=/bus");
  ScopedEnv d("XDG_RUNTIME_DIRECTORY_KEPT", "yes");
  ScopedEnv e("ORVIK_TEST_KEPT", "1");
  RunOutput r = run(shell("env"));
  EXPECT_EQ(r.output.find("GNOME_KEYRING_"), std::string::npos);
  EXPECT_EQ(r.output.find("XDG_RUNTIME_DIR="), std::string::npos);
  EXPECT_EQ(r.output.find("DBUS_SESSION_BUS_ADDRESS="), std::string::npos);
  EXPECT_NE(r.output.find("XDG_RUNTIME_DIRECTORY_KEPT=yes"), std::string::npos);
  EXPECT_NE(r.output.find("ORVIK_TEST_KEPT=1"), std::string::npos);
}

TEST(Process, StandardStreams) {
  // stdin is /dev/null: read gets end-of-file at once.
  EXPECT_EQ(run(shell("if read x; then echo got; else echo eof; fi")).output, "eof\n");
  // stderr is discarded unless merged.
  EXPECT_EQ(run(shell("echo out; echo err >&2")).output, "out\n");
  EXPECT_EQ(run(shell("echo out; echo err >&2", true)).output, "out\nerr\n");
}

TEST(Process, ChildStartsInItsOwnGroupWithSigpipeIgnored) {
  auto started = Process::Start(shell("cat /proc/self/status; echo; cat /proc/$$/stat"));
  ASSERT_TRUE(started.process);
  std::string out = readAll(*started.process);
  started.process->Wait();
  std::istringstream in(out);
  std::string line;
  unsigned long long ignored = 0;
  while (std::getline(in, line)) {
    if (line.starts_with("SigIgn:")) ignored = std::stoull(str::Trim(line.substr(7)), nullptr, 16);
  }
  EXPECT_TRUE(ignored & (1ULL << (SIGPIPE - 1))) << out;
  // Fields of /proc/<sh>/stat after the command name: state, ppid, pgrp.
  auto stat = str::Fields(out.substr(out.rfind(')') + 1));
  ASSERT_GE(stat.size(), 3u);
  EXPECT_EQ(std::stoi(stat[2]), started.process->pid());
  EXPECT_NE(std::stoi(stat[2]), getpgrp());
}

TEST(Process, NoDescriptorLeaksIntoTheChild) {
  int leaky = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(leaky, 0);
  RunOutput r = run(shell("ls /proc/$$/fd"));
  ::close(leaky);
  auto fds = str::Fields(r.output);
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"})) << r.output;
}

TEST(Process, ExitStatus) {
  RunOutput ok = run(shell("exit 0"));
  EXPECT_TRUE(ok.status.waited && ok.status.exited);
  EXPECT_EQ(ok.status.code, 0);
  RunOutput seven = run(shell("exit 7"));
  EXPECT_EQ(seven.status.code, 7);
  RunOutput killed = run(shell("kill -9 $$"));
  EXPECT_TRUE(killed.status.waited);
  EXPECT_FALSE(killed.status.exited);
  EXPECT_EQ(killed.status.code, -1);
}

TEST(Process, StartFailures) {
  ProcessOptions missing = shell("");
  missing.path = "/nonexistent/ridorivo";
  auto r = Process::Start(missing);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, StartError::Kind::Start);
  EXPECT_EQ(r.error->message, "No such file or directory");

  ProcessOptions dir = shell("");
  dir.path = "/tmp";
  dir.argv0 = "./ridorivo";
  r = Process::Start(dir);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message, "./ridorivo is not a regular file");
}

TEST(Process, RefusesAProgramOthersCouldHaveReplaced) {
  fs::path dir = fs::temp_directory_path() / ("orvik-process-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path tool = dir / "ridorivo";
  fs::copy_file("/bin/true", tool, fs::copy_options::overwrite_existing);
  struct Case {
    mode_t mode;
    std::string why;  // "" when it may run
  };
  const Case cases[] = {
      {0755, ""},
      {0700, ""},
      {0775, "./ridorivo can be changed by group or others"},
      {0757, "./ridorivo can be changed by group or others"},
      {0644, "./ridorivo is not executable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(tool.c_str(), c.mode), 0);
    ProcessOptions opts;
    opts.path = tool.string();
    opts.argv0 = "./ridorivo";
    auto r = Process::Start(opts);
    if (c.why.empty()) {
      ASSERT_FALSE(r.error) << r.error->message;
      EXPECT_EQ(r.process->Wait().code, 0);
    } else {
      ASSERT_TRUE(r.error);
      EXPECT_EQ(r.error->message, c.why);
    }
  }
  if (geteuid() == 0) {
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    ASSERT_EQ(::chown(tool.c_str(), 12345, 12345), 0);
    ProcessOptions opts;
    opts.path = tool.string();
    opts.argv0 = "./ridorivo";
    auto r = Process::Start(opts);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->message, "./ridorivo belongs to another user");
  }
  fs::remove_all(dir);
}

TEST(Process, KillReachesTheGroupAndInterruptWakesTheReader) {
  // The grandchild keeps the pipe open; its pid is the first line.
  auto started = Process::Start(shell("sleep 60 & echo $!; wait"));
  ASSERT_TRUE(started.process);
  auto& p = *started.process;
  char buf[64];
  auto r = p.Read(buf, sizeof buf);
  ASSERT_EQ(r.status, ReadResult::Status::Data);
  int grandchild = std::stoi(std::string(buf, r.bytes));

  std::thread reader([&] { EXPECT_EQ(p.Read(buf, sizeof buf).status, ReadResult::Status::Interrupted); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  p.Interrupt();  // the reader still blocks: the grandchild holds the pipe open
  reader.join();
  p.Kill();
  ExitStatus st = p.Wait();
  EXPECT_FALSE(st.exited);
  EXPECT_TRUE(waitGone(p.pid()));
  EXPECT_TRUE(waitGone(grandchild));
  // After the reap a kill is a no-op, and waiting again gives the same status.
  p.Kill();
  EXPECT_EQ(p.Wait().code, st.code);
}

TEST(Process, DestructorKillsAndReapsARunningChild) {
  int pid = 0;
  {
    auto started = Process::Start(shell("sleep 60"));
    ASSERT_TRUE(started.process);
    pid = started.process->pid();
  }
  EXPECT_TRUE(waitGone(pid));
  errno = 0;
  EXPECT_EQ(::kill(pid, 0), -1);  // reaped by us, not left as a zombie
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace orvik::cmdexec
