#include "desktop/guiapp/output_redaction.h"

#include <algorithm>

#include "desktop/guiapp/failure.h"

namespace orvik::guiapp {

namespace {
constexpr size_t kTailCheck = 32;
}

void ExecutedCommandRedactor::reset() {
  doneRaw_ = doneOut_ = 0;
  doneTail_.clear();
  out_.clear();
}

// The runner may rewrite its accumulated text (a prompt replaced once its line
// ends); that happens only in the unfinished last line, but a rewrite further
// back is caught here and answered with a full pass.
bool ExecutedCommandRedactor::prefixUnchanged(const std::string& raw) const {
  if (raw.size() < doneRaw_) return false;
  return raw.compare(doneRaw_ - doneTail_.size(), doneTail_.size(), doneTail_) == 0;
}

const std::string& ExecutedCommandRedactor::Apply(const std::string& raw) {
  if (!prefixUnchanged(raw)) reset();
  out_.resize(doneOut_);
  // A carriage return ends a piece too: progress bars redraw one line with "\r"
  // for a long time, and that line must not be redacted again on every read.
  const size_t nl = raw.find_last_of("\r\n");
  if (nl != std::string::npos && nl + 1 > doneRaw_) {
    out_ += RedactExecutedCommandLines(raw.substr(doneRaw_, nl + 1 - doneRaw_));
    doneRaw_ = nl + 1;
    doneOut_ = out_.size();
    const size_t keep = std::min(kTailCheck, doneRaw_);
    doneTail_ = raw.substr(doneRaw_ - keep, keep);
  }
  if (doneRaw_ < raw.size()) out_ += RedactExecutedCommandLines(raw.substr(doneRaw_));
  return out_;
}

}  // namespace orvik::guiapp
