#include "desktop/host/bridge.h"

#include <cstring>

#include "internal/infra/base/json_util.h"

namespace orvik::host {

Result<BridgeCall> ParseCall(std::string_view body) {
  json doc = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Error{"malformed request: the body is not JSON"};
  if (!doc.is_object()) return Error{"malformed request: expected an object with \"op\" and \"args\""};
  auto op = doc.find("op");
  if (op == doc.end() || !op->is_string() || op->get_ref<const std::string&>().empty()) {
    return Error{"malformed request: \"op\" must be a non-empty text"};
  }
  BridgeCall call;
  call.op = op->get<std::string>();
  auto args = doc.find("args");
  if (args != doc.end() && !args->is_null()) {
    if (!args->is_array()) return Error{"malformed request: \"args\" must be a list"};
    call.args = std::move(*args);
  }
  return call;
}

BridgeAnswer HandleCall(guiapp::App& app, const OperationTable& table, std::string_view body) {
  auto call = ParseCall(body);
  if (!call.ok()) return {400, jsonutil::Dump(json{{"error", call.error().message}})};
  CallOutcome outcome = table.Call(app, call->op, call->args);
  int status = 200;
  if (outcome.status == CallOutcome::Status::BadRequest) status = 400;
  if (outcome.status == CallOutcome::Status::NotFound) status = 404;
  return {status, jsonutil::Dump(outcome.body)};
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Walk the expected length whatever the input, so timing says nothing about
  // how many leading characters matched.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < b.size(); ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ static_cast<unsigned char>(b[i]));
  }
  return diff == 0;
}

size_t CompleteUtf8Prefix(std::string_view text) {
  // Look back over at most three continuation bytes for the lead byte of the
  // last sequence; cut before it only when it announces more bytes than follow.
  size_t n = text.size();
  size_t i = n;
  int continuation = 0;
  while (i > 0 && continuation < 3) {
    auto c = static_cast<unsigned char>(text[i - 1]);
    if ((c & 0xC0) != 0x80) break;
    --i;
    ++continuation;
  }
  if (i == 0) return n;
  auto lead = static_cast<unsigned char>(text[i - 1]);
  int need = 0;
  if ((lead & 0xE0) == 0xC0) {
    need = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 3;
  } else {
    return n;  // ASCII or an invalid byte: nothing is waiting for more bytes
  }
  return continuation < need ? i - 1 : n;
}

uint64_t EventHub::Subscribe(Sink sink) {
  std::lock_guard lock(mu_);
  uint64_t id = ++nextSubscriber_;
  subscribers_[id].sink = std::move(sink);
  return id;
}

void EventHub::Unsubscribe(uint64_t id) {
  std::lock_guard lock(mu_);
  subscribers_.erase(id);
}

size_t EventHub::SubscriberCount() const {
  std::lock_guard lock(mu_);
  return subscribers_.size();
}

void EventHub::Publish(const std::string& name, const json& args) {
  std::lock_guard lock(mu_);
  uint64_t seq = ++seq_;
  const bool isText = args.is_array() && args.size() == 1 && args[0].is_string();
  if (!isText) {
    json msg{{"seq", seq}, {"name", name}, {"args", args.is_array() ? args : json::array({args})}};
    std::string wire = jsonutil::Dump(msg);
    for (auto& [id, sub] : subscribers_) {
      sub.sent.erase(name);
      sub.sink(wire);
    }
    return;
  }

  const std::string& text = args[0].get_ref<const std::string&>();
  LastText& last = texts_[name];
  bool extends = last.lineage != 0 && text.size() >= last.text.size() &&
                 std::memcmp(text.data(), last.text.data(), last.text.size()) == 0;
  if (!extends) last.lineage = ++nextLineage_;
  last.text = text;
  const size_t cut = CompleteUtf8Prefix(text);

  for (auto& [id, sub] : subscribers_) {
    Sent& sent = sub.sent[name];
    json msg{{"seq", seq}, {"name", name}};
    if (sent.lineage == last.lineage && sent.seq != 0 && sent.bytes <= cut) {
      msg["base"] = sent.seq;
      msg["append"] = std::string_view(text).substr(sent.bytes, cut - sent.bytes);
    } else {
      msg["args"] = json::array({std::string_view(text).substr(0, cut)});
    }
    sent = Sent{last.lineage, seq, cut};
    sub.sink(jsonutil::Dump(msg));
  }
}

const PageAsset* FindAsset(std::span<const PageAsset> assets, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  for (const auto& a : assets) {
    if (a.path == path) return &a;
  }
  return nullptr;
}

std::string_view PageSecurityPolicy() {
  return "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "font-src 'self'; img-src 'self' data:; connect-src 'self'; base-uri 'none'; "
         "form-action 'none'; frame-ancestors 'none'";
}

}  // namespace orvik::host
