#include <httplib.h>

#include "internal/infra/tokenrefresh/refresh_http.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "internal/infra/tokenrefresh/token_file.h"
#include "internal/infra/tokenrefresh/token_test_env.h"
#include "tests/support/test_gateway.h"

namespace orvik::tokenrefresh {
namespace {

using orvik::testing::GatewayReply;
using orvik::testing::TestGateway;

class RefreshHttpTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(StoreToken(oldAccess_, "old-refresh", 600)); }

  RefreshHttpOptions fast() const {
    RefreshHttpOptions o;
    o.timeout = std::chrono::milliseconds(5000);
    return o;
  }

  testenv::AppDataDir env_;
  const std::string oldAccess_ = testenv::JwtExpiringAt(NowUnix() + 30);
  TestGateway gw_{std::make_unique<httplib::Server>()};
};

TEST_F(RefreshHttpTest, SendsTheStoredTokensAndStoresTheAnswer) {
  std::string fresh = testenv::JwtExpiringAt(NowUnix() + 3600);
  gw_.Script({{200, R"({"Access_Token":")" + fresh + R"(","expires_in":3600,"refresh_token":"new-refresh"})"}});
  EXPECT_EQ(doRefreshHTTP(gw_.BaseURL(), fast()), kRefreshOK);
  auto reqs = gw_.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].authorization, "Bearer " + oldAccess_);
  EXPECT_EQ(reqs[0].contentType, "application/json");
  EXPECT_EQ(reqs[0].accept, "application/json");
  EXPECT_EQ(nlohmann::json::parse(reqs[0].body), (nlohmann::json{{"refresh_token", "old-refresh"}}));
  auto t = ReadToken();
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->AccessToken, fresh);
  EXPECT_EQ(t->RefreshToken, "new-refresh");
  EXPECT_EQ(t->ExpiresIn, 3600);
}

TEST_F(RefreshHttpTest, LifetimeFallsBackToStoredThenJwtThen900) {
  // expires_in 0 and no refresh token: old refresh token and old lifetime stay.
  gw_.Script({{200, R"({"access_token":"next.token.one","expires_in":0})"}});
  ASSERT_EQ(doRefreshHTTP(gw_.BaseURL(), fast()), kRefreshOK);
  auto t = ReadToken();
  EXPECT_EQ(t->AccessToken, "next.token.one");
  EXPECT_EQ(t->RefreshToken, "old-refresh");
  EXPECT_EQ(t->ExpiresIn, 600);

  ASSERT_FALSE(StoreToken("a.b.c", "", 0));
  std::string jwt = testenv::JwtExpiringAt(NowUnix() + 1000);
  gw_.Script({{200, R"({"access_token":")" + jwt + R"("})"}});
  ASSERT_EQ(doRefreshHTTP(gw_.BaseURL(), fast()), kRefreshOK);
  EXPECT_NEAR(double(ReadToken()->ExpiresIn), 1000, 3);
  EXPECT_EQ(nlohmann::json::parse(gw_.Requests().back().body), nlohmann::json::object());

  ASSERT_FALSE(StoreToken("a.b.c", "", -5));
  gw_.Script({{200, R"({"access_token":"opaque"})"}});
  ASSERT_EQ(doRefreshHTTP(gw_.BaseURL(), fast()), kRefreshOK);
  EXPECT_EQ(ReadToken()->ExpiresIn, 900);
}

TEST_F(RefreshHttpTest, StatusesAndAnswersMapToResultCodes) {
  struct Case {
    const char* name;
    GatewayReply reply;
    int code;
  };
  const Case cases[] = {
      {"unauthorized", {401, "{}"}, kRefreshPermanent},
      {"forbidden", {403, ""}, kRefreshPermanent},
      {"unavailable", {503, ""}, kRefreshTransient},
      {"server error", {500, "oops"}, kRefreshTransient},
      {"not found", {404, ""}, kRefreshPermanent},
      {"created is not 200", {201, R"({"access_token":"x.y.z"})"}, kRefreshPermanent},
      {"not JSON", {200, "<html>"}, kRefreshPermanent},
      {"empty access token", {200, R"({"access_token":""})"}, kRefreshPermanent},
      {"wrong member type", {200, R"({"access_token":"x.y.z","expires_in":"60"})"}, kRefreshPermanent},
      {"newline in token", {200, R"({"access_token":"x.y\nz"})"}, kRefreshPermanent},
      {"header injection in refresh token", {200, R"({"access_token":"x.y.z","refresh_token":"a\r\nX: 1"})"},
       kRefreshPermanent},
      {"oversized answer", {200, R"({"access_token":")" + std::string(70000, 'a') + R"("})"}, kRefreshPermanent},
      {"redirect is not followed", {307, "", "/elsewhere"}, kRefreshPermanent},
  };
  for (const auto& c : cases) {
    gw_.Script({c.reply});
    EXPECT_EQ(doRefreshHTTP(gw_.BaseURL(), fast()), c.code) << c.name;
    EXPECT_EQ(ReadToken()->AccessToken, oldAccess_) << c.name << ": the stored token must not change";
  }
  EXPECT_EQ(gw_.ElsewhereHits(), 0);
}

TEST_F(RefreshHttpTest, NothingToSendOrNowhereToSendIt) {
  EXPECT_EQ(doRefreshHTTP("ftp://127.0.0.1:1", fast()), kRefreshTransient);
  EXPECT_EQ(doRefreshHTTP("not a url", fast()), kRefreshTransient);
  // Nobody listens on a port the gateway just gave up.
  int port;
  {
    TestGateway closed{std::make_unique<httplib::Server>()};
    port = closed.Port();
  }
  EXPECT_EQ(doRefreshHTTP("http://127.0.0.1:" + std::to_string(port), fast()), kRefreshTransient);

  std::filesystem::remove(env_.tokenFile());
  EXPECT_EQ(doRefreshHTTP(gw_.BaseURL(), fast()), kRefreshPermanent);
  EXPECT_TRUE(gw_.Requests().empty());
}

TEST_F(RefreshHttpTest, ATokenWrittenDuringTheExchangeWins) {
  gw_.Script({{200, R"({"access_token":"refreshed.but.late","expires_in":60})"}});
  gw_.BeforeReply([] { ASSERT_FALSE(StoreToken("fresh.login.token", "r", 900)); });
  EXPECT_EQ(doRefreshHTTP(gw_.BaseURL(), fast()), kRefreshOK);
  EXPECT_EQ(ReadToken()->AccessToken, "fresh.login.token");
}

TEST(RefreshHttpTls, VerifiesCertificateChainAndHostName) {
  testenv::AppDataDir env;
  ASSERT_FALSE(StoreToken("a.b.c", "r", 600));
  const std::string fixtures = ORVIK_FIXTURES;
  const std::string ca = fixtures + "/test_ca.pem";
  auto tlsServer = [&](const std::string& name) {
    return std::make_unique<httplib::SSLServer>((fixtures + "/" + name + ".pem").c_str(),
                                                (fixtures + "/" + name + ".key").c_str());
  };
  TestGateway good(tlsServer("loopback_server"), "https");
  good.Script({{200, R"({"access_token":"tls.token.ok","expires_in":60})"}});
  RefreshHttpOptions trusted;
  trusted.timeout = std::chrono::milliseconds(5000);
  trusted.caFile = ca;
  RefreshHttpOptions systemStore = trusted;
  systemStore.caFile.clear();

  EXPECT_EQ(doRefreshHTTP(good.BaseURL(), systemStore), kRefreshTransient) << "unknown authority must fail";
  EXPECT_TRUE(good.Requests().empty());
  EXPECT_EQ(doRefreshHTTP(good.BaseURL("localhost"), trusted), kRefreshOK);
  EXPECT_EQ(ReadToken()->AccessToken, "tls.token.ok");

  TestGateway otherHost(tlsServer("other_host_server"), "https");
  otherHost.Script({{200, R"({"access_token":"must.not.store")"}});
  EXPECT_EQ(doRefreshHTTP(otherHost.BaseURL(), trusted), kRefreshTransient) << "host name must match";
  EXPECT_TRUE(otherHost.Requests().empty());
  EXPECT_EQ(ReadToken()->AccessToken, "tls.token.ok");
}

}  // namespace
}  // namespace orvik::tokenrefresh
