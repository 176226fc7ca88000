#include <gtest/gtest.h>

#include "desktop/host/operation_table.h"

namespace orvik::host {
namespace {

TEST(UpdateOperations, AnswerThroughTheTable) {
  App app;
  const auto& ops = Operations();

  auto parsed = ops.Call(app, "ParseTargetOutcomes",
                         json::array({"--- TARGET: h1 ---\nStatus: FAILED\nError message: timeout\n", ""}));
  ASSERT_EQ(parsed.status, CallOutcome::Status::Ok);
  EXPECT_EQ(parsed.body, json::parse(R"({"result":[{"targetId":"h1","severity":"error","message":"timeout"}]})"));

  auto refused = ops.Call(app, "ReadLogFile", json::array({""}));
  ASSERT_EQ(refused.status, CallOutcome::Status::Ok);
  EXPECT_EQ(refused.body, json::parse(R"({"result":{"ok":false,"error":"Log path is required."}})"));

  auto redacted = ops.Call(app, "RedactCommand", json::array({"-c RemoteUpdate -p secret"}));
  ASSERT_EQ(redacted.status, CallOutcome::Status::Ok);
  EXPECT_EQ(redacted.body, json::parse(R"({"result":"-c RemoteUpdate -p ****"})"));

  EXPECT_EQ(ops.Call(app, "ReadLogFile", json::array({5})).status, CallOutcome::Status::BadRequest);
}

}  // namespace
}  // namespace orvik::host
