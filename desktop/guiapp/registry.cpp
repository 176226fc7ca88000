#include "desktop/guiapp/registry.h"

namespace orvik::guiapp {

OperationRegistry::Begun OperationRegistry::Begin(const ContextPtr& parent, const std::string& key,
                                                  bool cancellable) {
  std::lock_guard lock(mu_);
  if (auto k = byKey_.find(key); k != byKey_.end()) {
    if (auto old = ops_.find(k->second); old != ops_.end()) {
      if (!old->second.done && old->second.cancel) old->second.cancel();
      ops_.erase(old);
    }
    byKey_.erase(k);
  }
  const uint64_t id = ++nextID_;
  Entry entry{key, nullptr, cancellable, false};
  ContextPtr ctx = parent ? parent : Context::Background();
  if (cancellable) {
    auto [child, cancel] = Context::WithCancel(ctx);
    ctx = child;
    entry.cancel = cancel;
  }
  ops_.emplace(id, std::move(entry));
  byKey_[key] = id;
  return {id, ctx};
}

void OperationRegistry::Finish(uint64_t id) {
  std::lock_guard lock(mu_);
  auto it = ops_.find(id);
  if (it == ops_.end()) return;
  it->second.done = true;
  // Only drop the key if it still points at us; a displaced operation no longer owns it.
  if (auto k = byKey_.find(it->second.key); k != byKey_.end() && k->second == id) byKey_.erase(k);
  ops_.erase(it);
}

MaybeError OperationRegistry::Cancel(uint64_t id) {
  CancelFunc cancel;
  {
    std::lock_guard lock(mu_);
    auto it = ops_.find(id);
    if (it == ops_.end() || it->second.done) {
      return Error{"operation not found or already completed"};
    }
    if (!it->second.cancellable) return Error{"operation cannot be cancelled"};
    cancel = it->second.cancel;
  }
  if (cancel) cancel();
  return std::nullopt;
}

bool OperationRegistry::AnyTrackedRunning() const {
  std::lock_guard lock(mu_);
  for (const auto& [id, e] : ops_) {
    if (!e.cancellable && !e.done) return true;
  }
  return false;
}

}  // namespace orvik::guiapp
