// Masking of the command lines the tool echoes ("Executed command: ..."). The
// streamed redactor sees the output as the runner hands it over, after every read;
// after every read its answer must equal the whole-text redaction of the output so
// far, so no read boundary can let a password through.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/output_redaction.h"
#include "fuzz/scratch_file.h"
#include "internal/infra/cmdexec/output.h"

using namespace orvik;

namespace {

// Inputs up to this size are also tried with every single boundary.
constexpr size_t kEveryBoundaryUpTo = 512;
// An unfinished line up to this size is redacted afresh after every read; a
// longer one whenever it has doubled, so that a long line costs linear time.
constexpr size_t kLineWindow = 1024;

void CheckRead(guiapp::ExecutedCommandRedactor& redactor, const std::string& soFar) {
  const std::string& streamed = redactor.Apply(soFar);
  const std::string whole = guiapp::RedactExecutedCommandLines(soFar);
  if (streamed != whole) fuzz::Fail("streamed redaction differs from whole-text redaction", whole, streamed);
}

// Compares the streamed redaction with the whole-text redaction after every read,
// at a cost linear in the output rather than redacting all of it per read. The
// whole-text redaction carries nothing over a line feed, so that of the finished
// lines is built once per line and appended to. After a read, what may have changed is
// compared: the streamed text past what matched before, and the unfinished line
// redacted afresh. Everything is compared whenever the output has doubled, and at
// the end against the whole-text redaction of all of it at once.
class StreamCheck {
 public:
  void Read(const std::string& text, const std::string& streamed) {
    // The runner rewrites only its unfinished line (a prompt replaced); should the
    // finished lines change after all, the reference starts over.
    if (text.size() < doneRaw_ || text.compare(doneRaw_ - doneTail_.size(), doneTail_.size(), doneTail_) != 0) {
      *this = StreamCheck{};
    }
    // A line feed missed here (one that a rewrite put before the last read's end)
    // only leaves a longer unfinished line: it is redacted whole all the same.
    const size_t from = std::max(doneRaw_, std::min(seen_, text.size()));
    seen_ = text.size();
    if (size_t nl = std::string_view(text).substr(from).rfind('\n'); nl != std::string_view::npos) {
      nl += from;
      guiapp::AppendRedactedExecutedCommandLines(std::string_view(text).substr(doneRaw_, nl + 1 - doneRaw_), done_);
      doneRaw_ = nl + 1;
      doneTail_.assign(text, doneRaw_ - std::min<size_t>(doneRaw_, 32), std::min<size_t>(doneRaw_, 32));
      lineChecked_ = 0;
    }

    const bool all = streamed.size() >= 2 * allChecked_;
    const size_t line = text.size() - doneRaw_;
    if (all || line <= kLineWindow || line >= 2 * lineChecked_) {
      redactedLine_.clear();
      guiapp::AppendRedactedExecutedCommandLines(std::string_view(text).substr(doneRaw_), redactedLine_);
      const std::string& redactedLine = redactedLine_;
      const size_t kept = all ? 0 : std::min(outChecked_, done_.size());
      if (streamed.size() != done_.size() + redactedLine.size() ||
          streamed.compare(kept, done_.size() - kept, done_, kept) != 0 ||
          streamed.compare(done_.size(), std::string::npos, redactedLine) != 0) {
        fuzz::Fail("streamed redaction differs from whole-text redaction", done_ + redactedLine, streamed);
      }
      outChecked_ = done_.size();
      lineChecked_ = line;
      if (all) allChecked_ = streamed.size();
    }
  }

  static void End(const std::string& text, const std::string& streamed) {
    const std::string whole = guiapp::RedactExecutedCommandLines(text);
    if (streamed != whole) fuzz::Fail("streamed redaction differs from whole-text redaction at the end", whole, streamed);
  }

 private:
  size_t doneRaw_ = 0;    // the output up to here ends with a line feed...
  std::string doneTail_;  // ...and ends with these bytes, to notice a rewrite
  std::string done_;      // its whole-text redaction
  size_t seen_ = 0;       // the output's size at the last read
  size_t outChecked_ = 0;   // the streamed text up to here matched done_
  size_t lineChecked_ = 0;  // the unfinished line's size when it was last compared
  size_t allChecked_ = 0;   // the streamed text's size when all of it was last compared
  std::string redactedLine_;  // the unfinished line redacted (kept for its buffer)
};

// Raw tool output read in pieces through the runner's cleaning, as a run does.
void RunPipeline(std::string_view raw, const std::vector<size_t>& cuts) {
  cmdexec::ColourCodeFilter colours;
  cmdexec::CommandOutput out;
  guiapp::ExecutedCommandRedactor redactor;
  StreamCheck check;
  const std::string* streamed = nullptr;
  size_t from = 0;
  for (size_t cut : cuts) {
    out.AppendRaw(raw.substr(from, cut - from), colours);
    from = cut;
    streamed = &redactor.Apply(out.Text());
    check.Read(out.Text(), *streamed);
  }
  if (streamed != nullptr) StreamCheck::End(out.Text(), *streamed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Read sizes steered by the first byte.
  std::vector<size_t> cuts;
  uint32_t state = data[0] * 2654435761u + 1;
  for (size_t at = 0; at < raw.size();) {
    state = state * 1103515245u + 12345u;
    at += 1 + (state >> 16) % (data[0] % 32 + 1);
    cuts.push_back(at < raw.size() ? at : raw.size());
  }
  RunPipeline(raw, cuts);

  // Every boundary, as two reads, on the text as it stands.
  if (raw.size() <= kEveryBoundaryUpTo) {
    const std::string text(raw);
    for (size_t k = 1; k < text.size(); ++k) {
      guiapp::ExecutedCommandRedactor redactor;
      CheckRead(redactor, text.substr(0, k));
      CheckRead(redactor, text);
    }
  }
  return 0;
}
