#include "internal/infra/base/context.h"

namespace orvik {

ContextPtr Context::Background() {
  static const ContextPtr root(new Context(true));
  return root;
}

std::pair<ContextPtr, CancelFunc> Context::WithCancel(const ContextPtr& parent) {
  ContextPtr p = parent ? parent : Background();
  ContextPtr child(new Context(false));
  child->parent_ = p;
  if (!p->IsBackground()) {
    std::weak_ptr<Context> weak = child;
    child->parentCallback_ = p->OnCancel([weak] {
      if (auto c = weak.lock()) c->cancel();
    });
  }
  std::weak_ptr<Context> weak = child;
  return {child, [weak] {
            if (auto c = weak.lock()) c->cancel();
          }};
}

Context::~Context() {
  if (auto p = parent_.lock()) p->RemoveCallback(parentCallback_);
}

bool Context::Done() const {
  std::lock_guard lock(mu_);
  return done_;
}

bool Context::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [this] { return done_; });
}

uint64_t Context::OnCancel(std::function<void()> fn) {
  {
    std::lock_guard lock(mu_);
    if (!done_) {
      uint64_t id = ++nextCallback_;
      callbacks_.emplace(id, std::move(fn));
      return id;
    }
  }
  fn();
  return 0;
}

void Context::RemoveCallback(uint64_t id) {
  if (id == 0) return;
  std::lock_guard lock(mu_);
  callbacks_.erase(id);
}

void Context::cancel() {
  if (background_) return;
  std::map<uint64_t, std::function<void()>> callbacks;
  {
    std::lock_guard lock(mu_);
    if (done_) return;
    done_ = true;
    callbacks.swap(callbacks_);
  }
  cv_.notify_all();
  // Callbacks run outside the lock: they may cancel children, which lock themselves.
  for (auto& [id, fn] : callbacks) fn();
}

}  // namespace orvik
