#pragma once
// The bridge protocol that both hosts speak with the page, kept apart from any
// transport: decoding a call, answering it from the operation table, encoding
// events, and the embedded page files.
//
// Call:   {"op": "Name", "args": [...]}
// Answer: {"result": value} or {"error": "text"}
//         {"result": {...}, "outputFrom": {"name": "x", "seq": n}}
//           (the result's "output" is the whole text of event message n of
//           output event x, which the page holds; the desktop window only)
// Event:  {"seq": n, "name": "x", "args": [...]}                  (whole event)
//         {"seq": n, "name": "x", "base": m, "append": "text"}    (output grew)
//         {"seq": n, "name": "x"}\n<text>                        (whole text, raw)
//         {"seq": n, "name": "x", "base": m}\n<text>             (output grew, raw)
// A "base" event continues the text of event m of the same name and subscriber:
// the page appends, so streaming a long output costs work linear in its size, and
// listeners still receive the whole text. A long piece goes out as several
// messages, each continuing the one before.
// An output text goes out raw after its header line (JSON never holds a raw line
// break, so the first one ends the header): megabytes of output are then neither
// escaped by the host nor unescaped by the page. Text that is not valid UTF-8 or
// holds a carriage return or NUL (which an event stream or a GLib string would
// not carry as it is) goes in the JSON form instead.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "desktop/guiapp/host_services.h"
#include "desktop/host/operation_table.h"
#include "internal/infra/base/result.h"

namespace orvik::host {

struct BridgeCall {
  std::string op;
  json args = json::array();
};

// Reads a call body. Fails on malformed JSON, a missing or non-text "op", or
// "args" that is present but not a list (absent or null "args" is an empty list).
Result<BridgeCall> ParseCall(std::string_view body);

struct BridgeAnswer {
  int httpStatus = 200;  // 200, 400 for bad input, 404 for an unknown operation
  std::string body;      // serialised answer; invalid UTF-8 replaced, never thrown
};

// Decodes `body`, runs the operation from `table` and serialises its answer.
// Never throws.
BridgeAnswer HandleCall(guiapp::App& app, const OperationTable& table, std::string_view body);

// Compares two secrets in time that depends only on their lengths.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// Length of the longest prefix of `text` that does not end inside an incomplete
// UTF-8 sequence, so that a piece sent now never splits a character that the next
// read completes.
size_t CompleteUtf8Prefix(std::string_view text);

// Appends `text` to `out` as a JSON string (quotes included), with invalid UTF-8
// replaced by U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// Reads one event message of either form into the JSON form (a raw text becomes
// "append" or the one element of "args"), as the page's bridge module does.
// Fails on a header that is not a JSON object.
Result<json> DecodeEventMessage(std::string_view message);

// Fans events out to the pages that listen, each through its own sink. Output
// events (a single text argument) that extend the text sent before are encoded as
// appended pieces per subscriber. Sinks are called under the hub's lock, in the
// order events were published, and must only queue the message.
class EventHub : public guiapp::EventPublisher {
 public:
  using Sink = std::function<void(std::string message)>;

  // A text piece longer than `maxPiece` bytes is split over several messages, so
  // that no message, and no buffer on its way to the page, holds a huge output.
  explicit EventHub(size_t maxPiece = 256u << 10);

  uint64_t Subscribe(Sink sink);
  void Unsubscribe(uint64_t id);
  void Publish(const std::string& name, const json& args) override;
  void PublishText(const std::string& name, const std::string& text) override;
  size_t SubscriberCount() const;

  // When subscriber `id` was sent `text` whole as the last text of an output
  // event, calls `send` under the hub's lock with {"name", "seq"} of that
  // event's last message and answers true; otherwise answers false.
  bool SendAfterText(uint64_t id, std::string_view text, const std::function<void(json ref)>& send);

 private:
  uint64_t textHash(std::string_view text) const;

  // The hub keeps no copy of an output (that would double its memory): a text
  // extends the previous one when its prefix of the previous length hashes alike.
  // The hash is seeded per hub, so tool output cannot aim at a collision.
  struct LastText {
    uint64_t lineage = 0;  // changes whenever a text does not extend the previous one
    size_t size = 0;
    uint64_t wordsHash = 0;  // state after the whole 8-byte words of the text
    uint64_t hash = 0;       // the finished hash of the whole text
  };
  struct Sent {
    uint64_t lineage = 0;
    uint64_t seq = 0;
    size_t bytes = 0;
  };
  struct Subscriber {
    Sink sink;
    std::map<std::string, Sent> sent;
  };

  const size_t maxPiece_;
  const uint64_t seed_;
  mutable std::mutex mu_;
  uint64_t seq_ = 0;
  uint64_t nextLineage_ = 0;
  uint64_t nextSubscriber_ = 0;
  std::map<std::string, LastText> texts_;
  std::map<uint64_t, Subscriber> subscribers_;
};

// Runs a call as HandleCall does and hands its answer to `send`. When the result
// holds an "output" text that subscriber `page` of `hub` already holds whole from
// an output event (a streamed run's answer), the answer goes without it, in the
// "outputFrom" form, and `send` is called under the hub's lock, so that what it
// queues follows that event's messages; `send` must then only queue. A transport
// that keeps events and answers in one order uses this: a long run's output
// then crosses to the page once, not twice.
void HandleCallAfterEvents(guiapp::App& app, const OperationTable& table, std::string_view body, EventHub& hub,
                           uint64_t page, const std::function<void(BridgeAnswer)>& send);

// One file of the embedded page.
struct PageAsset {
  std::string_view path;  // "index.html", "app.js", "fonts/inter-latin-400-normal.woff2"
  std::string_view mime;
  std::string_view data;
};

// The page files compiled into the executable; defined by the generated source.
std::span<const PageAsset> EmbeddedPage();

// The asset for a request path ("/" and "" mean index.html), or null.
const PageAsset* FindAsset(std::span<const PageAsset> assets, std::string_view path);

// The content security policy both hosts send with the page: scripts, styles,
// fonts and connections only from the page's own origin.
std::string_view PageSecurityPolicy();

// The page's document with the same policy in a <meta> element first in its head,
// for a host that hands the document to the browser itself instead of serving it
// (a <meta> cannot carry frame-ancestors; such a host shows no other pages). Null
// when the document has no <head> to put it in.
std::optional<std::string> DocumentWithSecurityPolicy(std::string_view html);

}  // namespace orvik::host
