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
  // `raw` is the whole output so far. Returns the whole output, redacted; the
  // reference stays valid until the next call.
  const std::string& Apply(const std::string& raw);

 private:
  void reset();
  bool prefixUnchanged(const std::string& raw) const;

  size_t doneRaw_ = 0;   // bytes of `raw` (up to a line end) already redacted
  size_t doneOut_ = 0;   // their length in `out_`
  std::string doneTail_;  // the last bytes of that prefix, to notice a rewrite
  std::string out_;
};

}  // namespace orvik::guiapp
