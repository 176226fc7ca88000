#pragma once
// Long operations get an identifier and, where allowed, a cancellable context.
// A new cancellable operation with the same key displaces the older one and
// cancels it. A tracked run (an update, erase, decommission or bundle sync) is
// never cancelled and never displaced: a second run with its key is refused while
// it is active, so that two runs cannot work on the same machine at once and the
// close guard always knows about every run.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "internal/infra/base/context.h"
#include "internal/infra/base/result.h"

namespace orvik::guiapp {

class OperationRegistry {
 public:
  struct Begun {
    uint64_t id = 0;
    ContextPtr ctx;
  };
  struct Active {
    uint64_t id = 0;
    std::string key;
    bool cancellable = false;
    std::chrono::system_clock::time_point started;
  };
  // Registers an operation. A tracked one fails with kRunInProgress while a
  // tracked operation with the same key is active.
  Result<Begun> Begin(const ContextPtr& parent, const std::string& key, bool cancellable);
  void Finish(uint64_t id);
  // Fails with "operation cannot be cancelled" or "operation not found or already completed".
  MaybeError Cancel(uint64_t id);
  // Whether a tracked (not cancellable) operation is registered and running.
  bool AnyTrackedRunning() const;
  // The operations registered and not finished, oldest first.
  std::vector<Active> List() const;
  // Blocks until no tracked operation is active.
  void WaitUntilNoTrackedRunning() const;

  static constexpr const char* kRunInProgress = "a run with this key is already in progress";

 private:
  struct Entry {
    std::string key;
    CancelFunc cancel;
    bool cancellable = false;
    std::chrono::system_clock::time_point started;
  };
  bool trackedActiveLocked(const std::string* key) const;

  mutable std::mutex mu_;
  mutable std::condition_variable finished_;
  uint64_t nextID_ = 0;
  std::map<uint64_t, Entry> ops_;
  std::map<std::string, uint64_t> byKey_;
};

}  // namespace orvik::guiapp
