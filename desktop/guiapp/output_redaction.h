#pragma once
// Tool output that reaches the page passes through here so that neither the
// command line the tool echoes ("Executed command: ...") nor a password the user
// entered is ever shown.

#include <optional>
#include <string>
#include <vector>

#include "desktop/guiapp/records.h"
#include "internal/infra/cmdexec/error_info.h"

namespace orvik::guiapp {

// Redacts a growing output for the output events, read by read, with the result
// RedactExecutedCommandLines gives for the same text: an echoed command line ends
// only at a line feed, so a carriage return inside it (a value after "-p\r") is
// masked as in the whole text. Work is linear in the output: finished lines and
// the part of the unfinished line before an echoed command are redacted once and
// kept, an echoed command line that goes on is split into words as its bytes
// arrive, and a prompt line that goes on has only its new bytes copied. Not
// thread-safe: one per run.
class ExecutedCommandRedactor {
 public:
  // `raw` is the whole output so far. Returns the whole output, redacted: `raw`
  // itself as long as it holds no echoed command line (most runs: no copy of a
  // long output is made), else a text of its own that stays valid until the next call.
  const std::string& Apply(const std::string& raw);

 private:
  void reset();
  void commit(const std::string& raw, size_t upTo);
  void openCommandLine(size_t markerAt);
  void finishWord(std::string_view word);
  void showCommandLine(const std::string& raw);

  // Before the first echoed command line: `raw` up to `scanned_` holds none.
  bool redacting_ = false;
  size_t scanned_ = 0;
  std::string scannedTail_;  // the last bytes of that prefix, to notice a rewrite

  size_t doneRaw_ = 0;    // bytes of `raw` already redacted for good
  size_t doneOut_ = 0;    // their length in `out_`
  std::string doneTail_;  // the last bytes of the redacted prefix, to notice a rewrite
  bool open_ = false;     // `raw` from doneRaw_ on starts an echoed command (or a prompt) whose line goes on
  size_t seen_ = 0;       // the size of `raw` at the last call: later bytes are new
  std::string seenTail_;  // the last bytes before seen_, to notice a rewrite
  std::string out_;
  // A prompt line that goes on (open_ without an echoed command at doneRaw_):
  // `raw` up to promptInOut_ is in out_ as it is, while no marker follows.
  size_t promptInOut_ = 0;
  bool promptMarker_ = false;

  // An echoed command line that goes on (open_, and a marker at doneRaw_): its
  // words are masked as they end, as the whole-text redaction masks them.
  struct CommandLine {
    bool active = false;
    size_t tailAt = 0;                   // where the command after the marker starts in `raw`
    size_t split = 0;                    // `raw` up to here is split into words
    size_t wordAt = std::string::npos;   // the start of a word still growing
    bool awaitValue = false;             // the last word named a secret option
    bool swallow = false;                // words up to the next option belong to a masked value
    bool changed = false;                // something was masked: the line is shown rebuilt
    std::string joined;                  // the ended words as the rebuilt line shows them
    // What out_ holds after doneOut_: the raw line up to rawInOut, or the rebuilt
    // line whose first stableOut bytes (marker and joinedInOut words) are final.
    bool rebuilt = false;
    size_t rawInOut = 0;
    size_t stableOut = 0;
    size_t joinedInOut = 0;
  } line_;
};

// Masks known secret values wherever they occur in a text shown to the user.
// Values shorter than four characters are left alone: they cannot be told from
// ordinary text.
class SecretScrubber {
 public:
  explicit SecretScrubber(std::vector<std::string> secrets);
  // The values that an argument vector gives to the tool's secret options.
  static SecretScrubber ForArgs(const std::vector<std::string>& args);
  std::string Apply(const std::string& text) const;
  // A failed run's errors as the tool wrote them, with the secrets masked. Runs
  // before anything else reads them: once an echoed command line is masked, a
  // password that holds " -" is no longer whole and cannot be found.
  cmdexec::OptResult Apply(const cmdexec::OptResult& result) const;
  // For a growing output: the scrubbed text without a trailing piece that could be
  // the start of a secret the next read completes.
  std::string ApplyPartial(const std::string& text) const;
  void Scrub(std::vector<OperationError>& cards) const;
  void Scrub(std::vector<TargetOutcome>& targets) const;
  bool empty() const { return secrets_.empty(); }
  // The line-end characters that no secret holds: a secret never spans one.
  const std::string& lineEnds() const { return lineEnds_; }

 private:
  std::vector<std::string> secrets_;
  std::string lineEnds_;
};

// SecretScrubber::ApplyPartial for the output events of one run without
// re-reading what it has already seen: text up to the last line end (line feed or
// carriage return, as progress bars redraw one line with "\r") is scrubbed once
// and kept. Not thread-safe: one per run.
class StreamingSecretScrubber {
 public:
  explicit StreamingSecretScrubber(const SecretScrubber& scrubber) : scrubber_(scrubber) {}
  // `whole` is the whole output so far; the reference stays valid until the next call.
  const std::string& Apply(const std::string& whole);

 private:
  const SecretScrubber& scrubber_;
  size_t doneIn_ = 0;     // bytes of input up to a line end already scrubbed
  size_t doneOut_ = 0;    // their length in `out_`
  std::string doneTail_;  // the last bytes of that input, to notice a rewrite
  std::string out_;
};

// What an operation shows of a tool's output: the known secrets (with `scrub`)
// masked in the raw text first, then echoed command lines redacted.
std::string RedactToolOutput(std::string raw, const SecretScrubber* scrub);

// RedactToolOutput for the output events of one run, read by read, in the same
// order: known secrets first, then echoed command lines. Not thread-safe: one per run.
class StreamedToolOutputRedactor {
 public:
  explicit StreamedToolOutputRedactor(const SecretScrubber* scrub);
  // `raw` is the whole output so far; the reference stays valid until the next call.
  const std::string& Apply(const std::string& raw);

 private:
  std::optional<StreamingSecretScrubber> scrub_;
  ExecutedCommandRedactor commands_;
};

}  // namespace orvik::guiapp
