#include "desktop/host/bridge.h"

#include <algorithm>
#include <cstring>
#include <random>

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

namespace {

struct Outcome {
  int status = 200;
  json body;
};

Outcome runCall(guiapp::App& app, const OperationTable& table, std::string_view body) {
  auto call = ParseCall(body);
  if (!call.ok()) return {400, json{{"error", call.error().message}}};
  CallOutcome outcome = table.Call(app, call->op, call->args);
  int status = 200;
  if (outcome.status == CallOutcome::Status::BadRequest) status = 400;
  if (outcome.status == CallOutcome::Status::NotFound) status = 404;
  return {status, std::move(outcome.body)};
}

}  // namespace

BridgeAnswer HandleCall(guiapp::App& app, const OperationTable& table, std::string_view body) {
  Outcome outcome = runCall(app, table, body);
  return {outcome.status, jsonutil::Dump(outcome.body)};
}

void HandleCallAfterEvents(guiapp::App& app, const OperationTable& table, std::string_view body, EventHub& hub,
                           uint64_t page, const std::function<void(BridgeAnswer)>& send) {
  Outcome outcome = runCall(app, table, body);
  auto result = outcome.body.find("result");
  if (result != outcome.body.end() && result->is_object()) {
    auto output = result->find("output");
    if (output != result->end() && output->is_string() && !output->get_ref<const std::string&>().empty()) {
      std::string text = std::move(output->get_ref<std::string&>());
      result->erase(output);
      bool sent = hub.SendAfterText(page, text, [&](json ref) {
        outcome.body["outputFrom"] = std::move(ref);
        send({outcome.status, jsonutil::Dump(outcome.body)});
      });
      if (sent) return;
      (*result)["output"] = std::move(text);
    }
  }
  send({outcome.status, jsonutil::Dump(outcome.body)});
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

namespace {

// Length of the valid UTF-8 sequence at the start of `p` (n > 0 bytes), or 0.
size_t utf8SequenceLength(const unsigned char* p, size_t n) {
  const unsigned char c = p[0];
  auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i < n && p[i] >= lo && p[i] <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;  // no surrogates
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// Length of the invalid bytes at the start of `p` that stand for one replacement
// character: a lead byte with the continuation bytes that were still possible
// after it (the longest prefix of a sequence), else the one byte. The same rule
// as the JSON writer of whole texts, so a text sent in pieces reads the same.
size_t invalidUtf8Length(const unsigned char* p, size_t n) {
  const unsigned char c = p[0];
  size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c == 0xE0) {
    need = 2, lo = 0xA0;
  } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
    need = 2;
  } else if (c == 0xED) {
    need = 2, hi = 0x9F;
  } else if (c == 0xF0) {
    need = 3, lo = 0x90;
  } else if (c >= 0xF1 && c <= 0xF3) {
    need = 3;
  } else if (c == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    return 1;
  }
  size_t i = 1;
  if (i < n && p[i] >= lo && p[i] <= hi) {
    ++i;
    while (i <= need && i < n && p[i] >= 0x80 && p[i] <= 0xBF) ++i;
  }
  return std::min(i, need);  // never the whole sequence: that one was valid
}

// A seeded 64-bit hash over 8-byte words that can be continued: the state after
// a text's whole words, extended by the words that follow, equals the state of
// the longer text. finishHash() folds in the last partial word and the length.
constexpr uint64_t kMulA = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMulB = 0xBF58476D1CE4E5B9ull;

uint64_t hashWords(uint64_t h, const char* p, size_t words) {
  for (size_t i = 0; i < words; ++i) {
    uint64_t w;
    std::memcpy(&w, p + i * 8, 8);
    h ^= w * kMulA;
    h = ((h << 31) | (h >> 33)) * kMulB;
  }
  return h;
}

uint64_t finishHash(uint64_t h, const char* tail, size_t tailBytes, size_t size) {
  uint64_t w = 0;
  std::memcpy(&w, tail, tailBytes);
  h ^= (w ^ size) * kMulA;
  h ^= h >> 32;
  h *= kMulB;
  h ^= h >> 29;
  return h;
}

uint64_t randomSeed() {
  std::random_device rd;
  return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}

// Whether `text` can follow a message's header as it is: valid UTF-8 without a
// carriage return (an event stream ends a line there) or a NUL (a GLib string
// ends there).
bool fitsRawForm(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c == '\r' || c == 0) return false;
      ++i;
      continue;
    }
    const size_t len = utf8SequenceLength(p + i, n - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace

Result<json> DecodeEventMessage(std::string_view message) {
  const size_t nl = message.find('\n');
  json m = json::parse(message.substr(0, nl), nullptr, false);
  if (!m.is_object()) return Error{"event message: the header is not a JSON object"};
  if (nl != std::string_view::npos) {
    std::string text(message.substr(nl + 1));
    if (m.contains("base")) {
      m["append"] = std::move(text);
    } else {
      m["args"] = json::array({std::move(text)});
    }
  }
  return m;
}

void AppendJsonString(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  out.reserve(out.size() + n + 2);
  out.push_back('"');
  size_t run = 0;  // start of the bytes that are copied as they are
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (size_t len = utf8SequenceLength(p + i, n - i)) {
        i += len;
        continue;
      }
    }
    out.append(text.data() + run, i - run);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        } else {
          // Bytes that form no valid sequence: one replacement character for
          // each longest prefix of a sequence.
          out += "\xEF\xBF\xBD";
          run = i += invalidUtf8Length(p + i, n - i);
          continue;
        }
    }
    run = ++i;
  }
  out.append(text.data() + run, n - run);
  out.push_back('"');
}

EventHub::EventHub(size_t maxPiece) : maxPiece_(std::max<size_t>(maxPiece, 4)), seed_(randomSeed()) {}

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

uint64_t EventHub::textHash(std::string_view text) const {
  const size_t words = text.size() / 8;
  return finishHash(hashWords(seed_, text.data(), words), text.data() + words * 8, text.size() % 8, text.size());
}

bool EventHub::SendAfterText(uint64_t id, std::string_view text, const std::function<void(json ref)>& send) {
  const uint64_t hash = textHash(text);  // outside the lock: it reads the whole text
  std::lock_guard lock(mu_);
  auto sub = subscribers_.find(id);
  if (sub == subscribers_.end()) return false;
  for (const auto& [name, sent] : sub->second.sent) {
    auto last = texts_.find(name);
    if (last == texts_.end() || sent.seq == 0 || sent.lineage != last->second.lineage) continue;
    // Both the hub's last text and what went to the subscriber: a text that ends
    // inside a character was sent without its unfinished end.
    if (sent.bytes != text.size() || last->second.size != text.size() || last->second.hash != hash) continue;
    send(json{{"name", name}, {"seq", sent.seq}});
    return true;
  }
  return false;
}

size_t EventHub::SubscriberCount() const {
  std::lock_guard lock(mu_);
  return subscribers_.size();
}

void EventHub::Publish(const std::string& name, const json& args) {
  if (args.is_array() && args.size() == 1 && args[0].is_string()) {
    PublishText(name, args[0].get_ref<const std::string&>());
    return;
  }
  std::lock_guard lock(mu_);
  json msg{{"seq", ++seq_}, {"name", name}, {"args", args.is_array() ? args : json::array({args})}};
  std::string wire = jsonutil::Dump(msg);
  texts_.erase(name);
  for (auto& [id, sub] : subscribers_) {
    sub.sent.erase(name);
    sub.sink(wire);
  }
}

void EventHub::PublishText(const std::string& name, const std::string& text) {
  std::lock_guard lock(mu_);
  LastText& last = texts_[name];
  const size_t words = text.size() / 8;
  uint64_t h = seed_;
  size_t hashed = 0;  // words of `text` already in h
  bool extends = false;
  if (last.lineage != 0 && text.size() >= last.size) {
    const size_t lastWords = last.size / 8;
    h = hashWords(seed_, text.data(), lastWords);
    hashed = lastWords;
    extends = h == last.wordsHash &&
              finishHash(h, text.data() + lastWords * 8, last.size % 8, last.size) == last.hash;
  }
  if (!extends) {
    last.lineage = ++nextLineage_;
    h = seed_;
    hashed = 0;
  }
  h = hashWords(h, text.data() + hashed * 8, words - hashed);
  last.size = text.size();
  last.wordsHash = h;
  last.hash = finishHash(h, text.data() + words * 8, text.size() % 8, text.size());

  const std::string_view all(text);
  const size_t cut = CompleteUtf8Prefix(all);
  for (auto& [id, sub] : subscribers_) {
    Sent& sent = sub.sent[name];
    size_t from = 0;
    uint64_t base = 0;
    if (sent.lineage == last.lineage && sent.seq != 0 && sent.bytes <= cut) {
      from = sent.bytes;
      base = sent.seq;
    }
    do {
      size_t end = cut;
      if (end - from > maxPiece_) end = from + CompleteUtf8Prefix(all.substr(from, maxPiece_));
      const uint64_t seq = ++seq_;
      const std::string_view piece = all.substr(from, end - from);
      std::string msg;
      msg.reserve(piece.size() + name.size() + 64);
      msg.append("{\"seq\":").append(std::to_string(seq)).append(",\"name\":");
      AppendJsonString(msg, name);
      if (base != 0) msg.append(",\"base\":").append(std::to_string(base));
      if (fitsRawForm(piece)) {
        msg.append("}\n").append(piece);
      } else if (base != 0) {
        msg.append(",\"append\":");
        AppendJsonString(msg, piece);
        msg.push_back('}');
      } else {
        msg.append(",\"args\":[");
        AppendJsonString(msg, piece);
        msg.append("]}");
      }
      sub.sink(std::move(msg));
      base = seq;
      from = end;
    } while (from < cut);
    sent = Sent{last.lineage, base, cut};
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

namespace {
// Everything but frame-ancestors, which only a response header can carry.
constexpr std::string_view kDocumentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "font-src 'self'; img-src 'self' data:; connect-src 'self'; base-uri 'none'; "
    "form-action 'none'";
}  // namespace

std::string_view PageSecurityPolicy() {
  static const std::string policy = std::string(kDocumentPolicy) + "; frame-ancestors 'none'";
  return policy;
}

std::optional<std::string> DocumentWithSecurityPolicy(std::string_view html) {
  constexpr std::string_view kHead = "<head>";
  size_t at = html.find(kHead);
  if (at == std::string_view::npos) return std::nullopt;
  at += kHead.size();
  std::string out;
  out.reserve(html.size() + kDocumentPolicy.size() + 64);
  out.append(html.substr(0, at));
  out.append("<meta http-equiv=\"Content-Security-Policy\" content=\"");
  out.append(kDocumentPolicy);
  out.append("\">");
  out.append(html.substr(at));
  return out;
}

}  // namespace orvik::host
