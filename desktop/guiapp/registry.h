#pragma once
// Long operations get an identifier and, where allowed, a cancellable context.
// A new operation with the same key displaces the older one and cancels it.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "internal/infra/base/context.h"
#include "internal/infra/base/result.h"

namespace orvik::guiapp {

class OperationRegistry {
 public:
  struct Begun {
    uint64_t id = 0;
    ContextPtr ctx;
  };
  Begun Begin(const ContextPtr& parent, const std::string& key, bool cancellable);
  void Finish(uint64_t id);
  // Fails with "operation cannot be cancelled" or "operation not found or already completed".
  MaybeError Cancel(uint64_t id);
  // Whether a tracked (not cancellable) operation is registered and running.
  bool AnyTrackedRunning() const;

 private:
  struct Entry {
    std::string key;
    CancelFunc cancel;
    bool cancellable = false;
    bool done = false;
  };
  mutable std::mutex mu_;
  uint64_t nextID_ = 0;
  std::map<uint64_t, Entry> ops_;
  std::map<std::string, uint64_t> byKey_;
};

}  // namespace orvik::guiapp
