#include "internal/infra/cmdexec/output.h"

#include <algorithm>

namespace orvik::cmdexec {

namespace {

constexpr char kEsc = '\x1B';
// A longer run of parameter bytes is not a colour code the tool writes; it is
// passed as text instead of being held back without limit.
constexpr size_t kMaxCodeLength = 64;
constexpr std::string_view kPrompt = "Press ENTER";

bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }

}  // namespace

std::string ColourCodeFilter::Feed(std::string_view piece) {
  std::string out;
  FeedInto(piece, out);
  return out;
}

void ColourCodeFilter::FeedInto(std::string_view piece, std::string& out) {
  std::string joined;
  std::string_view s = piece;
  if (!pending_.empty()) {
    joined = pending_;
    joined.append(piece);
    pending_.clear();
    s = joined;
  }
  size_t i = 0;
  while (i < s.size()) {
    size_t esc = s.find(kEsc, i);
    if (esc == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, esc - i));
    size_t j = esc + 1;  // where "[" must stand
    if (j == s.size()) {
      pending_.assign(s.substr(esc));
      break;
    }
    if (s[j] != '[') {
      out += kEsc;
      i = j;
      continue;
    }
    size_t k = j + 1;
    while (k < s.size() && isParameterByte(s[k])) ++k;
    if (k - esc <= kMaxCodeLength) {
      if (k == s.size()) {
        pending_.assign(s.substr(esc));
        break;
      }
      if (s[k] == 'm' && k > j + 1) {
        i = k + 1;
        continue;
      }
    }
    // Not a colour code: the escape character stays and the rest is read as text.
    out += kEsc;
    i = j;
  }
}

void CommandOutput::Append(std::string_view text) {
  text_.append(text);
  replacePrompts();
}

void CommandOutput::AppendRaw(std::string_view piece, ColourCodeFilter& colours) {
  // Grow fourfold rather than twofold: every growth copies the whole text, and
  // capacity that is never written costs no memory.
  if (text_.size() + piece.size() + CommandOutput::kPromptNotice.size() > text_.capacity()) {
    text_.reserve(std::max<size_t>(64 * 1024, (text_.size() + piece.size()) * 4));
  }
  colours.FeedInto(piece, text_);
  replacePrompts();
}

std::string CommandOutput::Take() {
  std::string out = std::move(text_);
  *this = CommandOutput();
  return out;
}

// Mirrors "Press ENTER.+[\r\n]+" without rescanning old text. For a prompt at q:
// ".+" is greedy over characters other than LF, so with an LF after the prompt
// the match runs to that LF plus every CR and LF that follow it (and fails when
// the LF comes right after "ENTER"); without an LF, ".+" backs off to the last CR
// that leaves it at least one character. With neither, the prompt waits for more
// text, and later prompts cannot match either.
void CommandOutput::replacePrompts() {
  for (;;) {
    const size_t q = text_.find(kPrompt, scanFrom_);
    if (q == std::string::npos) {
      // A prompt cut at the end may be completed by the next piece.
      const size_t keep = kPrompt.size() - 1;
      scanFrom_ = std::max(scanFrom_, text_.size() > keep ? text_.size() - keep : 0);
      promptCheckedTo_ = 0;
      return;
    }
    if (q != scanFrom_) promptCheckedTo_ = 0;  // a new candidate: nothing checked yet
    scanFrom_ = q;
    const size_t body = q + kPrompt.size();
    const size_t from = std::max(body, promptCheckedTo_);
    size_t end = std::string::npos;
    if (size_t lf = text_.find('\n', from); lf != std::string::npos) {
      if (lf == body) {
        scanFrom_ = q + 1;
        promptCheckedTo_ = 0;
        continue;
      }
      end = lf;
      while (end < text_.size() && (text_[end] == '\r' || text_[end] == '\n')) ++end;
    } else {
      const size_t lo = std::max(body + 1, promptCheckedTo_);
      for (size_t i = text_.size(); i > lo; --i) {
        if (text_[i - 1] == '\r') {
          end = i;
          break;
        }
      }
    }
    if (end == std::string::npos) {
      promptCheckedTo_ = text_.size();
      return;
    }
    text_.replace(q, end - q, kPromptNotice);
    scanFrom_ = q + kPromptNotice.size();
    promptCheckedTo_ = 0;
  }
}

}  // namespace orvik::cmdexec
