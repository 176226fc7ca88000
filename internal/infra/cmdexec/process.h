#pragma once
// The operating-system seam for running the service tool: starting a program
// without a shell, reading its output, killing it and reaping it. One
// implementation per OS (process_posix.cpp here); nothing else in the runner
// touches process APIs.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvik::cmdexec {

struct ProcessOptions {
  std::string path;               // absolute path; never searched for in PATH
  std::string argv0;              // the program name the child sees; `path` when empty
  std::vector<std::string> args;  // the arguments after the program name
  std::vector<std::string> env;   // the complete environment, "NAME=value" each
  bool mergeStderr = false;       // standard error into the output pipe, else discarded
  // Refuse a program that is not a regular executable file owned by the user or
  // root and closed to writes by group and others: anyone else could have put it there.
  bool requireSafeFile = true;
};

struct StartError {
  enum class Kind { Pipe, Start };
  Kind kind = Kind::Start;
  std::string message;  // the system's error text, or why the file is refused
};

struct ReadResult {
  enum class Status { Data, End, Interrupted, Error, Timeout };
  Status status = Status::End;
  size_t bytes = 0;   // with Data
  std::string error;  // with Error
};

struct ExitStatus {
  bool waited = false;  // false when waiting itself failed
  bool exited = false;  // ended by exit(), so `code` is its status
  int code = -1;        // exit status, or -1 when killed by a signal or unknown
  std::string error;    // why waiting failed
};

// The current environment less the entries the tool must not inherit (the
// desktop session's keyring, runtime directory and bus address).
std::vector<std::string> RidorivoCleanEnv();

class Process {
 public:
  struct Started {
    std::shared_ptr<Process> process;
    std::optional<StartError> error;
  };
  // Starts the program in the current directory, in a process group of its own,
  // with standard input from /dev/null and SIGPIPE ignored (a reader that went
  // away must not kill the tool halfway through its work).
  static Started Start(const ProcessOptions& opts);

  ~Process();  // kills the group if the child was never reaped, then reaps it
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Blocks until output is available, the output ends, Interrupt() is called,
  // reading fails or `timeoutMs` passes (never, when negative). Once the child
  // has exited, the output ends when the pipe is drained, even if a process it
  // left behind still holds the pipe open. Called from one thread at a time.
  ReadResult Read(char* buf, size_t cap, int timeoutMs = -1);
  // Makes the current and every later Read return Interrupted. Safe from any thread.
  void Interrupt();
  // Closes the reading end: a child still writing gets EPIPE (it ignores SIGPIPE)
  // instead of blocking on a full pipe. Call from the reading thread; Read then ends.
  void StopReading();
  // SIGKILL to the child's whole process group. Does nothing once the child was
  // reaped, so a recycled process id is never hit. Safe from any thread.
  void Kill();
  // Waits for the child to end and reaps it; later calls return the same status.
  ExitStatus Wait();

  int pid() const { return pid_; }

 private:
  Process(int pid, int outFd, int wakeRead, int wakeWrite, int exitFd)
      : pid_(pid), outFd_(outFd), wakeRead_(wakeRead), wakeWrite_(wakeWrite), exitFd_(exitFd) {}

  const int pid_;
  int outFd_;
  const int wakeRead_;
  const int wakeWrite_;
  int exitFd_;  // readable once the child has exited (a pidfd); -1 where unavailable
  bool draining_ = false;  // the child has exited: read what is left, then end
  std::atomic<bool> interrupted_{false};

  std::mutex reapMu_;  // guards reaped_ against a kill racing the reap
  bool reaped_ = false;
  std::mutex waitMu_;  // serialises Wait()
  std::optional<ExitStatus> status_;
};

}  // namespace orvik::cmdexec
