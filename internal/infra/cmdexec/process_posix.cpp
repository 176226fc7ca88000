#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "internal/infra/cmdexec/process.h"

extern char** environ;

namespace orvik::cmdexec {

namespace {

std::string errnoText(int err) { return std::strerror(err); }

void closeFd(int fd) {
  if (fd >= 0) ::close(fd);
}

// Why the opened program file must not be run, or "" when it may.
std::string unsafeFileReason(const std::string& shown, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return shown + " is not a regular file";
  if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return shown + " is not executable";
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return shown + " belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return shown + " can be changed by group or others";
  return "";
}

// Everything the child needs is prepared before vfork(): after it, the child
// may only make async-signal-safe calls.
struct ChildPlan {
  std::vector<char*> argv;
  std::vector<char*> envp;
  const char* path = nullptr;
  int exeFd = -1;
  int devNull = -1;
  int outWrite = -1;
  int errWrite = -1;
  bool mergeStderr = false;
};

// Runs in the vfork()ed child, on the parent's memory until exec: only
// async-signal-safe calls, and nothing written that the parent reads. Signals
// arrive blocked, so no handler of the parent can run here before the
// dispositions are reset.
[[noreturn]] void runChild(const ChildPlan& p) {
  ::setpgid(0, 0);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    struct sigaction sa {};
    sa.sa_handler = sig == SIGPIPE ? SIG_IGN : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);  // fails harmlessly for the signals libc reserves
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::dup2(p.devNull, 0) < 0 || ::dup2(p.outWrite, 1) < 0 ||
      ::dup2(p.mergeStderr ? p.outWrite : p.devNull, 2) < 0) {
    int e = errno;
    (void)!::write(p.errWrite, &e, sizeof e);
    ::_exit(127);
  }
  // Descriptors that other threads opened without close-on-exec must not leak into the tool.
#ifdef SYS_close_range
  ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
#endif
  if (p.exeFd >= 0) {
    // Runs exactly the file that was checked, not whatever the path names by now.
    ::syscall(SYS_execveat, p.exeFd, "", p.argv.data(), p.envp.data(), AT_EMPTY_PATH);
    // A script cannot be run from a close-on-exec descriptor; fall back to its path.
    if (errno == ENOENT) ::execve(p.path, p.argv.data(), p.envp.data());
  } else {
    ::execve(p.path, p.argv.data(), p.envp.data());
  }
  int e = errno;
  (void)!::write(p.errWrite, &e, sizeof e);
  ::_exit(127);
}

}  // namespace

std::vector<std::string> RidorivoCleanEnv() {
  static const char* const kDropped[] = {"GNOME_KEYRING_", "XDG_RUNTIME_DIR=", "DBUS_SESSION_BUS_ADDRESS="};
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    bool drop = false;
    for (const char* prefix : kDropped) {
      if (entry.starts_with(prefix)) drop = true;
    }
    if (!drop) env.emplace_back(entry);
  }
  return env;
}

Process::Started Process::Start(const ProcessOptions& opts) {
  auto startError = [](StartError::Kind kind, std::string msg) {
    return Started{nullptr, StartError{kind, std::move(msg)}};
  };

  ChildPlan plan;
  plan.path = opts.path.c_str();
  plan.mergeStderr = opts.mergeStderr;
  if (opts.requireSafeFile) {
    plan.exeFd = ::open(opts.path.c_str(), O_PATH | O_CLOEXEC);
    if (plan.exeFd < 0) return startError(StartError::Kind::Start, errnoText(errno));
    struct stat st {};
    if (::fstat(plan.exeFd, &st) != 0) {
      int e = errno;
      closeFd(plan.exeFd);
      return startError(StartError::Kind::Start, errnoText(e));
    }
    const std::string& shown = opts.argv0.empty() ? opts.path : opts.argv0;
    if (auto why = unsafeFileReason(shown, st); !why.empty()) {
      closeFd(plan.exeFd);
      return startError(StartError::Kind::Start, why);
    }
  }

  int out[2] = {-1, -1};
  int wake[2] = {-1, -1};
  int err[2] = {-1, -1};
  auto closeAll = [&] {
    for (int fd : {out[0], out[1], wake[0], wake[1], err[0], err[1], plan.exeFd, plan.devNull}) closeFd(fd);
  };
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    int e = errno;
    closeAll();
    return startError(StartError::Kind::Pipe, errnoText(e));
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    int e = errno;
    closeAll();
    return startError(StartError::Kind::Start, errnoText(e));
  }
  plan.devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (plan.devNull < 0) {
    int e = errno;
    closeAll();
    return startError(StartError::Kind::Start, errnoText(e));
  }
  plan.outWrite = out[1];
  plan.errWrite = err[1];

  std::string argv0 = opts.argv0.empty() ? opts.path : opts.argv0;
  plan.argv.push_back(argv0.data());
  std::vector<std::string> args = opts.args;  // execve wants mutable strings
  for (auto& a : args) plan.argv.push_back(a.data());
  plan.argv.push_back(nullptr);
  std::vector<std::string> env = opts.env;
  for (auto& e : env) plan.envp.push_back(e.data());
  plan.envp.push_back(nullptr);

  // vfork: the parent waits until the child has exec'd, and no copy of the
  // parent's address space is made (the application can be large).
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t pid = ::vfork();
  if (pid == 0) runChild(plan);
  const int forkErr = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) {
    closeAll();
    return startError(StartError::Kind::Start, errnoText(forkErr));
  }

  closeFd(out[1]);
  closeFd(err[1]);
  closeFd(plan.devNull);
  closeFd(plan.exeFd);
  // The error pipe closes on a successful exec; otherwise it carries errno.
  int childErr = 0;
  ssize_t n;
  do {
    n = ::read(err[0], &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  closeFd(err[0]);
  if (n == static_cast<ssize_t>(sizeof childErr)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    closeFd(out[0]);
    closeFd(wake[0]);
    closeFd(wake[1]);
    return startError(StartError::Kind::Start, errnoText(childErr));
  }
  // Without pidfds (kernels before 5.3) the output simply ends when the pipe closes.
  int exitFd = -1;
#ifdef SYS_pidfd_open
  exitFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
  return Started{std::shared_ptr<Process>(new Process(pid, out[0], wake[0], wake[1], exitFd)), std::nullopt};
}

Process::~Process() {
  Kill();
  Wait();
  closeFd(outFd_);
  closeFd(wakeRead_);
  closeFd(wakeWrite_);
  closeFd(exitFd_);
}

ReadResult Process::Read(char* buf, size_t cap, int timeoutMs) {
  if (outFd_ < 0) return {ReadResult::Status::End, 0, ""};
  for (;;) {
    if (interrupted_.load()) return {ReadResult::Status::Interrupted, 0, ""};
    if (!draining_) {
      struct pollfd fds[3] = {{outFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}, {exitFd_, POLLIN, 0}};
      int r = ::poll(fds, 3, timeoutMs);
      if (r < 0) {
        if (errno == EINTR) continue;  // a signal: wait again (the timeout restarts, which only delays a notice)
        return {ReadResult::Status::Error, 0, errnoText(errno)};
      }
      if (r == 0) return {ReadResult::Status::Timeout, 0, ""};
      if (fds[1].revents != 0 || interrupted_.load()) return {ReadResult::Status::Interrupted, 0, ""};
      if (fds[2].revents != 0) {
        // Everything the child wrote is in the pipe by now; what a process it left
        // behind writes later is not waited for.
        draining_ = true;
        ::fcntl(outFd_, F_SETFL, ::fcntl(outFd_, F_GETFL) | O_NONBLOCK);
      } else if (fds[0].revents == 0) {
        continue;
      }
    }
    ssize_t n = ::read(outFd_, buf, cap);
    if (n > 0) return {ReadResult::Status::Data, static_cast<size_t>(n), ""};
    if (n == 0) return {ReadResult::Status::End, 0, ""};
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (draining_) return {ReadResult::Status::End, 0, ""};
      continue;
    }
    return {ReadResult::Status::Error, 0, errnoText(errno)};
  }
}

void Process::Interrupt() {
  interrupted_.store(true);
  char one = 1;
  (void)!::write(wakeWrite_, &one, 1);  // a full pipe already wakes the reader
}

void Process::StopReading() {
  closeFd(outFd_);
  outFd_ = -1;
}

void Process::Kill() {
  std::lock_guard lock(reapMu_);
  if (reaped_) return;
  // The group id is the child's pid; it cannot be reused while the unreaped child holds it.
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
}

ExitStatus Process::Wait() {
  std::lock_guard waitLock(waitMu_);
  if (status_) return *status_;
  ExitStatus st;
  // Wait without reaping first, so that Kill() can still address the group
  // safely until the moment the pid is released.
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  } while (r < 0 && errno == EINTR);
  int waitErr = r < 0 ? errno : 0;
  {
    std::lock_guard lock(reapMu_);
    int status = 0;
    pid_t got;
    do {
      got = ::waitpid(pid_, &status, 0);
    } while (got < 0 && errno == EINTR);
    reaped_ = true;  // reaped now, or by someone else (ECHILD): either way never kill again
    if (got == pid_) {
      st.waited = true;
      if (WIFEXITED(status)) {
        st.exited = true;
        st.code = WEXITSTATUS(status);
      }
    } else {
      st.error = errnoText(waitErr != 0 ? waitErr : errno);
    }
  }
  status_ = st;
  return st;
}

}  // namespace orvik::cmdexec
