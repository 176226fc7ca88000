#include "internal/infra/tokenrefresh/refresher.h"

#include "internal/infra/tokenrefresh/jwt.h"
#include "internal/infra/tokenrefresh/refresh_http.h"

namespace orvik::tokenrefresh {
namespace {

constexpr int kMaxAttempts = 6;
constexpr int kMaxBackoffSeconds = 32;
constexpr int kPauseAfterRefreshSeconds = 5;
constexpr int kCheckIntervalSeconds = 60;
constexpr int kChecksPerRound = 10;
constexpr int64_t kExpiryWindowSeconds = 180;

std::string trimLineEnds(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

}  // namespace

void Signal::Raise() {
  {
    std::lock_guard lock(mu_);
    raised_ = true;
  }
  cv_.notify_all();
}

bool Signal::Raised() const {
  std::lock_guard lock(mu_);
  return raised_;
}

bool Signal::WaitFor(std::chrono::milliseconds d) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, d, [this] { return raised_; });
}

Schedule Schedule::Default() {
  Schedule s;
  s.wait = [](const Signal& stop, int seconds) { return stop.WaitFor(std::chrono::seconds(seconds)); };
  s.refresh = [](const std::string& url) { return doRefreshHTTP(url); };
  s.readToken = [] { return ReadToken(); };
  s.now = [] { return NowUnix(); };
  return s;
}

bool refreshWithRetries(const std::string& gatewayURL, const Signal& stop) {
  static const Schedule schedule = Schedule::Default();
  return refreshWithRetries(gatewayURL, stop, schedule);
}

bool refreshWithRetries(const std::string& gatewayURL, const Signal& stop, const Schedule& schedule) {
  int backoff = 1;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    if (stop.Raised()) return false;
    int code = schedule.refresh(gatewayURL);
    if (code == kRefreshOK) return true;
    if (code != kRefreshTransient) return false;
    if (schedule.wait(stop, backoff)) return false;
    backoff = std::min(backoff * 2, kMaxBackoffSeconds);
  }
  return false;
}

TokenRefresher::TokenRefresher(Schedule schedule) : schedule_(std::move(schedule)) {}

TokenRefresher::~TokenRefresher() { Stop(); }

void TokenRefresher::Start(const std::string& gatewayURL) {
  std::lock_guard lock(mu_);
  if (running_ || gatewayURL.empty()) return;
  running_ = true;
  uint64_t generation = ++generation_;
  stop_ = std::make_shared<Signal>();
  // A thread left by a loop that was stopped but not yet joined belongs to that
  // Stop call, which took it; thread_ is free here.
  thread_ = std::thread(&TokenRefresher::loop, this, generation, gatewayURL, stop_);
}

void TokenRefresher::Stop() {
  std::shared_ptr<Signal> stop;
  std::thread thread;
  {
    std::lock_guard lock(mu_);
    if (!running_) return;
    running_ = false;
    stop = std::move(stop_);
    thread = std::move(thread_);
  }
  // Outside the lock: the loop takes it when it leaves.
  stop->Raise();
  if (thread.joinable()) thread.join();
}

bool TokenRefresher::IsRunning() const {
  std::lock_guard lock(mu_);
  return running_;
}

void TokenRefresher::loop(uint64_t generation, std::string url, std::shared_ptr<Signal> stop) {
  const Schedule& s = schedule_;
  for (bool leave = false; !leave;) {
    refreshWithRetries(url, *stop, s);
    if (s.wait(*stop, kPauseAfterRefreshSeconds)) break;
    for (int i = 0; i < kChecksPerRound; ++i) {
      if (s.wait(*stop, kCheckIntervalSeconds)) {
        leave = true;
        break;
      }
      auto token = s.readToken();
      if (!token) continue;
      std::string access = trimLineEnds(token->AccessToken);
      if (access.empty() || !IsTokenExpiringWithinAt(access, kExpiryWindowSeconds, s.now())) continue;
      refreshWithRetries(url, *stop, s);
      if (s.wait(*stop, kPauseAfterRefreshSeconds)) {
        leave = true;
        break;
      }
    }
  }
  std::lock_guard lock(mu_);
  if (generation_ == generation) running_ = false;
}

}  // namespace orvik::tokenrefresh
