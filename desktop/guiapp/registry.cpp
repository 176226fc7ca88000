#include "desktop/guiapp/registry.h"

namespace orvik::guiapp {

bool OperationRegistry::trackedActiveLocked(const std::string* key) const {
  for (const auto& [id, e] : ops_) {
    if (!e.cancellable && (!key || e.key == *key)) return true;
  }
  return false;
}

Result<OperationRegistry::Begun> OperationRegistry::Begin(const ContextPtr& parent, const std::string& key,
                                                          bool cancellable) {
  std::lock_guard lock(mu_);
  // Looked up among all entries, not only the key's current holder: a tracked run
  // stays registered until it ends, whatever registered after it.
  if (!cancellable && trackedActiveLocked(&key)) return Error{kRunInProgress};
  if (auto k = byKey_.find(key); k != byKey_.end()) {
    if (auto old = ops_.find(k->second); old != ops_.end() && old->second.cancellable) {
      if (old->second.cancel) old->second.cancel();
      ops_.erase(old);
    }
    byKey_.erase(k);
  }
  const uint64_t id = ++nextID_;
  Entry entry{key, nullptr, cancellable, std::chrono::system_clock::now()};
  ContextPtr ctx = parent ? parent : Context::Background();
  if (cancellable) {
    auto [child, cancel] = Context::WithCancel(ctx);
    ctx = child;
    entry.cancel = cancel;
  }
  ops_.emplace(id, std::move(entry));
  byKey_[key] = id;
  return Begun{id, ctx};
}

void OperationRegistry::Finish(uint64_t id) {
  {
    std::lock_guard lock(mu_);
    auto it = ops_.find(id);
    if (it == ops_.end()) return;
    // Only drop the key if it still points at us; a displaced operation no longer owns it.
    if (auto k = byKey_.find(it->second.key); k != byKey_.end() && k->second == id) byKey_.erase(k);
    ops_.erase(it);
  }
  finished_.notify_all();
}

MaybeError OperationRegistry::Cancel(uint64_t id) {
  CancelFunc cancel;
  {
    std::lock_guard lock(mu_);
    auto it = ops_.find(id);
    if (it == ops_.end()) return Error{"operation not found or already completed"};
    if (!it->second.cancellable) return Error{"operation cannot be cancelled"};
    cancel = it->second.cancel;
  }
  if (cancel) cancel();
  return std::nullopt;
}

bool OperationRegistry::AnyTrackedRunning() const {
  std::lock_guard lock(mu_);
  return trackedActiveLocked(nullptr);
}

std::vector<OperationRegistry::Active> OperationRegistry::List() const {
  std::lock_guard lock(mu_);
  std::vector<Active> out;
  out.reserve(ops_.size());
  for (const auto& [id, e] : ops_) out.push_back(Active{id, e.key, e.cancellable, e.started});
  return out;
}

void OperationRegistry::WaitUntilNoTrackedRunning() const {
  std::unique_lock lock(mu_);
  finished_.wait(lock, [this] { return !trackedActiveLocked(nullptr); });
}

}  // namespace orvik::guiapp
