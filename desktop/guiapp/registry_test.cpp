#include "desktop/guiapp/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace orvik::guiapp {
namespace {

constexpr const char* kNotFound = "operation not found or already completed";
constexpr const char* kNotCancellable = "operation cannot be cancelled";

std::string cancelError(OperationRegistry& reg, uint64_t id) {
  auto err = reg.Cancel(id);
  return err ? err->message : "";
}

TEST(OperationRegistry, CancellableOperationsGetTheirOwnContext) {
  OperationRegistry reg;
  auto parent = Context::Background();
  auto a = reg.Begin(parent, "local-update:preview", true).value();
  auto b = reg.Begin(parent, "remote-update:preview", true).value();
  EXPECT_EQ(a.id, 1u);
  EXPECT_EQ(b.id, 2u);
  EXPECT_NE(a.ctx, parent);
  EXPECT_EQ(cancelError(reg, a.id), "");
  EXPECT_TRUE(a.ctx->Done());
  EXPECT_FALSE(b.ctx->Done());
  reg.Finish(a.id);
  EXPECT_EQ(cancelError(reg, a.id), kNotFound);
  EXPECT_EQ(cancelError(reg, 0), kNotFound);
  EXPECT_EQ(cancelError(reg, 99), kNotFound);
  reg.Finish(99);  // unknown: nothing happens
  EXPECT_EQ(cancelError(reg, b.id), "");
}

TEST(OperationRegistry, NewerOperationDisplacesAndCancelsTheOlder) {
  OperationRegistry reg;
  auto first = reg.Begin(nullptr, "remote-update:firmware", true).value();
  auto second = reg.Begin(nullptr, "remote-update:firmware", true).value();
  EXPECT_TRUE(first.ctx->Done());
  EXPECT_FALSE(second.ctx->Done());
  EXPECT_EQ(cancelError(reg, first.id), kNotFound);
  // The displaced operation finishing late must not free the key of the newer one:
  // a third operation still displaces (and cancels) the second.
  reg.Finish(first.id);
  auto third = reg.Begin(nullptr, "remote-update:firmware", true).value();
  EXPECT_TRUE(second.ctx->Done());
  EXPECT_FALSE(third.ctx->Done());
  EXPECT_EQ(third.id, 3u);
}

TEST(OperationRegistry, ATrackedRunIsNeverCancelledNorDisplaced) {
  OperationRegistry reg;
  auto [parent, cancelParent] = Context::WithCancel(nullptr);
  auto run = reg.Begin(parent, "local-update:run", false).value();
  EXPECT_EQ(run.ctx, parent);
  EXPECT_TRUE(reg.AnyTrackedRunning());
  EXPECT_EQ(cancelError(reg, run.id), kNotCancellable);
  EXPECT_FALSE(parent->Done());

  // A second run with the key is refused and takes no identifier.
  auto refused = reg.Begin(parent, "local-update:run", false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, OperationRegistry::kRunInProgress);
  // Even a cancellable operation that takes the key over leaves the run
  // registered, so a further run is still refused and the close guard still sees it.
  auto squatter = reg.Begin(parent, "local-update:run", true).value();
  EXPECT_EQ(squatter.id, 2u);
  EXPECT_FALSE(parent->Done());
  EXPECT_EQ(cancelError(reg, run.id), kNotCancellable);
  EXPECT_FALSE(reg.Begin(parent, "local-update:run", false).ok());
  reg.Finish(squatter.id);
  EXPECT_TRUE(reg.AnyTrackedRunning());

  auto list = reg.List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, run.id);
  EXPECT_EQ(list[0].key, "local-update:run");
  EXPECT_FALSE(list[0].cancellable);

  reg.Finish(run.id);
  EXPECT_FALSE(reg.AnyTrackedRunning());
  EXPECT_TRUE(reg.List().empty());
  auto next = reg.Begin(parent, "local-update:run", false);
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next->id, 3u);
}

TEST(OperationRegistry, WaitingEndsWhenTheLastRunFinishes) {
  OperationRegistry reg;
  reg.WaitUntilNoTrackedRunning();  // nothing runs: returns at once
  auto a = reg.Begin(nullptr, "local-update:run", false).value();
  auto b = reg.Begin(nullptr, "secure-erase:run", false).value();
  auto preview = reg.Begin(nullptr, "local-update:preview", true).value();
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    reg.WaitUntilNoTrackedRunning();
    woke = true;
  });
  reg.Finish(a.id);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(woke) << "one run is still going";
  reg.Finish(b.id);
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(reg.List().size(), 1u) << "a preview does not hold the wait";
  reg.Finish(preview.id);
}

TEST(OperationRegistry, ConcurrentUseHandsOutUniqueIds) {
  OperationRegistry reg;
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  std::vector<std::vector<uint64_t>> ids(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto b = reg.Begin(nullptr, "key" + std::to_string(i % 3), i % 2 == 0);
        if (!b.ok()) {  // another thread's run with the key is in progress
          ++refused;
          continue;
        }
        ids[t].push_back(b->id);
        reg.Cancel(b->id - 1);
        reg.Finish(b->id);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint64_t> all;
  size_t handedOut = 0;
  for (const auto& v : ids) {
    all.insert(v.begin(), v.end());
    handedOut += v.size();
  }
  EXPECT_EQ(all.size(), handedOut);
  EXPECT_EQ(handedOut + refused, static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(*all.begin(), 1u);
  EXPECT_EQ(*all.rbegin(), handedOut);
  EXPECT_FALSE(reg.AnyTrackedRunning());
  EXPECT_TRUE(reg.List().empty());
}

}  // namespace
}  // namespace orvik::guiapp
