#include "desktop/host/web/web_host.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orvik::host {
namespace {

const PageAsset kPage[] = {
    {"index.html", "text/html; charset=utf-8", "<!doctype html><p>page</p>"},
    {"app.js", "text/javascript; charset=utf-8", "void 0;"},
};

constexpr const char* kToken = "secret-token_1-padded-to-32-chars";

class WebHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WebHostOptions o;
    o.token = kToken;
    o.page = kPage;
    web = std::make_shared<WebHost>(app, Operations(), o);
    auto port = web->Bind();
    ASSERT_TRUE(port.ok()) << port.error().message;
    app.Startup(web);
    web->Serve();
    client = std::make_unique<httplib::Client>("127.0.0.1", *port);
    client->set_read_timeout(std::chrono::seconds(10));
    own = "127.0.0.1:" + std::to_string(*port);
  }
  void TearDown() override {
    app.Shutdown();
    web->Stop();
  }

  httplib::Result Call(const std::string& body, const std::string& token = kToken,
                       httplib::Headers extra = {}) {
    if (!token.empty()) extra.emplace("X-Bridge-Token", token);
    return client->Post("/bridge/call", extra, body, "application/json");
  }

  App app;
  std::shared_ptr<WebHost> web;
  std::unique_ptr<httplib::Client> client;
  std::string own;
};

TEST_F(WebHostTest, PrintsAUrlWithTheToken) {
  EXPECT_EQ(web->Url(), "http://" + own + "/?token=" + std::string(kToken));
}

TEST_F(WebHostTest, ServesThePageAndNothingElse) {
  auto index = client->Get("/?token=whatever");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->body, "<!doctype html><p>page</p>");
  EXPECT_NE(index->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  EXPECT_EQ(client->Get("/app.js")->status, 200);
  for (const char* path : {"/etc/passwd", "/../app.js", "/bridge", "/index.html/x", "/%2e%2e/app.js"}) {
    auto r = client->Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
  }
  EXPECT_EQ(client->Get("/bridge/call")->status, 404);
  EXPECT_EQ(client->Post("/somewhere", "{}", "application/json")->status, 404);
}

TEST_F(WebHostTest, BridgeCallsNeedTheToken) {
  const std::string body = R"({"op":"CheckPrerequisites","args":[]})";
  for (const char* token : {"", "secret-token_1-padded-to-32-char", "secret-token_2-padded-to-32-chars", "secret-token_1-padded-to-32-charsx", "SECRET-TOKEN_1-PADDED-TO-32-CHARS"}) {
    auto r = Call(body, token);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403) << token;
    EXPECT_EQ(r->body.find("result"), std::string::npos);
  }
  auto ok = Call(body);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  auto answer = json::parse(ok->body);
  EXPECT_TRUE(answer["result"].contains("ok"));
}

TEST_F(WebHostTest, AnswersBadRequestsWithStatusAndText) {
  struct Case {
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"not json", 400},
      {R"({"args":[]})", 400},
      {R"({"op":"ListDirectory","args":"x"})", 400},
      {R"({"op":"ListDirectory","args":[42]})", 400},
      {R"({"op":"NoSuchOperation","args":[]})", 404},
      {R"({"op":"ListDirectory","args":["/"]})", 200},
  };
  for (const auto& c : cases) {
    auto r = Call(c.body);
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, c.status) << c.body;
    auto parsed = json::parse(r->body);
    EXPECT_EQ(parsed.contains("error"), c.status != 200) << c.body;
  }
}

TEST_F(WebHostTest, RefusesForeignHostAndOrigin) {
  const std::string body = R"({"op":"CheckPrerequisites","args":[]})";
  const std::string port = own.substr(own.find(':'));
  struct Case {
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {{{"Host", "rebound.example" + port}}, 403},
      {{{"Host", "127.0.0.1:1"}}, 403},
      {{{"Origin", "http://rebound.example" + port}}, 403},
      {{{"Origin", "null"}}, 403},
      {{{"Origin", "https://127.0.0.1" + port}}, 403},
      {{{"Origin", "http://127.0.0.1" + port}}, 200},
      {{{"Host", "localhost" + port}, {"Origin", "http://localhost" + port}}, 200},
  };
  for (const auto& c : cases) {
    auto r = Call(body, kToken, c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.headers.begin()->second;
  }
  // The page itself is refused to a rebinding host as well.
  auto page = client->Get("/", {{"Host", "rebound.example" + port}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);
}

TEST_F(WebHostTest, NativeDialogsAnswerAnError) {
  auto r = Call(R"({"op":"PickOpenFile","args":["xml"]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  auto result = json::parse(r->body)["result"];
  EXPECT_EQ(result["ok"], false);
  EXPECT_NE(result["error"].get<std::string>().find("not available"), std::string::npos);
}

TEST_F(WebHostTest, FatalStartupGoesToStandardErrorAndServingGoesOn) {
  auto [title, message, pending] = app.StartupFatal();
  if (!pending) GTEST_SKIP() << "the tool was found next to the test";
  testing::internal::CaptureStderr();
  app.DomReady();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(title), std::string::npos) << err;
  EXPECT_NE(err.find(message), std::string::npos) << err;
  auto r = Call(R"({"op":"CheckPrerequisites","args":[]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(json::parse(r->body)["result"]["ok"], false);
}

TEST_F(WebHostTest, EventStreamNeedsTheToken) {
  auto r = client->Get("/bridge/events?token=wrong");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_EQ(client->Get("/bridge/events")->status, 403);
}

TEST_F(WebHostTest, EventStreamDeliversEventsInOrder) {
  std::string received;
  std::mutex mu;
  std::atomic<bool> enough{false};
  int status = 0;
  std::thread reader([&] {
    httplib::Client c("127.0.0.1", web->Port());
    c.set_read_timeout(std::chrono::seconds(10));
    auto r = c.Get(
        "/bridge/events?token=" + std::string(kToken),
        [&](const httplib::Response& res) {
          status = res.status;
          return true;
        },
        [&](const char* data, size_t n) {
          std::lock_guard lock(mu);
          received.append(data, n);
          return !enough.load();
        });
    (void)r;
  });
  // Wait until the stream is subscribed, then publish.
  auto connected = [&] {
    std::lock_guard lock(mu);
    return received.find(": connected") != std::string::npos;
  };
  for (int i = 0; i < 500 && !connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  web->Publish("operation:started", json::array({3, "local-update:preview"}));
  web->Publish("local-update:preview-output", json::array({"one\n"}));
  web->Publish("local-update:preview-output", json::array({"one\ntwo\n"}));
  // Raw over several data lines: an empty line and leading spaces survive; a
  // carriage return goes as JSON.
  web->Publish("local-update:preview-output", json::array({"one\ntwo\n\n  three\n"}));
  web->Publish("local-update:preview-output", json::array({"one\ntwo\n\n  three\n10%\r20%\n"}));

  std::vector<json> messages;
  for (int i = 0; i < 500 && messages.size() < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard lock(mu);
    messages.clear();
    size_t pos = 0;
    while ((pos = received.find("data: ", pos)) != std::string::npos) {
      size_t end = received.find("\n\n", pos);
      if (end == std::string::npos) break;
      // A message's lines are "data: " lines; joined, they are the hub's message.
      std::string message;
      for (size_t line = pos; line < end;) {
        size_t lineEnd = std::min(received.find('\n', line), end);
        if (!message.empty() || line != pos) message += '\n';
        message += received.substr(line + 6, lineEnd - line - 6);
        line = lineEnd + 1;
      }
      messages.push_back(DecodeEventMessage(message).value());
      pos = end;
    }
  }
  enough = true;
  web->Publish("operation:started", json::array({4, "x"}));  // wakes the reader so it can stop
  reader.join();

  EXPECT_EQ(status, 200);
  ASSERT_EQ(messages.size(), 5u) << received;
  EXPECT_EQ(messages[0]["name"], "operation:started");
  EXPECT_EQ(messages[0]["args"], json::array({3, "local-update:preview"}));
  EXPECT_EQ(messages[1]["args"], json::array({"one\n"}));
  EXPECT_EQ(messages[2]["base"], messages[1]["seq"]);
  EXPECT_EQ(messages[2]["append"], "two\n");
  EXPECT_EQ(messages[3]["append"], "\n  three\n");
  EXPECT_EQ(messages[4]["append"], "10%\r20%\n");
  EXPECT_EQ(messages[4]["base"], messages[3]["seq"]);
  EXPECT_NE(received.find("data: {\"seq\":" + messages[3]["seq"].dump()), std::string::npos) << received;
  EXPECT_NE(received.find("\"append\":\"10%\\r20%\\n\"}"), std::string::npos) << received;
}

TEST(WebHostToken, RandomTokensAreLongAndDistinct) {
  auto a = RandomToken();
  auto b = RandomToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsValidToken(a));
  for (const char* bad : {"", "has space", "a&b", "x/y", "t?k", "ä"}) EXPECT_FALSE(IsValidToken(bad)) << bad;
}

TEST(WebHostToken, AGivenTokenNeedsAtLeast128Bits) {
  const std::string url32(32, 'a');
  struct Case {
    std::string token;
    bool valid;
  };
  for (const auto& c : std::vector<Case>{{"x", false},
                                         {url32.substr(1), false},
                                         {url32, true},
                                         {"0123456789-_.~ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
                                         {url32.substr(1) + "/", false},
                                         {std::string(256, 'k'), true},
                                         {std::string(257, 'k'), false}}) {
    EXPECT_EQ(IsValidToken(c.token), c.valid) << c.token;
  }
  // The host itself refuses to serve with a guessable token.
  App app;
  WebHostOptions o;
  o.token = "short";
  o.page = kPage;
  WebHost web(app, Operations(), o);
  auto port = web.Bind();
  ASSERT_FALSE(port.ok());
  EXPECT_NE(port.error().message.find("32"), std::string::npos) << port.error().message;
}

}  // namespace
}  // namespace orvik::host
