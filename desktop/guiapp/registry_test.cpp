#include "desktop/guiapp/registry.h"

#include <gtest/gtest.h>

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
  auto a = reg.Begin(parent, "local-update:preview", true);
  auto b = reg.Begin(parent, "remote-update:preview", true);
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
  auto first = reg.Begin(nullptr, "remote-update:firmware", true);
  auto second = reg.Begin(nullptr, "remote-update:firmware", true);
  EXPECT_TRUE(first.ctx->Done());
  EXPECT_FALSE(second.ctx->Done());
  EXPECT_EQ(cancelError(reg, first.id), kNotFound);
  // The displaced operation finishing late must not free the key of the newer one:
  // a third operation still displaces (and cancels) the second.
  reg.Finish(first.id);
  auto third = reg.Begin(nullptr, "remote-update:firmware", true);
  EXPECT_TRUE(second.ctx->Done());
  EXPECT_FALSE(third.ctx->Done());
  EXPECT_EQ(third.id, 3u);
}

TEST(OperationRegistry, TrackedOperationsAreDisplacedButNeverCancelled) {
  OperationRegistry reg;
  auto [parent, cancelParent] = Context::WithCancel(nullptr);
  auto run = reg.Begin(parent, "local-update:run", false);
  EXPECT_EQ(run.ctx, parent);
  EXPECT_TRUE(reg.AnyTrackedRunning());
  EXPECT_EQ(cancelError(reg, run.id), kNotCancellable);
  EXPECT_FALSE(parent->Done());

  auto newer = reg.Begin(parent, "local-update:run", false);
  EXPECT_FALSE(parent->Done()) << "displacing a tracked run must not stop it";
  EXPECT_EQ(cancelError(reg, run.id), kNotFound);
  EXPECT_EQ(cancelError(reg, newer.id), kNotCancellable);
  reg.Finish(newer.id);
  EXPECT_FALSE(reg.AnyTrackedRunning());
}

TEST(OperationRegistry, ConcurrentUseHandsOutUniqueIds) {
  OperationRegistry reg;
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  std::vector<std::vector<uint64_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto b = reg.Begin(nullptr, "key" + std::to_string(i % 3), i % 2 == 0);
        ids[t].push_back(b.id);
        reg.Cancel(b.id - 1);
        reg.Finish(b.id);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint64_t> all;
  for (const auto& v : ids) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(*all.begin(), 1u);
  EXPECT_EQ(*all.rbegin(), static_cast<uint64_t>(kThreads * kEach));
  EXPECT_FALSE(reg.AnyTrackedRunning());
}

}  // namespace
}  // namespace orvik::guiapp
