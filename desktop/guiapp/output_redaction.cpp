#include "desktop/guiapp/output_redaction.h"

#include <algorithm>

#include "desktop/guiapp/failure.h"

namespace orvik::guiapp {

namespace {

constexpr size_t kTailCheck = 32;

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

}  // namespace

void ExecutedCommandRedactor::reset() {
  doneRaw_ = doneOut_ = 0;
  doneTail_.clear();
  out_.clear();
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
  out_.resize(doneOut_);
  // A carriage return ends a piece too: progress bars redraw one line with "\r"
  // for a long time, and that line must not be redacted again on every read.
  const size_t nl = raw.find_last_of("\r\n");
  const std::string_view whole(raw);
  if (nl != std::string::npos && nl + 1 > doneRaw_) {
    AppendRedactedExecutedCommandLines(whole.substr(doneRaw_, nl + 1 - doneRaw_), out_);
    doneRaw_ = nl + 1;
    doneOut_ = out_.size();
    rememberTail(raw, doneRaw_, doneTail_);
  }
  if (doneRaw_ < raw.size()) AppendRedactedExecutedCommandLines(whole.substr(doneRaw_), out_);
  return out_;
}

}  // namespace orvik::guiapp
