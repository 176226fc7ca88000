#pragma once
// Go-style cancellation: a background context that is never cancelled and
// cancellable children. Cancelling a parent cancels every child.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace orvik {

class Context;
using ContextPtr = std::shared_ptr<Context>;
using CancelFunc = std::function<void()>;

class Context : public std::enable_shared_from_this<Context> {
 public:
  // The root context: never cancelled.
  static ContextPtr Background();
  // A child that is cancelled when `cancel` is called or when `parent` is.
  // A null parent counts as Background().
  static std::pair<ContextPtr, CancelFunc> WithCancel(const ContextPtr& parent);

  bool Done() const;
  // True for Background() itself (it can never be cancelled).
  bool IsBackground() const { return background_; }
  // Waits until cancelled or the timeout passes; true when cancelled.
  bool WaitFor(std::chrono::milliseconds timeout) const;
  // Runs `fn` once on cancellation (at once, on this thread, if already cancelled).
  // The returned id removes the callback with RemoveCallback.
  uint64_t OnCancel(std::function<void()> fn);
  void RemoveCallback(uint64_t id);

  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

 private:
  explicit Context(bool background) : background_(background) {}
  void cancel();

  const bool background_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool done_ = false;
  uint64_t nextCallback_ = 0;
  std::map<uint64_t, std::function<void()>> callbacks_;
  std::weak_ptr<Context> parent_;
  uint64_t parentCallback_ = 0;
};

}  // namespace orvik
