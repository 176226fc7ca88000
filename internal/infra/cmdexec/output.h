#pragma once
// Cleaning the tool's console output as it arrives: colour codes removed (also
// when a read boundary cuts one), and the "Press ENTER" prompt replaced once its
// line has ended. Both work on the new bytes only, so a run costs time linear in
// the size of its output.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvik::cmdexec {

// Removes colour codes: ESC "[" one or more parameter bytes ("0"-"9", ";" and the
// other 0x30-0x3F bytes) then "m". Everything else passes unchanged: other escape
// sequences (ESC "[K"), the parameterless ESC "[m", and all ordinary text. A code
// that a read boundary cuts is held back until the next piece completes it.
class ColourCodeFilter {
 public:
  // Returns the cleaned text of `piece`, without a trailing colour-code prefix
  // (that waits for the next piece).
  std::string Feed(std::string_view piece);
  // The same, appended to `out`.
  void FeedInto(std::string_view piece, std::string& out);
  // The held-back prefix; a run that ends with one drops it (it is only part of an
  // escape sequence, never text).
  const std::string& Pending() const { return pending_; }

 private:
  std::string pending_;
};

// The accumulated output of a run. Append() adds cleaned text and replaces every
// "Press ENTER.+[\r\n]+" match (the tool's prompt with its line ends) by the
// waiting notice: exactly what applying that pattern to the whole output after
// each append would give, at linear cost.
class CommandOutput {
 public:
  static constexpr std::string_view kPromptNotice =
      "Please wait until multi-system command finished. Or check the log file for current progress.\n";

  void Append(std::string_view text);
  // Appends a raw piece of tool output: colour codes removed through `colours`,
  // then the prompt replaced. One copy of the bytes, straight into the output.
  void AppendRaw(std::string_view piece, ColourCodeFilter& colours);
  const std::string& Text() const { return text_; }
  // Hands the text over; the output is empty afterwards.
  std::string Take();

 private:
  void replacePrompts();

  std::string text_;
  // No prompt match can start before this position, now or later.
  size_t scanFrom_ = 0;
  // For a prompt still waiting for its line end: text before this position holds
  // nothing that could end it.
  size_t promptCheckedTo_ = 0;
};

}  // namespace orvik::cmdexec
