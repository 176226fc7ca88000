#include "internal/infra/cmdexec/error_blocks.h"

#include <re2/re2.h>

#include <algorithm>
#include <string_view>

#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"

namespace orvik::cmdexec {

namespace {

const RE2& blockStartRe() {
  static const RE2 re(R"((?m)ExitCode\s*=\s*(\d+))");
  return re;
}
const RE2& chainStartRe() {
  static const RE2 re(R"((?m)^Program Error Code\(\d+\)\s*=)");
  return re;
}
const RE2& chainCodeRe() {
  static const RE2 re(R"(Program Error Code\(\d+\)\s*=\s*([\d.]+))");
  return re;
}
const RE2& programCodeRe() {
  static const RE2 re(R"(Program Error Code\s*=\s*([\d.]+))");
  return re;
}
const RE2& descriptionRe() {
  static const RE2 re(R"(Description\s*=\s*)");
  return re;
}

constexpr size_t kWarningWindow = 400;

// Start offsets of every match of `re` in `text`. `literal` is a piece every match
// holds: a text without it (most of a long output) is passed over at search speed.
std::vector<size_t> matchStarts(const RE2& re, std::string_view literal, std::string_view text) {
  std::vector<size_t> starts;
  if (text.find(literal) == std::string_view::npos) return starts;
  re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece m;
  size_t pos = 0;
  while (pos <= text.size() && re.Match(whole, pos, text.size(), RE2::UNANCHORED, &m, 1)) {
    size_t start = static_cast<size_t>(m.data() - text.data());
    starts.push_back(start);
    // An empty match cannot happen with these patterns, but never loop on one.
    pos = start + std::max<size_t>(m.size(), 1);
  }
  return starts;
}

// First group of the first match, or empty.
std::string firstGroup(const RE2& re, std::string_view text) {
  std::string g;
  if (RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), re, &g)) return g;
  return {};
}

// Offset of the earliest of `ends` in `text` at or after `from`, else text.size().
size_t earliestOf(std::string_view text, size_t from, std::initializer_list<std::string_view> ends) {
  size_t best = text.size();
  for (auto e : ends) {
    size_t p = text.find(e, from);
    if (p != std::string_view::npos && p < best) best = p;
  }
  return best;
}

std::string descriptionOf(std::string_view text) {
  re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece m;
  if (!descriptionRe().Match(whole, 0, text.size(), RE2::UNANCHORED, &m, 1)) return {};
  size_t from = static_cast<size_t>(m.data() - text.data()) + m.size();
  size_t end = earliestOf(text, from,
                         {"\nProgram Error Code", "\nError message:", "\nError Handle Code",
                          "\nRemote Exit Code", "\nInstruction:"});
  return collapseWrappedField(std::string(text.substr(from, end - from)));
}

// The lines of a section that starts on the line after its label.
std::string sectionBlock(std::string_view rest) {
  // Searching from a virtual line end before the block lets a terminator on the
  // block's very first line end it too (an empty section followed by "Instruction:").
  std::string padded;
  padded.reserve(rest.size() + 1);
  padded.push_back('\n');
  padded.append(rest);
  size_t end = earliestOf(padded, 0,
                          {"\nInstruction:", "\nProgram Error Code(", "\nProgram Error Code\n",
                           "\nError message:", "\n\n"});
  if (end == 0) return {};
  return unwrapIndentedSection(padded.substr(1, end - 1));
}

std::string labeledSectionOf(std::string_view text, const std::string& label) {
  std::string key = label + ":";
  size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + key.size());
  size_t skip = 0;
  while (skip < rest.size() && (rest[skip] == ' ' || rest[skip] == '\t')) ++skip;
  rest.remove_prefix(skip);
  if (!rest.empty() && rest.front() == '\n') return sectionBlock(rest.substr(1));
  size_t eol = rest.find('\n');
  if (eol == std::string_view::npos) return str::Trim(rest);
  std::string line = str::Trim(rest.substr(0, eol));
  if (!line.empty()) return line;
  return sectionBlock(rest.substr(eol + 1));
}

ErrorInfo primaryOf(std::string_view block) {
  std::string_view primary = block;
  auto chains = matchStarts(chainStartRe(), "Program Error Code(", block);
  if (!chains.empty()) primary = block.substr(0, chains.front());

  ErrorInfo e;
  e.ExitCode = firstGroup(blockStartRe(), primary);
  e.Description = descriptionOf(primary);
  e.ProgramErrorCode = firstGroup(programCodeRe(), primary);
  e.ErrorMessage = labeledSectionOf(primary, "Error message");
  e.Instruction = labeledSectionOf(primary, "Instruction");
  return e;
}

std::vector<ErrorInfo> chainsOf(std::string_view block) {
  std::vector<ErrorInfo> out;
  auto starts = matchStarts(chainStartRe(), "Program Error Code(", block);
  for (size_t j = 0; j < starts.size(); ++j) {
    size_t end = j + 1 < starts.size() ? starts[j + 1] : block.size();
    std::string_view part = block.substr(starts[j], end - starts[j]);
    ErrorInfo e;
    e.Severity = "error";
    e.ProgramErrorCode = firstGroup(chainCodeRe(), part);
    e.ErrorMessage = labeledSectionOf(part, "Error message");
    e.Instruction = labeledSectionOf(part, "Instruction");
    if (!e.ProgramErrorCode.empty() || !e.ErrorMessage.empty()) out.push_back(std::move(e));
  }
  return out;
}

// `floor` keeps the window from reaching before the previous block's start: the
// banner of a block stands just before its exit code, so an earlier block's
// warning banner must not turn a later error into a warning.
std::string severityAt(std::string_view text, size_t pos, size_t floor = 0) {
  pos = std::min(pos, text.size());
  size_t from = pos > kWarningWindow ? pos - kWarningWindow : 0;
  from = std::max(from, std::min(floor, pos));
  return text.substr(from, pos - from).find("CRITICAL WARNING") != std::string_view::npos ? "warning"
                                                                                          : "error";
}

std::vector<ErrorInfo> blocksOf(std::string_view text) {
  std::vector<ErrorInfo> out;
  auto starts = matchStarts(blockStartRe(), "ExitCode", text);
  for (size_t i = 0; i < starts.size(); ++i) {
    size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    std::string_view block = text.substr(starts[i], end - starts[i]);
    ErrorInfo primary = primaryOf(block);
    if (!primary.ExitCode.empty()) {
      primary.Severity = severityAt(text, starts[i], i > 0 ? starts[i - 1] + 1 : 0);
      out.push_back(std::move(primary));
    }
    for (auto& c : chainsOf(block)) out.push_back(std::move(c));
  }
  return out;
}

// Calls `fn` with the text's CR LF line ends read as LF; a text without CR (the
// usual console output) is read in place instead of copied.
template <typename Fn>
auto withLfLineEnds(std::string_view text, Fn&& fn) {
  if (text.find('\r') == std::string_view::npos) return fn(text);
  const std::string normalized = str::NormalizeNewlines(text);
  return fn(std::string_view(normalized));
}

bool allZero(const std::string& digits) {
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
}

std::optional<std::vector<ErrorInfo>> parseMultiSystemLog(const std::string& rawPath) {
  // The path comes from a console line: a line end left on it names no file.
  const std::string logPath = str::TrimChars(rawPath, "\r\n");
  auto read = fileio::ReadRegularFile(logPath, fileio::kMaxLogBytes, fileio::ErrorText::ReasonOnly);
  if (!read.ok()) {
    const std::string& readError = read.error().message;
    ErrorInfo e;
    e.ExitCode = kGuiMarker;
    e.ProgramErrorCode = kGuiMarker;
    e.Severity = "error";
    e.Description = "Error at GUI level";
    e.ErrorMessage = "Failed to read log of multiple system command:\n" + readError;
    return std::vector<ErrorInfo>{e};
  }
  const std::string text = str::NormalizeNewlines(*read);

  static const RE2 descLine(R"(Description\s*=\s*([^\n]+))");
  // "Error message:" followed by anything up to an empty line or the end always
  // matches once the label is present, so the label alone decides.
  bool flagged = RE2::PartialMatch(text, blockStartRe()) || RE2::PartialMatch(text, descLine) ||
                 RE2::PartialMatch(text, programCodeRe()) ||
                 text.find("Error message:") != std::string::npos;
  if (!flagged) return std::nullopt;

  static const RE2 successRe(R"(SUCCESS:\s*(\d+))");
  static const RE2 failedRe(R"(FAILED:\s*(\d+))");
  std::string succeeded, failed;
  bool haveS = RE2::PartialMatch(text, successRe, &succeeded);
  bool haveF = RE2::PartialMatch(text, failedRe, &failed);

  ErrorInfo e;
  e.ExitCode = kGuiMarker;
  e.ProgramErrorCode = kGuiMarker;
  e.Severity = "error";
  if (!haveS || !haveF) {
    e.Description = "Multi-system command completed with issues";
  } else if (!allZero(failed)) {
    e.Description = allZero(succeeded) ? "Multi-system command failed on all systems"
                                       : "Multi-system command partially failed (" + succeeded +
                                             " succeeded, " + failed + " failed)";
  }
  e.ErrorMessage = "Please check log file: " + logPath;
  return std::vector<ErrorInfo>{e};
}

}  // namespace

std::optional<std::vector<ErrorInfo>> ParseErrorInfo(std::string_view output,
                                                     const std::string& logPath) {
  if (!logPath.empty()) return parseMultiSystemLog(logPath);
  auto found = withLfLineEnds(output, blocksOf);
  if (found.empty()) return std::nullopt;
  return found;
}

std::vector<ErrorInfo> parseErrorBlocks(const std::string& text) { return withLfLineEnds(text, blocksOf); }

ErrorInfo parseErrorBlock(const std::string& block) { return withLfLineEnds(block, primaryOf); }

std::vector<ErrorInfo> parseChainErrors(const std::string& block) { return withLfLineEnds(block, chainsOf); }

std::string severityBefore(const std::string& text, size_t pos) { return severityAt(text, pos); }

std::string extractDescription(const std::string& text) { return withLfLineEnds(text, descriptionOf); }

std::string extractLabeledSection(const std::string& text, const std::string& label) {
  return withLfLineEnds(text, [&label](std::string_view t) { return labeledSectionOf(t, label); });
}

std::string collapseWrappedField(const std::string& text) {
  std::vector<std::string> kept;
  for (const auto& line : str::Split(str::NormalizeNewlines(text), "\n")) {
    std::string t = str::Trim(line);
    if (!t.empty()) kept.push_back(std::move(t));
  }
  return str::Join(kept, " ");
}

std::string unwrapIndentedSection(const std::string& text) {
  std::vector<std::string> items;
  std::optional<std::string> current;
  for (const auto& line : str::Split(str::NormalizeNewlines(text), "\n")) {
    std::string t = str::Trim(line);
    if (t.empty()) continue;
    std::string_view v(line);
    if (v.starts_with("        ")) {
      if (current) items.push_back(std::move(*current));
      current = std::move(t);
    } else if (v.starts_with("    ") && current) {
      *current += " " + t;
    } else {
      if (current) items.push_back(std::move(*current));
      current = std::move(t);
    }
  }
  if (current) items.push_back(std::move(*current));
  return str::Join(items, "\n");
}

}  // namespace orvik::cmdexec
