#include <gtest/gtest.h>

#include <thread>

#include "internal/infra/base/context.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"

namespace orvik {
namespace {

TEST(Context, BackgroundIsNeverDone) {
  auto bg = Context::Background();
  EXPECT_FALSE(bg->Done());
  EXPECT_FALSE(bg->WaitFor(std::chrono::milliseconds(1)));
}

TEST(Context, CancellingParentCancelsChildrenButNotSiblingsOfParent) {
  auto [parent, cancelParent] = Context::WithCancel(Context::Background());
  auto [child, cancelChild] = Context::WithCancel(parent);
  auto [other, cancelOther] = Context::WithCancel(Context::Background());
  int fired = 0;
  child->OnCancel([&] { ++fired; });
  cancelParent();
  EXPECT_TRUE(parent->Done());
  EXPECT_TRUE(child->Done());
  EXPECT_FALSE(other->Done());
  cancelChild();  // a second cancel is harmless
  EXPECT_EQ(fired, 1);
}

TEST(Context, WaitForWakesOnCancelFromAnotherThread) {
  auto [ctx, cancel] = Context::WithCancel(nullptr);
  std::thread t([c = cancel] { c(); });
  EXPECT_TRUE(ctx->WaitFor(std::chrono::seconds(10)));
  t.join();
  int late = 0;
  ctx->OnCancel([&] { ++late; });  // registered after cancellation runs at once
  EXPECT_EQ(late, 1);
}

TEST(Context, ChildOutlivingItsCancelFunctionIsSafe) {
  ContextPtr child;
  {
    auto [parent, cancel] = Context::WithCancel(nullptr);
    child = Context::WithCancel(parent).first;
    cancel();
  }
  EXPECT_TRUE(child->Done());
}

TEST(Strings, TrimSplitFieldsCollapse) {
  EXPECT_EQ(str::Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(str::Split("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(str::Fields("  a \t b\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(str::CollapseSpace(" x \n\n y "), "x y");
  EXPECT_EQ(str::NormalizeNewlines("a\r\nb\rc"), "a\nb\rc");
  EXPECT_TRUE(str::EqualFold("TaSk", "task"));
  EXPECT_EQ(str::TrimChars("::-a-.", ":-."), "a");
}

TEST(JsonUtil, OmitsEmptyAndMatchesMembersIgnoringCase) {
  nlohmann::json j = nlohmann::json::object();
  jsonutil::PutIfNotEmpty(j, "s", std::string());
  jsonutil::PutIfNotEmpty(j, "b", false);
  jsonutil::PutIfNotEmpty(j, "n", 0);
  jsonutil::PutIfNotEmpty(j, "v", std::vector<int>{});
  jsonutil::PutIfNotEmpty(j, "t", std::string("x"));
  EXPECT_EQ(j.dump(), R"({"t":"x"})");

  auto file = nlohmann::json::parse(R"({"diskname":"sda","DiskName":"sdb","Serial":"1"})");
  ASSERT_NE(jsonutil::FindMemberFold(file, "DiskName"), nullptr);
  EXPECT_EQ(*jsonutil::FindMemberFold(file, "DiskName"), "sdb");
  EXPECT_EQ(*jsonutil::FindMemberFold(file, "SERIAL"), "1");
  EXPECT_EQ(jsonutil::FindMemberFold(file, "nope"), nullptr);
}

TEST(JsonUtil, DumpReplacesInvalidUtf8) {
  nlohmann::json j = std::string("ok\xff\xfe");
  EXPECT_EQ(jsonutil::Dump(j), "\"ok\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(JsonUtil, GetIfPresentIsLenient) {
  auto j = nlohmann::json::parse(R"({"a": 5, "b": "x", "c": null})");
  int a = 0, b = 7, c = 9;
  jsonutil::GetIfPresent(j, "a", a);
  jsonutil::GetIfPresent(j, "b", b);  // wrong type: unchanged
  jsonutil::GetIfPresent(j, "c", c);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(c, 9);
}

}  // namespace
}  // namespace orvik
