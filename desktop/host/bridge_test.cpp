#include "desktop/host/bridge.h"
#include "internal/infra/base/json_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orvik::host {
namespace {

TEST(ParseCall, AcceptsAndRefusesBodies) {
  struct Case {
    const char* body;
    bool ok;
    const char* op;
    size_t args;
  };
  const Case cases[] = {
      {R"({"op":"CheckPrerequisites","args":[]})", true, "CheckPrerequisites", 0},
      {R"({"op":"ListDirectory","args":["/tmp",1]})", true, "ListDirectory", 2},
      {R"({"op":"CheckPrerequisites"})", true, "CheckPrerequisites", 0},
      {R"({"op":"CheckPrerequisites","args":null})", true, "CheckPrerequisites", 0},
      {R"({"op":"X","args":{"a":1}})", false, "", 0},
      {R"({"op":"X","args":"a"})", false, "", 0},
      {R"({"args":[]})", false, "", 0},
      {R"({"op":"","args":[]})", false, "", 0},
      {R"({"op":7,"args":[]})", false, "", 0},
      {R"(["CheckPrerequisites"])", false, "", 0},
      {R"({"op":"X","args":[)", false, "", 0},
      {"", false, "", 0},
  };
  for (const auto& c : cases) {
    auto r = ParseCall(c.body);
    ASSERT_EQ(r.ok(), c.ok) << c.body;
    if (c.ok) {
      EXPECT_EQ(r->op, c.op);
      EXPECT_EQ(r->args.size(), c.args);
    } else {
      EXPECT_NE(r.error().message.find("malformed request"), std::string::npos) << c.body;
    }
  }
}

TEST(HandleCall, MapsOutcomesToStatusAndAlwaysAnswersJson) {
  OperationTable table;
  table.Add("Echo", [](App&, const json& args) -> Result<json> { return json{{"result", args}}; });
  table.Add("Bytes", [](App&, const json&) -> Result<json> {
    return json{{"result", std::string("name-\xff\xfe-end")}};
  });
  table.Add("Takes", Bind(&App::CancelOperation));
  App app;

  auto ok = HandleCall(app, table, R"({"op":"Echo","args":[1,"a"]})");
  EXPECT_EQ(ok.httpStatus, 200);
  EXPECT_EQ(json::parse(ok.body), json::parse(R"({"result":[1,"a"]})"));

  auto unknown = HandleCall(app, table, R"({"op":"Nope","args":[]})");
  EXPECT_EQ(unknown.httpStatus, 404);
  EXPECT_EQ(json::parse(unknown.body)["error"], "unknown operation: Nope");

  auto badArgs = HandleCall(app, table, R"({"op":"Takes","args":["seven"]})");
  EXPECT_EQ(badArgs.httpStatus, 400);
  EXPECT_TRUE(json::parse(badArgs.body).contains("error"));

  auto malformed = HandleCall(app, table, "{not json");
  EXPECT_EQ(malformed.httpStatus, 400);
  EXPECT_TRUE(json::parse(malformed.body).contains("error"));

  // A text that is not valid UTF-8 must still give a parseable answer.
  auto bytes = HandleCall(app, table, R"({"op":"Bytes"})");
  EXPECT_EQ(bytes.httpStatus, 200);
  auto parsed = json::parse(bytes.body);
  EXPECT_EQ(parsed["result"], "name-\xEF\xBF\xBD\xEF\xBF\xBD-end");
}

TEST(HandleCall, ServesTheRealTable) {
  App app;
  auto answer = HandleCall(app, Operations(), R"({"op":"CancelOperation","args":[0]})");
  EXPECT_EQ(answer.httpStatus, 200);
  auto body = json::parse(answer.body);
  EXPECT_EQ(body["result"]["ok"], false);
  EXPECT_EQ(body["result"]["error"], "operation not found or already completed");
}

TEST(ConstantTimeEquals, ComparesWholeSecrets) {
  EXPECT_TRUE(ConstantTimeEquals("abc123", "abc123"));
  EXPECT_TRUE(ConstantTimeEquals("", ""));
  EXPECT_FALSE(ConstantTimeEquals("abc124", "abc123"));
  EXPECT_FALSE(ConstantTimeEquals("abc12", "abc123"));
  EXPECT_FALSE(ConstantTimeEquals("abc1234", "abc123"));
  EXPECT_FALSE(ConstantTimeEquals("", "abc"));
  EXPECT_FALSE(ConstantTimeEquals(std::string("abc\0", 4), "abc"));
}

TEST(CompleteUtf8Prefix, HoldsBackOnlyAnUnfinishedCharacter) {
  struct Case {
    std::string text;
    size_t expect;
  };
  const Case cases[] = {
      {"", 0},
      {"plain", 5},
      {"euro \xE2\x82\xAC", 8},      // complete three-byte character
      {"euro \xE2\x82", 5},          // two of three bytes: wait for the third
      {"euro \xE2", 5},              // lead byte alone
      {"\xF0\x9F\x98", 0},           // four-byte character missing one byte
      {"\xF0\x9F\x98\x80", 4},       // complete four-byte character
      {"bad \xFF", 5},               // invalid byte: nothing to wait for
      {"stray \x80\x80", 8},         // continuation bytes without a lead
      {"a\xC3", 1},                  // two-byte lead
      {"a\xC3\xA9", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(CompleteUtf8Prefix(c.text), c.expect) << c.text;
}

// What the page's bridge module does with the wire messages.
struct PageModel {
  std::map<std::string, std::pair<uint64_t, std::string>> texts;
  std::vector<std::pair<std::string, json>> delivered;
  bool gap = false;
  size_t wireBytes = 0;

  void Receive(const std::string& wire) {
    wireBytes += wire.size();
    json m = DecodeEventMessage(wire).value();
    std::string name = m["name"];
    uint64_t seq = m["seq"];
    if (m.contains("append")) {
      auto it = texts.find(name);
      if (it == texts.end() || it->second.first != m["base"].get<uint64_t>()) {
        gap = true;
        return;
      }
      it->second = {seq, it->second.second + m["append"].get<std::string>()};
      delivered.emplace_back(name, json::array({it->second.second}));
      return;
    }
    json args = m["args"];
    if (args.size() == 1 && args[0].is_string()) texts[name] = {seq, args[0].get<std::string>()};
    else texts.erase(name);
    delivered.emplace_back(name, args);
  }
};

TEST(EventHub, ListenersAlwaysSeeTheWholeText) {
  EventHub hub;
  PageModel early, late;
  hub.Subscribe([&](std::string m) { early.Receive(m); });

  hub.Publish("operation:started", json::array({7, "local-update:preview"}));
  hub.Publish("local-update:preview-output", json::array({"line 1\n"}));
  hub.Publish("local-update:preview-output", json::array({"line 1\nline 2\n"}));
  hub.Subscribe([&](std::string m) { late.Receive(m); });
  hub.Publish("remote-update:run-output", json::array({"other"}));
  hub.Publish("local-update:preview-output", json::array({"line 1\nline 2\nline 3 \xE2\x82"}));
  hub.Publish("local-update:preview-output", json::array({"line 1\nline 2\nline 3 \xE2\x82\xAC\n"}));
  // A new run of the same screen starts over with a shorter text.
  hub.Publish("local-update:preview-output", json::array({"again\n"}));
  hub.Publish("local-update:preview-output", json::array({"again\nmore\n"}));

  for (const PageModel* page : {&early, &late}) {
    EXPECT_FALSE(page->gap);
    ASSERT_FALSE(page->delivered.empty());
    EXPECT_EQ(page->delivered.back().second, json::array({"again\nmore\n"}));
  }
  ASSERT_EQ(early.delivered.size(), 8u);
  EXPECT_EQ(early.delivered[0].second, json::array({7, "local-update:preview"}));
  // The split euro sign is held back until it is complete, never mangled.
  EXPECT_EQ(early.delivered[4].second, json::array({"line 1\nline 2\nline 3 "}));
  EXPECT_EQ(early.delivered[5].second, json::array({"line 1\nline 2\nline 3 \xE2\x82\xAC\n"}));
  EXPECT_EQ(late.texts["remote-update:run-output"].second, "other");
}

TEST(EventHub, OutputGoesRawAfterAHeaderUnlessTheWireCannotCarryIt) {
  // A raw piece is the text's own bytes after the header line; a piece that an
  // event stream (a carriage return) or a GLib string (a NUL) would not carry as
  // it is, or that is not valid UTF-8, goes as JSON, which has no raw line break.
  struct Case {
    std::string text;
    bool raw;
  };
  const std::vector<Case> cases = {
      {"plain line\n\n  indented \"quoted\" \\ \t\xE2\x82\xAC\n", true},
      {"progress 10%\rprogress 20%\n", false},
      {std::string("nul\0byte\n", 9), false},
      {"bad \xFF byte\n", false},
  };
  for (const auto& c : cases) {
    for (bool appended : {false, true}) {
      EventHub hub;
      std::vector<std::string> wires;
      hub.Subscribe([&](std::string m) { wires.push_back(std::move(m)); });
      if (appended) hub.PublishText("bundlesync:output", "start\n");
      hub.PublishText("bundlesync:output", (appended ? "start\n" : "") + c.text);
      const std::string& wire = wires.back();
      const size_t nl = wire.find('\n');
      EXPECT_EQ(nl != std::string::npos, c.raw) << wire;
      if (c.raw) {
        EXPECT_EQ(wire.substr(nl + 1), c.text);
      }
      json m = DecodeEventMessage(wire).value();
      const json& piece = appended ? m["append"] : m["args"][0];
      if (c.text.find('\xFF') == std::string::npos) {
        EXPECT_EQ(piece, c.text) << wire;
      } else {
        EXPECT_EQ(piece, "bad \xEF\xBF\xBD byte\n") << wire;
      }
      EXPECT_EQ(m.contains("base"), appended) << wire;
    }
  }
}

TEST(DecodeEventMessage, RefusesAHeaderThatIsNotAnObject) {
  for (const char* bad : {"", "not json", "[1,2]\ntext", "\ntext", "{\"seq\":1\n"}) {
    EXPECT_FALSE(DecodeEventMessage(bad).ok()) << bad;
  }
}

TEST(EventHub, StreamingCostIsLinearInTheOutput) {
  EventHub hub;
  PageModel page;
  hub.Subscribe([&](std::string m) { page.Receive(m); });
  std::string text;
  const std::string chunk(1024, 'x');
  for (int i = 0; i < 200; ++i) {
    text += chunk;
    hub.Publish("secure-erase:run-output", json::array({text}));
  }
  EXPECT_FALSE(page.gap);
  EXPECT_EQ(page.texts["secure-erase:run-output"].second, text);
  // Whole texts each time would carry about 20 MB; pieces carry the output once.
  EXPECT_LT(page.wireBytes, text.size() + 200 * 100);
}

TEST(EventHub, ARewrittenTextIsSentWholeEvenWhenItIsLonger) {
  // The runner replaces a prompt once its line end arrives: same start, longer
  // text, but the bytes already sent changed.
  EventHub hub;
  PageModel page;
  std::vector<std::string> wires;
  hub.Subscribe([&](std::string m) {
    wires.push_back(m);
    page.Receive(m);
  });
  const std::string before = "step 1\nPress ENTER to continue";
  const std::string after = "step 1\nPlease wait until multi-system command finished.\n";
  hub.PublishText("local-update:run-output", before);
  hub.PublishText("local-update:run-output", after);
  hub.PublishText("local-update:run-output", after + "done\n");
  ASSERT_EQ(wires.size(), 3u);
  EXPECT_TRUE(DecodeEventMessage(wires[1])->contains("args")) << wires[1];
  EXPECT_TRUE(DecodeEventMessage(wires[2])->contains("append")) << wires[2];
  EXPECT_FALSE(page.gap);
  EXPECT_EQ(page.texts["local-update:run-output"].second, after + "done\n");
}

TEST(EventHub, LongPiecesAreSplitWithoutBreakingACharacter) {
  EventHub hub(16);
  PageModel page;
  size_t longest = 0;
  hub.Subscribe([&](std::string m) {
    json msg = DecodeEventMessage(m).value();
    const json& piece = msg.contains("append") ? msg["append"] : msg["args"][0];
    longest = std::max(longest, piece.get_ref<const std::string&>().size());
    EXPECT_EQ(piece.get<std::string>().find("\xEF\xBF\xBD"), std::string::npos) << "a character was cut: " << m;
    page.Receive(m);
  });
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text += "\xE2\x82\xAC line \xF0\x9F\x98\x80 " + std::to_string(i) + "\n";
    if (i % 9 == 0) hub.PublishText("bundlesync:output", text);
  }
  hub.PublishText("bundlesync:output", text);
  EXPECT_FALSE(page.gap);
  EXPECT_LE(longest, 16u);
  EXPECT_EQ(page.texts["bundlesync:output"].second, text);
  // Every message was delivered to listeners as a prefix of the output.
  for (const auto& [name, args] : page.delivered) {
    EXPECT_EQ(text.rfind(args[0].get<std::string>(), 0), 0u);
  }
}

TEST(AppendJsonString, EscapesAndReplacesInvalidUtf8) {
  struct Case {
    std::string text;
    std::string decoded;  // what a JSON reader gets back
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text", "plain text"},
      {"quote \" backslash \\ slash /", "quote \" backslash \\ slash /"},
      {"\n\r\t\b\f", "\n\r\t\b\f"},
      {std::string("nul \0 esc \x1B[32m del \x7F", 20), std::string("nul \0 esc \x1B[32m del \x7F", 20)},
      {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"bad \xFF end", "bad " + fffd + " end"},
      {"stray \x80", "stray " + fffd},
      {"overlong \xC0\xAF", "overlong " + fffd + fffd},
      {"surrogate \xED\xA0\x80", "surrogate " + fffd + fffd + fffd},
      {"beyond \xF4\x90\x80\x80", "beyond " + fffd + fffd + fffd + fffd},
      // The longest prefix of a sequence is one replacement character.
      {"cut \xE2\x82x", "cut " + fffd + "x"},
      {"cut at end \xF0\x9F\x98", "cut at end " + fffd},
      {"cut then lead \xE2\x82\xC5\xFF", "cut then lead " + fffd + fffd + fffd},
  };
  for (const auto& c : cases) {
    std::string out = "[";
    AppendJsonString(out, c.text);
    out += "]";
    json parsed = json::parse(out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << out;
    EXPECT_EQ(parsed[0].get<std::string>(), c.decoded) << out;
    // Whole texts of other events are written by the JSON library: the same text
    // must read the same either way.
    EXPECT_EQ(json::parse(jsonutil::Dump(json(c.text))).get<std::string>(), c.decoded) << out;
  }
}

TEST(EventHub, UnsubscribedSinksAreNotCalled) {
  EventHub hub;
  int calls = 0;
  auto id = hub.Subscribe([&](std::string) { ++calls; });
  hub.Publish("a", json::array({"x"}));
  hub.Unsubscribe(id);
  hub.Publish("a", json::array({"xy"}));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(hub.SubscriberCount(), 0u);
}

TEST(EventHub, AnAnswerLeavesOutOnlyTheOutputThePageHoldsWhole) {
  EventHub hub(16);  // small pieces: a long text goes as several messages
  PageModel page;
  const uint64_t id = hub.Subscribe([&](std::string m) { page.Receive(m); });
  const std::string long_text(100, 'x');
  hub.Publish("run-output", json::array({long_text.substr(0, 40)}));
  hub.Publish("run-output", json::array({long_text}));
  hub.Publish("other", json::array({7}));
  hub.Publish("cut-output", json::array({"euro \xE2\x82"}));  // its last character is held back

  json ref;
  ASSERT_TRUE(hub.SendAfterText(id, long_text, [&](json r) { ref = std::move(r); }));
  EXPECT_EQ(ref["name"], "run-output");
  EXPECT_EQ(ref["seq"].get<uint64_t>(), page.texts["run-output"].first) << "the page's last message of that text";
  EXPECT_EQ(page.texts["run-output"].second, long_text);

  const std::string same_size(100, 'y');
  for (const std::string& text : {long_text.substr(0, 40), same_size, std::string("euro \xE2\x82")}) {
    EXPECT_FALSE(hub.SendAfterText(id, text, [](json) { ADD_FAILURE(); })) << text;
  }
  EXPECT_FALSE(hub.SendAfterText(id + 1, long_text, [](json) { ADD_FAILURE(); })) << "another subscriber";
  PageModel late;
  const uint64_t lateId = hub.Subscribe([&](std::string m) { late.Receive(m); });
  EXPECT_FALSE(hub.SendAfterText(lateId, long_text, [](json) { ADD_FAILURE(); })) << "subscribed after the text";
  hub.Publish("run-output", json::array({1, 2}));
  EXPECT_FALSE(hub.SendAfterText(id, long_text, [](json) { ADD_FAILURE(); })) << "the event since carried no text";
}

TEST(HandleCallAfterEvents, AStreamedRunsAnswerNamesItsEventInsteadOfRepeatingTheOutput) {
  EventHub hub;
  PageModel page;
  const uint64_t id = hub.Subscribe([&](std::string m) { page.Receive(m); });
  OperationTable table;
  table.Add("Run", [&](App&, const json& args) -> Result<json> {
    const std::string output = args.at(0);
    hub.Publish("run-output", json::array({"streamed\n"}));
    return json{{"result", {{"ok", true}, {"output", output}}}};
  });
  App app;
  auto answer = [&](const char* output) {
    std::vector<BridgeAnswer> sent;
    HandleCallAfterEvents(app, table, json{{"op", "Run"}, {"args", {output}}}.dump(), hub, id,
                          [&](BridgeAnswer a) { sent.push_back(std::move(a)); });
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? json() : json::parse(sent[0].body);
  };

  const json streamed = answer("streamed\n");
  EXPECT_EQ(streamed,
            json({{"result", {{"ok", true}}}, {"outputFrom", {{"name", "run-output"}, {"seq", page.texts["run-output"].first}}}}));
  EXPECT_EQ(answer("other\n"), json({{"result", {{"ok", true}, {"output", "other\n"}}}})) << "not what was streamed";
  json unknown;
  HandleCallAfterEvents(app, table, R"({"op":"Nope"})", hub, id, [&](BridgeAnswer a) {
    EXPECT_EQ(a.httpStatus, 404);
    unknown = json::parse(a.body);
  });
  EXPECT_EQ(unknown["error"], "unknown operation: Nope");
}

TEST(FindAsset, ServesKnownPathsOnly) {
  const PageAsset assets[] = {{"index.html", "text/html", "<p>"}, {"app.js", "text/javascript", "1"}};
  EXPECT_EQ(FindAsset(assets, "/")->path, "index.html");
  EXPECT_EQ(FindAsset(assets, "")->path, "index.html");
  EXPECT_EQ(FindAsset(assets, "/app.js")->path, "app.js");
  EXPECT_EQ(FindAsset(assets, "/../app.js"), nullptr);
  EXPECT_EQ(FindAsset(assets, "/secret"), nullptr);
}

TEST(DocumentWithSecurityPolicy, PutsThePolicyFirstInTheHead) {
  auto doc = DocumentWithSecurityPolicy("<!doctype html><html><head><meta charset=\"utf-8\"></head><body></body></html>");
  ASSERT_TRUE(doc.has_value());
  const std::string meta = "<head><meta http-equiv=\"Content-Security-Policy\" content=\"";
  ASSERT_EQ(doc->find(meta), doc->find("<head>"));
  const size_t from = doc->find(meta) + meta.size();
  const std::string policy = doc->substr(from, doc->find('"', from) - from);
  // The header's policy less frame-ancestors, which a <meta> cannot carry.
  EXPECT_EQ(policy + "; frame-ancestors 'none'", PageSecurityPolicy());
  EXPECT_NE(doc->find("<meta charset=\"utf-8\"></head><body></body></html>"), std::string::npos);

  EXPECT_FALSE(DocumentWithSecurityPolicy("<p>no head</p>").has_value());
}

}  // namespace
}  // namespace orvik::host
