#pragma once
// Keeps the backend token fresh while a backend session is in use: a forced
// refresh about every ten minutes, and in between a check once a minute that
// refreshes a token expiring within three minutes. Transient failures are retried
// with back-off.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "internal/infra/base/result.h"
#include "internal/infra/tokenrefresh/token_file.h"

namespace orvik::tokenrefresh {

// A one-shot signal: raised once, then stays raised.
class Signal {
 public:
  void Raise();
  bool Raised() const;
  // Waits until raised or the time passes; true when raised.
  bool WaitFor(std::chrono::milliseconds d) const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool raised_ = false;
};

// What the refresher does and how it waits, injectable so that tests can run the
// whole schedule in milliseconds.
struct Schedule {
  // Waits `seconds` of the schedule or until `stop` is raised; true when stopped.
  std::function<bool(const Signal& stop, int seconds)> wait;
  std::function<int(const std::string& gatewayURL)> refresh;  // one attempt, a refresh result code
  std::function<Result<TokenData>()> readToken;
  std::function<int64_t()> now;

  // Real seconds, doRefreshHTTP, ReadToken and the system clock.
  static Schedule Default();
};

// Up to six attempts; a permanent failure ends at once, a transient one waits 1,
// 2, 4, 8, 16 then 32 seconds. False on failure or when stopped.
bool refreshWithRetries(const std::string& gatewayURL, const Signal& stop);
bool refreshWithRetries(const std::string& gatewayURL, const Signal& stop, const Schedule& schedule);

class TokenRefresher {
 public:
  explicit TokenRefresher(Schedule schedule = Schedule::Default());
  ~TokenRefresher();
  TokenRefresher(const TokenRefresher&) = delete;
  TokenRefresher& operator=(const TokenRefresher&) = delete;

  // Starts the loop for `gatewayURL`; does nothing when running or the URL is empty.
  void Start(const std::string& gatewayURL);
  // Stops the loop and returns once it has ended (an exchange in flight finishes
  // first). Does nothing when stopped.
  void Stop();
  bool IsRunning() const;

 private:
  void loop(uint64_t generation, std::string url, std::shared_ptr<Signal> stop);

  const Schedule schedule_;
  mutable std::mutex mu_;
  bool running_ = false;
  // Each loop knows its generation, so a loop ending late never clears the
  // running flag of a loop started after it.
  uint64_t generation_ = 0;
  std::shared_ptr<Signal> stop_;
  std::thread thread_;
};

}  // namespace orvik::tokenrefresh
