#include "internal/infra/tokenrefresh/refresher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "internal/infra/tokenrefresh/refresh_http.h"
#include "internal/infra/tokenrefresh/token_test_env.h"

namespace orvik::tokenrefresh {
namespace {

// Records every step of the schedule as text: "refresh" or "wait N".
class Recorder {
 public:
  std::vector<std::string> events() const {
    std::lock_guard lock(mu_);
    return events_;
  }
  void add(std::string e) {
    std::lock_guard lock(mu_);
    events_.push_back(std::move(e));
  }
  size_t size() const {
    std::lock_guard lock(mu_);
    return events_.size();
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> events_;
};

TEST(RefreshWithRetries, PermanentStopsAtOnceTransientBacksOffSixTimes) {
  struct Case {
    const char* name;
    std::vector<int> codes;  // answers in order; the last repeats
    bool result;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"401 ends after one attempt", {kRefreshPermanent}, false, {"refresh"}},
      {"success at once", {kRefreshOK}, true, {"refresh"}},
      {"503 six times",
       {kRefreshTransient},
       false,
       {"refresh", "wait 1", "refresh", "wait 2", "refresh", "wait 4", "refresh", "wait 8", "refresh", "wait 16",
        "refresh", "wait 32"}},
      {"recovers on the third attempt",
       {kRefreshTransient, kRefreshTransient, kRefreshOK},
       true,
       {"refresh", "wait 1", "refresh", "wait 2", "refresh"}},
  };
  for (const auto& c : cases) {
    Recorder rec;
    size_t calls = 0;
    Schedule s;
    s.refresh = [&](const std::string& url) {
      EXPECT_EQ(url, "https://gw");
      rec.add("refresh");
      return c.codes[std::min(calls++, c.codes.size() - 1)];
    };
    s.wait = [&](const Signal&, int seconds) {
      rec.add("wait " + std::to_string(seconds));
      return false;
    };
    Signal stop;
    EXPECT_EQ(refreshWithRetries("https://gw", stop, s), c.result) << c.name;
    EXPECT_EQ(rec.events(), c.events) << c.name;
  }
}

TEST(RefreshWithRetries, StopEndsTheSeries) {
  Signal stop;
  int calls = 0;
  Schedule s;
  s.refresh = [&](const std::string&) {
    ++calls;
    return kRefreshTransient;
  };
  s.wait = [&](const Signal& st, int) { return st.Raised(); };
  stop.Raise();
  EXPECT_FALSE(refreshWithRetries("u", stop, s));
  EXPECT_EQ(calls, 0);

  Signal stopDuringWait;
  s.wait = [&](const Signal& st, int) {
    const_cast<Signal&>(st).Raise();
    return true;
  };
  EXPECT_FALSE(refreshWithRetries("u", stopDuringWait, s));
  EXPECT_EQ(calls, 1);
}

// A schedule whose waits take no time and that stops the loop after `maxEvents`.
Schedule instantSchedule(Recorder& rec, size_t maxEvents, std::function<int64_t()> expiry) {
  Schedule s;
  s.refresh = [&rec](const std::string&) {
    rec.add("refresh");
    return kRefreshOK;
  };
  s.wait = [&rec, maxEvents](const Signal& stop, int seconds) {
    if (rec.size() >= maxEvents) return stop.WaitFor(std::chrono::seconds(30));
    rec.add("wait " + std::to_string(seconds));
    return stop.Raised();
  };
  s.readToken = [expiry]() -> Result<TokenData> {
    int64_t exp = expiry();
    if (exp < 0) return MakeError("token file not found: gone");
    return TokenData{testenv::JwtExpiringAt(exp) + "\r\n", "", 900, 0};
  };
  s.now = [] { return int64_t{1000000}; };
  return s;
}

std::vector<std::string> runLoop(Schedule s, Recorder& rec, size_t events) {
  TokenRefresher r(std::move(s));
  r.Start("https://gw");
  for (int i = 0; i < 5000 && rec.size() < events; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  r.Stop();
  EXPECT_FALSE(r.IsRunning());
  auto ev = rec.events();
  ev.resize(std::min(ev.size(), events));
  return ev;
}

TEST(TokenRefresherLoop, ForcedRefreshThenMinuteChecksWhileTokenIsFar) {
  Recorder rec;
  // A token valid for an hour: only the forced refresh every round.
  auto ev = runLoop(instantSchedule(rec, 30, [] { return int64_t{1000000 + 3600}; }), rec, 26);
  std::vector<std::string> want = {"refresh", "wait 5"};
  for (int i = 0; i < 10; ++i) want.push_back("wait 60");
  want.push_back("refresh");
  want.push_back("wait 5");
  for (int i = 0; i < 10; ++i) want.push_back("wait 60");
  want.push_back("refresh");
  want.push_back("wait 5");
  EXPECT_EQ(ev, want);
}

TEST(TokenRefresherLoop, RefreshesATokenExpiringWithinThreeMinutes) {
  Recorder rec;
  auto ev = runLoop(instantSchedule(rec, 12, [] { return int64_t{1000000 + 180}; }), rec, 8);
  EXPECT_EQ(ev, (std::vector<std::string>{"refresh", "wait 5", "wait 60", "refresh", "wait 5", "wait 60", "refresh",
                                          "wait 5"}));
}

TEST(TokenRefresherLoop, UnreadableTokenSkipsTheCheck) {
  Recorder rec;
  auto ev = runLoop(instantSchedule(rec, 8, [] { return int64_t{-1}; }), rec, 5);
  EXPECT_EQ(ev, (std::vector<std::string>{"refresh", "wait 5", "wait 60", "wait 60", "wait 60"}));
}

TEST(TokenRefresher, StartIgnoresEmptyUrlAndSecondStart) {
  std::mutex mu;
  std::vector<std::string> urls;
  Schedule s;
  s.refresh = [&](const std::string& url) {
    std::lock_guard lock(mu);
    urls.push_back(url);
    return kRefreshOK;
  };
  s.wait = [](const Signal& stop, int) { return stop.WaitFor(std::chrono::seconds(30)); };
  s.readToken = [] { return Result<TokenData>(MakeError("none")); };
  s.now = [] { return int64_t{0}; };
  TokenRefresher r(s);
  r.Start("");
  EXPECT_FALSE(r.IsRunning());
  r.Start("https://first");
  r.Start("https://second");
  EXPECT_TRUE(r.IsRunning());
  for (int i = 0; i < 5000; ++i) {
    {
      std::lock_guard lock(mu);
      if (!urls.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  r.Start("https://third");
  r.Stop();
  r.Stop();  // harmless
  EXPECT_FALSE(r.IsRunning());
  std::lock_guard lock(mu);
  EXPECT_EQ(urls, std::vector<std::string>{"https://first"});
}

TEST(TokenRefresher, StopAndStartRacesLeaveAConsistentState) {
  std::atomic<int> live{0};
  std::atomic<int> refreshes{0};
  Schedule s;
  s.refresh = [&](const std::string&) {
    ++refreshes;
    return kRefreshOK;
  };
  s.wait = [](const Signal& stop, int) { return stop.WaitFor(std::chrono::milliseconds(1)); };
  s.readToken = [] { return Result<TokenData>(MakeError("none")); };
  s.now = [] { return int64_t{0}; };
  TokenRefresher r(s);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if ((i + t) % 2 == 0) {
          r.Start("https://gw");
        } else {
          r.Stop();
        }
      }
      ++live;
    });
  }
  for (auto& th : threads) th.join();
  r.Start("https://gw");
  EXPECT_TRUE(r.IsRunning());
  r.Stop();
  EXPECT_FALSE(r.IsRunning());
  // After the final Stop no loop is left refreshing.
  int before = refreshes.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(refreshes.load(), before);
  EXPECT_EQ(live.load(), 4);
}

}  // namespace
}  // namespace orvik::tokenrefresh

namespace orvik::tokenrefresh {
namespace {

// A loop that ends late (its refresh was still in flight when Stop asked it to
// leave) must not mark a loop started meanwhile as stopped: a later Stop would
// then skip it and leave it refreshing after logout.
TEST(TokenRefresher, ALateLoopExitDoesNotStopItsSuccessor) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> calls{0};
  Schedule s;
  s.refresh = [&](const std::string& url) {
    ++calls;
    if (url == "https://first") {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return release; });
    }
    return kRefreshOK;
  };
  s.wait = [](const Signal& stop, int) { return stop.WaitFor(std::chrono::seconds(30)); };
  s.readToken = [] { return Result<TokenData>(MakeError("none")); };
  s.now = [] { return int64_t{0}; };
  TokenRefresher r(s);
  r.Start("https://first");
  while (calls.load() == 0) std::this_thread::yield();

  std::thread stopper([&] { r.Stop(); });  // waits for the first loop's refresh
  while (r.IsRunning()) std::this_thread::yield();
  r.Start("https://second");
  while (calls.load() < 2) std::this_thread::yield();
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  stopper.join();  // the first loop has left now
  EXPECT_TRUE(r.IsRunning());
  r.Stop();
  EXPECT_FALSE(r.IsRunning());
  int after = calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls.load(), after);
}

}  // namespace
}  // namespace orvik::tokenrefresh
