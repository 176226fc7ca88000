#pragma once
// Tool output that reaches the page passes through here so that the command line
// the tool echoes ("Executed command: ...") never shows a secret.

#include <string>

namespace orvik::guiapp {

// Redacts a growing output for the output events without re-reading what it has
// already seen: text up to the last line end (line feed or carriage return) is
// redacted once and kept, only what follows it is redacted again on each call.
// Not thread-safe: one per run.
class ExecutedCommandRedactor {
 public:
  // `raw` is the whole output so far. Returns the whole output, redacted: `raw`
  // itself as long as it holds no echoed command line (most runs: no copy of a
  // long output is made), else a text of its own that stays valid until the next call.
  const std::string& Apply(const std::string& raw);

 private:
  void reset();

  // Before the first echoed command line: `raw` up to `scanned_` holds none.
  bool redacting_ = false;
  size_t scanned_ = 0;
  std::string scannedTail_;  // the last bytes of that prefix, to notice a rewrite

  size_t doneRaw_ = 0;   // bytes of `raw` (up to a line end) already redacted
  size_t doneOut_ = 0;   // their length in `out_`
  std::string doneTail_;  // the last bytes of that prefix, to notice a rewrite
  std::string out_;
};

}  // namespace orvik::guiapp
