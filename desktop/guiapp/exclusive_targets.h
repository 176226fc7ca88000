#pragma once
// Which systems the runs in progress work on, shared by every instance of the
// application of one user (the window and a browser host side by side), so that a
// decommission cannot start on systems that an erase is still working on.
//
// Each active run holds one claim file in the folder, locked with flock for as
// long as the run lasts and listing the run's operation and systems. A claim file
// that nobody holds a lock on belongs to a run whose process died: it is removed
// by the next check. A folder lock serialises the checks and the claims, so two
// instances cannot both find a system free and both take it.

#include <memory>
#include <string>
#include <vector>

#include "internal/infra/base/result.h"

namespace orvik::guiapp {

// The system a local update works on.
inline constexpr const char* kThisMachine = "this machine";

struct ActiveRunClaim {
  std::string operation;  // as the user reads it: "secure erase"
  std::vector<std::string> targets;
  long pid = 0;
};

class ExclusiveTargets {
 public:
  // `dir` is created (0700) on first use.
  explicit ExclusiveTargets(std::string dir);

  // $XDG_RUNTIME_DIR/orvik-service-gui/runs when that is an absolute path, else
  // the state folder's runs/ ($XDG_STATE_HOME or ~/.local/state).
  static Result<std::string> DefaultDir();

  // Released (its file removed and unlocked) when destroyed, or by the system
  // when the process ends.
  class Claim {
   public:
    Claim(std::string dir, std::string path, int fd);
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

   private:
    std::string dir_;
    std::string path_;
    int fd_ = -1;
  };

  // Takes `targets` for `operation`. Fails, without taking anything, with a
  // message naming the running operation and the shared systems when a run in
  // progress (of this or another process) works on any of them.
  Result<std::unique_ptr<Claim>> Acquire(const std::string& operation, const std::vector<std::string>& targets);

  // The message Acquire would fail with now, or empty when the systems are free.
  Result<std::string> Conflict(const std::vector<std::string>& targets);

  // The claims of the runs in progress; stale claims are removed on the way.
  Result<std::vector<ActiveRunClaim>> Active();

 private:
  const std::string dir_;
};

// The systems of a run: the given addresses and the first column of each list
// file (system or blade list). A list that cannot be read adds nothing: the run
// fails on it before it touches a system.
std::vector<std::string> RunSystems(std::vector<std::string> addresses, const std::vector<std::string>& listFiles);

// Systems compare without surrounding blanks and without regard to case (host
// names); blanks are dropped, repeats kept once, in order.
std::vector<std::string> NormalizeTargets(const std::vector<std::string>& targets);

// "A secure erase is running on 10.0.0.5 and 10.0.0.6. Wait for it to end ..."
std::string TargetConflictMessage(const ActiveRunClaim& running, const std::vector<std::string>& shared);

}  // namespace orvik::guiapp
