#include "desktop/guiapp/output_redaction.h"

#include <algorithm>
#include <memory>

#include "desktop/guiapp/failure.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/runner.h"

namespace orvik::guiapp {

namespace {

constexpr size_t kTailCheck = 32;
constexpr std::string_view kMask = "****";
// The runner replaces a prompt with a notice once the prompt's line has ended:
// text from here to the line end is not final before that.
constexpr std::string_view kPromptStart = "Press ENTER";
// A marker or prompt start may be cut by the end of what was read so far.
constexpr size_t kCut = std::max(kExecutedCommandMarker.size(), kPromptStart.size()) - 1;

// The runner may rewrite its accumulated text (a prompt replaced once its line
// ends); that happens only in the unfinished last line, but a rewrite further
// back is caught here and answered with a full pass.
bool prefixUnchanged(const std::string& raw, size_t upTo, const std::string& tail) {
  if (raw.size() < upTo) return false;
  return raw.compare(upTo - tail.size(), tail.size(), tail) == 0;
}

void rememberTail(const std::string& raw, size_t upTo, std::string& tail) {
  const size_t keep = std::min(kTailCheck, upTo);
  tail.assign(raw, upTo - keep, keep);
}

// The first echoed command or prompt that starts at or after `from`.
size_t firstStop(std::string_view text, size_t from) {
  return std::min(text.find(kExecutedCommandMarker, from), text.find(kPromptStart, from));
}

}  // namespace

void ExecutedCommandRedactor::reset() {
  doneRaw_ = doneOut_ = seen_ = promptInOut_ = 0;
  open_ = promptMarker_ = false;
  line_ = CommandLine{};
  doneTail_.clear();
  seenTail_.clear();
  out_.clear();
}

void ExecutedCommandRedactor::commit(const std::string& raw, size_t upTo) {
  doneRaw_ = upTo;
  doneOut_ = out_.size();
  rememberTail(raw, doneRaw_, doneTail_);
}

void ExecutedCommandRedactor::openCommandLine(size_t markerAt) {
  line_ = CommandLine{};
  line_.active = true;
  line_.tailAt = line_.split = markerAt + kExecutedCommandMarker.size();
  line_.rawInOut = markerAt;
}

// One word of an echoed command has ended: the same decision the whole-text
// redaction takes for it, which never depends on the words after the next one.
void ExecutedCommandRedactor::finishWord(std::string_view word) {
  CommandLine& l = line_;
  auto emit = [&](std::string_view w) {
    if (!l.joined.empty()) l.joined += ' ';
    l.joined += w;
  };
  if (l.swallow) {
    if (!cmdexec::IsToolOption(word)) return;
    l.swallow = false;
  }
  if (l.awaitValue) {
    emit(kMask);
    l.awaitValue = false;
    l.changed = l.swallow = true;
    return;
  }
  const SecretWord secret = ClassifySecretWord(word);
  if (secret.kind == SecretWord::Glued) {
    emit(std::string(secret.option) + std::string(kMask));
    l.changed = l.swallow = true;
    return;
  }
  emit(word);
  l.awaitValue = secret.kind == SecretWord::Option;
}

// Splits the new bytes of the open command line into words and shows the line
// as the whole-text redaction would show it now: unchanged (the raw bytes, only
// the new ones appended) or rebuilt (the final words kept, the word still
// growing shown afresh).
void ExecutedCommandRedactor::showCommandLine(const std::string& raw) {
  CommandLine& l = line_;
  for (size_t i = l.split; i < raw.size(); ++i) {
    if (!str::IsSpace(raw[i])) {
      if (l.wordAt == std::string::npos) l.wordAt = i;
    } else if (l.wordAt != std::string::npos) {
      finishWord(std::string_view(raw).substr(l.wordAt, i - l.wordAt));
      l.wordAt = std::string::npos;
    }
  }
  l.split = raw.size();

  // The word still growing is the last word of the line as it stands.
  std::string growing;
  bool shown = false, masks = false;
  if (l.wordAt != std::string::npos) {
    const std::string_view w = std::string_view(raw).substr(l.wordAt);
    if (!l.swallow || cmdexec::IsToolOption(w)) {
      shown = true;
      const SecretWord secret = ClassifySecretWord(w);
      if (l.awaitValue) {
        growing = kMask;
        masks = true;
      } else if (secret.kind == SecretWord::Glued) {
        growing = std::string(secret.option) + std::string(kMask);
        masks = true;
      } else {
        growing = w;
      }
    }
  }

  if (!l.changed && !masks) {
    if (l.rebuilt) {
      out_.resize(doneOut_);
      l.rebuilt = false;
      l.rawInOut = doneRaw_;
    }
    out_.append(raw, l.rawInOut, raw.size() - l.rawInOut);
    l.rawInOut = raw.size();
    return;
  }
  if (!l.rebuilt) {
    out_.resize(doneOut_);
    out_ += kExecutedCommandMarker;
    out_ += ' ';
    l.stableOut = out_.size();
    l.joinedInOut = 0;
    l.rebuilt = true;
  }
  out_.resize(l.stableOut);
  out_.append(l.joined, l.joinedInOut);
  l.joinedInOut = l.joined.size();
  l.stableOut = out_.size();
  if (shown) {
    if (!l.joined.empty()) out_ += ' ';
    out_ += growing;
  }
  // The line's own trailing carriage return stays, as the whole-text form keeps it.
  if (raw.size() > l.tailAt && raw.back() == '\r') out_ += '\r';
}

const std::string& ExecutedCommandRedactor::Apply(const std::string& raw) {
  if (!redacting_) {
    size_t from = 0;
    if (prefixUnchanged(raw, scanned_, scannedTail_)) {
      // A marker cut at the old end is found again from here.
      from = scanned_ - std::min(scanned_, kExecutedCommandMarker.size() - 1);
    }
    if (raw.find(kExecutedCommandMarker, from) == std::string::npos) {
      scanned_ = raw.size();
      rememberTail(raw, scanned_, scannedTail_);
      return raw;
    }
    redacting_ = true;
  }
  if (!prefixUnchanged(raw, doneRaw_, doneTail_)) reset();
  // Bytes up to seen_ were searched at the last call; only what follows is new,
  // unless the runner rewrote the unfinished line since: then it is read again.
  size_t from = doneRaw_;
  if (seen_ > doneRaw_ && prefixUnchanged(raw, seen_, seenTail_)) {
    from = seen_;
  } else {
    open_ = false;
    line_ = CommandLine{};
  }
  const std::string_view whole(raw);

  // Finished lines are redacted once, exactly as the whole text would be. A line
  // ends at a line feed only: a carriage return inside an echoed command line
  // belongs to it, like the value that may follow it.
  if (size_t nl = whole.substr(from).rfind('\n'); nl != std::string_view::npos) {
    nl += from;
    out_.resize(doneOut_);
    AppendRedactedExecutedCommandLines(whole.substr(doneRaw_, nl + 1 - doneRaw_), out_);
    commit(raw, nl + 1);
    open_ = false;
    line_ = CommandLine{};
    from = doneRaw_;
  }
  // In the unfinished line, text before an echoed command is copied as it is by
  // the whole-text redaction too, so it is final as well: a long line without a
  // line feed (progress dots, "\r" redraws) is handled once, not on every read.
  if (!open_) {
    out_.resize(doneOut_);
    const size_t stop = firstStop(whole, std::max(doneRaw_, from - std::min(from, kCut)));
    const size_t keep =
        stop != std::string_view::npos ? stop : std::max(doneRaw_, raw.size() - std::min(raw.size(), kCut));
    if (keep > doneRaw_) {
      out_.append(whole.substr(doneRaw_, keep - doneRaw_));
      commit(raw, keep);
    }
    open_ = stop != std::string_view::npos;
    if (open_ && whole.substr(stop).starts_with(kExecutedCommandMarker)) openCommandLine(stop);
    promptInOut_ = doneRaw_;
    promptMarker_ = false;
  }
  // A prompt line that goes on is shown as it is, only its new bytes copied, as
  // long as no echoed command follows the prompt on its line.
  if (open_ && !line_.active && !promptMarker_) {
    const size_t searchFrom = promptInOut_ - std::min(promptInOut_ - doneRaw_, kCut);
    promptMarker_ = whole.find(kExecutedCommandMarker, searchFrom) != std::string_view::npos;
  }
  if (line_.active) {
    showCommandLine(raw);
  } else if (open_ && !promptMarker_) {
    out_.append(whole.substr(promptInOut_));
    promptInOut_ = raw.size();
  } else {
    // A few bytes that may start an echoed command or a prompt, or a prompt line
    // with an echoed command in it.
    out_.resize(doneOut_);
    if (doneRaw_ < raw.size()) AppendRedactedExecutedCommandLines(whole.substr(doneRaw_), out_);
  }
  seen_ = raw.size();
  rememberTail(raw, seen_, seenTail_);
  return out_;
}

SecretScrubber::SecretScrubber(std::vector<std::string> secrets) {
  for (auto& s : secrets) {
    if (s.size() >= 4 && std::find(secrets_.begin(), secrets_.end(), s) == secrets_.end()) {
      secrets_.push_back(std::move(s));
    }
  }
  // A secret that holds another is masked first, so no piece of it survives.
  std::sort(secrets_.begin(), secrets_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (char end : {'\n', '\r'}) {
    auto holds = [end](const std::string& s) { return s.find(end) != std::string::npos; };
    if (std::none_of(secrets_.begin(), secrets_.end(), holds)) lineEnds_ += end;
  }
}

SecretScrubber SecretScrubber::ForArgs(const std::vector<std::string>& args) {
  // One rule for what is a secret: the elements that the shown command line masks.
  const std::vector<std::string> shown = cmdexec::RedactArgs(args);
  std::vector<std::string> secrets;
  for (size_t i = 0; i < args.size(); ++i) {
    if (shown[i] == args[i] || !shown[i].ends_with(kMask)) continue;
    size_t option = shown[i].size() - kMask.size();
    if (option > 0 && args[i].compare(option, 1, "=") == 0) ++option;  // "--bp=secret"
    secrets.push_back(args[i].substr(option));
  }
  return SecretScrubber(std::move(secrets));
}

std::string SecretScrubber::Apply(const std::string& text) const {
  if (secrets_.empty()) return text;
  std::string out = text;
  for (const auto& s : secrets_) out = str::ReplaceAll(out, s, kMask);
  return out;
}

cmdexec::OptResult SecretScrubber::Apply(const cmdexec::OptResult& result) const {
  if (!result || secrets_.empty()) return result;
  cmdexec::OptResult out = result;
  for (auto& e : out->Detail) {
    for (std::string* f : {&e.ExitCode, &e.Description, &e.ProgramErrorCode, &e.ErrorMessage, &e.Instruction}) {
      *f = Apply(*f);
    }
  }
  return out;
}

std::string SecretScrubber::ApplyPartial(const std::string& text) const {
  // Measured on the raw text: once a shorter secret inside it is masked, the rest
  // of a longer one no longer looks like its start.
  size_t hold = 0;
  for (const auto& s : secrets_) {
    for (size_t n = std::min(s.size() - 1, text.size()); n > hold; --n) {
      if (text.compare(text.size() - n, n, s, 0, n) == 0) {
        hold = n;
        break;
      }
    }
  }
  return Apply(text.substr(0, text.size() - hold));
}

void SecretScrubber::Scrub(std::vector<OperationError>& cards) const {
  if (secrets_.empty()) return;
  for (auto& c : cards) {
    for (std::string* f : {&c.exitCode, &c.programErrorCode, &c.description, &c.message, &c.instruction,
                           &c.httpStatus, &c.httpReason}) {
      *f = Apply(*f);
    }
  }
}

void SecretScrubber::Scrub(std::vector<TargetOutcome>& targets) const {
  if (secrets_.empty()) return;
  for (auto& t : targets) {
    t.targetId = Apply(t.targetId);
    t.message = Apply(t.message);
    t.instruction = Apply(t.instruction);
    if (t.logDetails) {
      // The details may be shared with another card: change a copy.
      auto d = std::make_shared<LogDetails>(*t.logDetails);
      d->summary = Apply(d->summary);
      for (auto& e : d->errors) e = Apply(e);
      t.logDetails = std::move(d);
    }
  }
}

const std::string& StreamingSecretScrubber::Apply(const std::string& whole) {
  const bool prefixKept = whole.size() >= doneIn_ &&
                          whole.compare(doneIn_ - doneTail_.size(), doneTail_.size(), doneTail_) == 0;
  if (!prefixKept) {
    doneIn_ = doneOut_ = 0;
    doneTail_.clear();
    out_.clear();
  }
  out_.resize(doneOut_);
  // A carriage return ends a piece as a line feed does (no secret holds either):
  // a progress bar redrawn with "\r" for a long time must not be scrubbed again on
  // every read.
  const std::string& ends = scrubber_.lineEnds();
  const size_t end = ends.empty() ? std::string::npos : whole.find_last_of(ends);
  if (end != std::string::npos && end + 1 > doneIn_) {
    out_ += scrubber_.Apply(whole.substr(doneIn_, end + 1 - doneIn_));
    doneIn_ = end + 1;
    doneOut_ = out_.size();
    rememberTail(whole, doneIn_, doneTail_);
  }
  out_ += scrubber_.ApplyPartial(whole.substr(doneIn_));
  return out_;
}

std::string RedactToolOutput(std::string raw, const SecretScrubber* scrub) {
  if (scrub != nullptr && !scrub->empty()) raw = scrub->Apply(raw);
  return RedactExecutedCommandLines(std::move(raw));
}

StreamedToolOutputRedactor::StreamedToolOutputRedactor(const SecretScrubber* scrub) {
  if (scrub != nullptr && !scrub->empty()) scrub_.emplace(*scrub);
}

const std::string& StreamedToolOutputRedactor::Apply(const std::string& raw) {
  return commands_.Apply(scrub_ ? scrub_->Apply(raw) : raw);
}

}  // namespace orvik::guiapp
