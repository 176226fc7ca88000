#include "desktop/guiapp/update/target_outcomes.h"

#include <re2/re2.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/failure.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/error_blocks.h"
#include "internal/infra/fileio/fileio.h"

namespace orvik::guiapp {

namespace {

const RE2& targetHeaderRe() {
  static const RE2 re(R"((?m)^---\s*TARGET:\s*(\S+)\s*---\s*$)");
  return re;
}
const RE2& blockStatusRe() {
  static const RE2 re(R"((?m)^Status:\s*(SUCCESS|WARNING|FAILED|ERROR)\s*$)");
  return re;
}
const RE2& blockErrorRe() {
  static const RE2 re(R"((?m)^Error message:\s*(.+)$)");
  return re;
}
const RE2& multiLogRefRe() {
  static const RE2 re(R"((?i)(?:Multi system log file created:|Please check output message:)\s+(\S+))");
  return re;
}
const RE2& updatedLineRe() {
  static const RE2 re(R"((?m)^Status:\s*.+\s+is updated for\s+(\S+)\s*$)");
  return re;
}
const RE2& managedSystemRe() {
  static const RE2 re(R"(Managed system\.*\s*(\S+))");
  return re;
}
const RE2& successCountRe() {
  static const RE2 re(R"(SUCCESS:\s*(\d+))");
  return re;
}
const RE2& failedCountRe() {
  static const RE2 re(R"(FAILED:\s*(\d+))");
  return re;
}

constexpr std::string_view kUpToDate = "All current firmware is already up-to-date";
constexpr const char* kSeeMultiLog = "See multi-system log for details";

re2::StringPiece piece(std::string_view s) { return re2::StringPiece(s.data(), s.size()); }

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` holds `needle` (lower case) in any ASCII letter case: a skipping
// search, far faster over a long output than a case-folding pattern.
bool containsFolded(std::string_view text, std::string_view needle) {
  auto hash = [](char c) { return std::hash<char>()(foldAscii(c)); };
  auto same = [](char a, char b) { return foldAscii(a) == foldAscii(b); };
  std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end(), hash, same);
  return std::search(text.begin(), text.end(), searcher) != text.end();
}

// Whether the text can name a multi-system log. Both pieces are in every match of
// the pattern and hold no letter that folds to a non-ASCII one (as "k" and "s" do),
// so a text without either has no match.
bool mayNameMultiLog(std::string_view text) {
  return containsFolded(text, "log file created:") || containsFolded(text, "output me");
}

// The paths come from the page (a system list) or the tool's output (a log): a
// pipe, a device or a huge file gives no text rather than a stuck worker.
bool readText(const std::string& path, size_t maxBytes, std::string& out) {
  auto data = fileio::ReadRegularFile(path, maxBytes);
  if (!data.ok()) return false;
  out = std::move(*data);
  return true;
}

std::string firstListTarget(const std::string& path) {
  auto targets = targetsFromList(path);
  return targets.empty() ? std::string() : targets.front();
}

TargetOutcome outcome(std::string id, std::string severity, std::string message = {}) {
  TargetOutcome o;
  o.targetId = std::move(id);
  o.severity = std::move(severity);
  o.message = std::move(message);
  return o;
}

// Where the tool's own error block starts in the last target's stretch of text
// (its banner or its "ExitCode" line), or the stretch's end: a closing block after
// the last target speaks of the whole run, not of that target.
size_t errorBlockStart(std::string_view block) {
  size_t pos = 0;
  while (pos < block.size()) {
    size_t nl = block.find('\n', pos);
    size_t end = nl == std::string_view::npos ? block.size() : nl;
    std::string_view line = str::TrimView(block.substr(pos, end - pos));
    if (line.starts_with("ExitCode") || (line.starts_with("!!!") && line.find("CRITICAL WARNING") != std::string_view::npos) ||
        (line.starts_with("***") && line.find("ERROR") != std::string_view::npos)) {
      return pos;
    }
    pos = end + 1;
  }
  return block.size();
}

// "--- TARGET: x ---" headers, each followed by its status and error message.
std::vector<TargetOutcome> targetBlocks(std::string_view text) {
  struct Header {
    size_t start, end;
    std::string id;
  };
  std::vector<Header> headers;
  // Every header holds "TARGET:"; a long output without one is passed over at search speed.
  if (text.find("TARGET:") == std::string_view::npos) return {};
  re2::StringPiece whole = piece(text);
  re2::StringPiece m[2];
  size_t pos = 0;
  while (pos <= text.size() && targetHeaderRe().Match(whole, pos, text.size(), RE2::UNANCHORED, m, 2)) {
    size_t start = static_cast<size_t>(m[0].data() - text.data());
    size_t end = start + m[0].size();
    headers.push_back({start, end, str::Trim(std::string_view(m[1].data(), m[1].size()))});
    pos = std::max(end, start + 1);
  }
  std::vector<TargetOutcome> out;
  for (size_t i = 0; i < headers.size(); ++i) {
    size_t blockEnd = i + 1 < headers.size() ? headers[i + 1].start : text.size();
    size_t from = std::min(headers[i].end, blockEnd);
    std::string_view block = text.substr(from, blockEnd - from);
    if (i + 1 == headers.size()) block = block.substr(0, errorBlockStart(block));
    std::string status, message;
    std::string severity = "success";
    if (RE2::PartialMatch(piece(block), blockStatusRe(), &status)) severity = mapStatusSeverity(status);
    if (RE2::PartialMatch(piece(block), blockErrorRe(), &message)) message = str::Trim(message);
    TargetOutcome o = outcome(headers[i].id, severity, message);
    // The card tells the user what to do when the tool says so, as the error-block
    // form does.
    if (block.find("Instruction:") != std::string_view::npos) {
      o.instruction = cmdexec::extractLabeledSection(std::string(block), "Instruction");
    }
    out.push_back(std::move(o));
  }
  return out;
}

// The output is one error block: one card for the system it ran on.
std::vector<TargetOutcome> singleErrorBlock(std::string_view output, const std::string& systemListPath) {
  auto infos = cmdexec::ParseErrorInfo(output, "");
  if (!infos) return {};
  const cmdexec::ErrorInfo* primary = nullptr;
  size_t blocks = 0;
  for (const auto& e : *infos) {
    if (e.ExitCode.empty()) continue;  // a chained error of the same block
    ++blocks;
    primary = &e;
  }
  if (blocks != 1) return {};
  std::string id = firstListTarget(systemListPath);
  if (id.empty()) id = "default";
  std::string severity = "error";
  if (primary->ExitCode == "0" || str::EqualFold(primary->Description, "Success")) {
    severity = "success";
  } else if (primary->ExitCode == "254" || primary->ProgramErrorCode == "532.1") {
    severity = "warning";
  }
  TargetOutcome o = outcome(std::move(id), severity, str::Trim(primary->ErrorMessage));
  o.instruction = str::Trim(primary->Instruction);
  return {o};
}

// Saturating: a count beyond any list length only needs to be "large".
size_t countOf(const std::string& digits) {
  size_t n = 0;
  for (char c : digits) {
    if (n > 1'000'000'000) return n;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n;
}

std::optional<std::vector<TargetOutcome>> counters(std::string_view output, const std::string& systemListPath) {
  std::string succeeded, failed;
  bool haveS = RE2::PartialMatch(piece(output), successCountRe(), &succeeded);
  bool haveF = RE2::PartialMatch(piece(output), failedCountRe(), &failed);
  if (!haveS && !haveF) return std::nullopt;
  auto targets = targetsFromList(systemListPath);
  std::vector<TargetOutcome> out;
  if (targets.empty()) return out;
  size_t n = targets.size();
  size_t f = haveF ? std::min(countOf(failed), n) : 0;
  // The counts do not say which systems failed. Pinning the failures on the last
  // systems of the list would show a failed system as a success whenever the guess
  // is wrong, so a partial failure marks every system as needing a look at the log.
  for (size_t i = 0; i < n; ++i) {
    if (f == 0) {
      out.push_back(outcome(targets[i], "success"));
    } else if (f == n) {
      out.push_back(outcome(targets[i], "error", kSeeMultiLog));
    } else {
      out.push_back(outcome(targets[i], "warning", kSeeMultiLog));
    }
  }
  return out;
}

std::vector<TargetOutcome> updatedLines(std::string_view output) {
  std::vector<TargetOutcome> out;
  std::set<std::string> seen;
  re2::StringPiece input = piece(output);
  std::string id;
  while (RE2::FindAndConsume(&input, updatedLineRe(), &id)) {
    id = str::Trim(id);
    if (id.empty() || !seen.insert(id).second) continue;
    out.push_back(outcome(id, "success"));
  }
  return out;
}

// Cells of a table line, trimmed; none when the line has no "|". Reuses `cells`
// so that scanning a long output allocates only for table lines.
void cellsOf(std::string_view line, std::vector<std::string>& cells) {
  cells.clear();
  if (line.find('|') == std::string_view::npos) return;
  size_t from = 0;
  while (true) {
    size_t bar = line.find('|', from);
    size_t end = bar == std::string_view::npos ? line.size() : bar;
    cells.emplace_back(str::TrimView(line.substr(from, end - from)));
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
}

bool isSeparatorCell(const std::string& cell) {
  return !cell.empty() && cell.find_first_not_of("-=+:") == std::string::npos;
}

}  // namespace

int severityRank(const std::string& severity) {
  if (severity == "error") return 2;
  if (severity == "warning") return 1;
  return 0;
}

std::string mapStatusSeverity(const std::string& status) {
  std::string s = str::Trim(status);
  for (auto& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (s == "SUCCESS") return "success";
  if (s == "WARNING" || s == "WAITING" || s == "RUNNING" || s == "RETRY") return "warning";
  return "error";
}

std::vector<TargetOutcome> ParseTargetOutcomes(const std::string& rawOutput, const std::string& systemListPath) {
  // A view, not a copy: the output of a long run can be tens of megabytes.
  const std::string_view output = str::TrimView(rawOutput);
  if (output.empty()) return {};

  if (auto table = parseStatusListOutcomes(output); !table.empty()) {
    // The table gives each system's status; the system's own block, when the
    // output has one, says what happened.
    auto blocks = targetBlocks(output);
    std::unordered_map<std::string_view, const TargetOutcome*> byId;
    for (const auto& b : blocks) byId.emplace(b.targetId, &b);
    for (auto& row : table) {
      auto it = byId.find(row.targetId);
      if (it == byId.end()) continue;
      if (!it->second->message.empty()) row.message = it->second->message;
      if (!it->second->instruction.empty()) row.instruction = it->second->instruction;
    }
    return table;
  }
  if (auto blocks = targetBlocks(output); !blocks.empty()) return blocks;
  if (auto single = singleErrorBlock(output, systemListPath); !single.empty()) return single;
  if (auto counted = counters(output, systemListPath)) return *counted;
  if (auto updated = updatedLines(output); !updated.empty()) return updated;
  if (output.find(kUpToDate) != std::string::npos) {
    std::string id = firstManagedSystemTarget(output);
    if (id.empty()) id = firstListTarget(systemListPath);
    if (!id.empty()) return {outcome(id, "success", std::string(kUpToDate) + ".")};
  }
  return {};
}

std::vector<TargetOutcome> App::ParseTargetOutcomes(const std::string& output, const std::string& systemListPath) {
  return guiapp::ParseTargetOutcomes(output, systemListPath);
}

std::vector<TargetOutcome> parseRunTargets(const std::string& systemListPath, const std::string& identity,
                                           bool singleTarget, const RunTextResponse& resp) {
  auto outcomes = ParseTargetOutcomes(resp.output, systemListPath);
  if (outcomes.empty() && !resp.error.empty()) {
    outcomes = ParseTargetOutcomes(resp.output + "\n" + resp.error, systemListPath);
  }
  const std::string id = str::Trim(identity);
  if (outcomes.empty()) {
    DiskTableResult disks = parseSecureEraseDiskTable(resp.output);
    if (disks.present) {
      std::string target = firstListTarget(systemListPath);
      if (target.empty()) target = id;
      if (target.empty()) target = "disk-erase";
      return {outcome(target, disks.severity)};
    }
  }
  if (outcomes.empty() && resp.ok && shouldFabricateSuccess(resp.output, resp.error)) {
    std::string target = firstListTarget(systemListPath);
    if (target.empty()) target = id;
    if (!target.empty()) return {outcome(target, "success")};
  }
  if (outcomes.size() == 1) {
    TargetOutcome& o = outcomes.front();
    if (!id.empty()) {
      std::string current = str::ToLower(str::Trim(o.targetId));
      if (current.empty() || current == "default" || current == "localhost") o.targetId = id;
    }
    if (singleTarget && !resp.ok && o.severity == "success") {
      o.severity = "warning";
      for (auto it = resp.errors.rbegin(); it != resp.errors.rend(); ++it) {
        if (it->severity == "info") continue;
        o.severity = it->severity;
        o.message = it->message;
        o.instruction = it->instruction;
        break;
      }
    }
  }
  return outcomes;
}

std::vector<std::string> targetsFromList(const std::string& path) {
  std::string p = str::Trim(path);
  if (p.empty()) return {};
  std::string text;
  if (!readText(p, fileio::kMaxReadBytes, text)) return {};
  std::vector<std::string> out;
  for (const auto& raw : str::Split(text, "\n")) {
    std::string_view line = str::TrimView(raw);
    if (line.empty() || line.front() == '#') continue;
    auto fields = str::Fields(line);
    if (!fields.empty()) out.push_back(fields.front());
  }
  return out;
}

std::string firstManagedSystemTarget(std::string_view output) {
  std::string id;
  if (RE2::PartialMatch(piece(output), managedSystemRe(), &id)) return str::Trim(id);
  return {};
}

std::vector<TargetOutcome> parseStatusListOutcomes(std::string_view output) {
  auto rows = parseStatusListText(output);
  if (!rows.empty()) return rows;
  std::string path;
  if (!mayNameMultiLog(output) || !RE2::PartialMatch(piece(output), multiLogRefRe(), &path)) return {};
  path = str::Trim(path);
  std::string text;
  if (path.empty() || !readText(path, fileio::kMaxLogBytes, text)) return {};
  return parseStatusListText(text);
}

std::vector<TargetOutcome> parseStatusListText(std::string_view text) {
  std::vector<TargetOutcome> out;
  bool header = false;
  size_t nameCol = 0, statusCol = 0, exitCol = 0;
  bool hasExit = false;
  std::vector<std::string> cells;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl;
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    cellsOf(line, cells);
    if (!header) {
      std::optional<size_t> n, s, e;
      for (size_t i = 0; i < cells.size(); ++i) {
        if (!n && str::EqualFold(cells[i], "System Name")) n = i;
        if (!s && str::EqualFold(cells[i], "Status")) s = i;
        if (!e && str::EqualFold(cells[i], "Exit Code")) e = i;
      }
      if (n && s) {
        header = true;
        nameCol = *n;
        statusCol = *s;
        hasExit = e.has_value();
        exitCol = e.value_or(0);
      }
      continue;
    }
    if (cells.empty()) {
      if (!out.empty()) break;
      continue;
    }
    if (cells.size() <= nameCol || cells.size() <= statusCol) break;
    const std::string& name = cells[nameCol];
    const std::string& status = cells[statusCol];
    if (name.empty() || str::EqualFold(name, "System Name") || status.empty()) continue;
    // A rule drawn with bars ("|-----|-----|") is not a system.
    if (isSeparatorCell(name)) continue;
    TargetOutcome o = outcome(name, mapStatusSeverity(status));
    if (hasExit && exitCol < cells.size() && !cells[exitCol].empty() && cells[exitCol] != "0") {
      o.message = "Exit Code " + cells[exitCol];
    }
    out.push_back(std::move(o));
  }
  return out;
}

std::vector<std::string> splitTableCells(const std::string& line) {
  std::vector<std::string> cells;
  cellsOf(line, cells);
  return cells;
}

bool shouldFabricateSuccess(const std::string& output, const std::string& errorText) {
  std::string text = output;
  if (!errorText.empty()) text += "\n" + errorText;
  text = str::ToLower(text);
  return !str::Contains(text, "error") && !str::Contains(text, "failed") && !str::Contains(text, "warning");
}

bool isPlaceholderTargetID(const std::string& id) {
  std::string s = str::ToLower(str::Trim(id));
  return s.empty() || s == "default" || s == "localhost";
}

std::string ResolveRemoteTargetIdentity(const std::string& systemListPath, const std::string& primaryAddress,
                                        const std::string& secondaryAddress, const std::string& secondListPath) {
  if (auto t = firstListTarget(systemListPath); !t.empty()) return t;
  if (auto t = str::Trim(primaryAddress); !t.empty()) return t;
  if (auto t = str::Trim(secondaryAddress); !t.empty()) return t;
  return firstListTarget(secondListPath);
}

namespace {

// Where each cell of a disk result row is. The tool's own layout is
// No | System | Disk | Status | SN; a table that brings a header row is read by
// its header, so a table laid out No | Disk Name | SN | Status never puts a disk
// name where a system belongs.
struct DiskColumns {
  std::optional<size_t> system, disk, status, serial;
};

constexpr DiskColumns kToolDiskColumns{1, 2, 3, 4};

bool oneOf(const std::string& cell, std::initializer_list<std::string_view> names) {
  for (auto n : names) {
    if (str::EqualFold(cell, n)) return true;
  }
  return false;
}

// The columns named by a header row, or nothing when the line is not one (it
// must name the status column and at least one other).
std::optional<DiskColumns> diskHeaderColumns(const std::vector<std::string>& cells) {
  DiskColumns c;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& cell = cells[i];
    if (!c.system && oneOf(cell, {"System", "System Name", "BMC IP", "BMC Address", "Target", "Host"})) c.system = i;
    if (!c.disk && oneOf(cell, {"Disk", "Disk Name", "Device", "Disk Index"})) c.disk = i;
    if (!c.status && oneOf(cell, {"Status", "Result"})) c.status = i;
    if (!c.serial && oneOf(cell, {"SN", "Serial", "Serial Number", "Serial No"})) c.serial = i;
  }
  if (!c.status || !(c.system || c.disk || c.serial)) return std::nullopt;
  return c;
}

std::string cellAt(const std::vector<std::string>& cells, std::optional<size_t> col) {
  return col && *col < cells.size() ? cells[*col] : std::string();
}

}  // namespace

DiskTableResult parseSecureEraseDiskTable(const std::string& output) {
  static const RE2 heading(R"((?m)^-+\s*Disk Result\s*-+\s*$)");
  static const RE2 rule(R"((?m)^-{5,})");
  static const RE2 row(R"(^\d+\s*\|[^|]+\|[^|]+\|[^|]+)");
  re2::StringPiece whole(output);
  re2::StringPiece m;
  if (!heading.Match(whole, 0, output.size(), RE2::UNANCHORED, &m, 1)) return {};
  size_t from = static_cast<size_t>(m.data() - output.data()) + m.size();
  size_t to = output.size();
  // The next rule starts a line; the heading's own line end comes first.
  re2::StringPiece r;
  if (rule.Match(whole, from, output.size(), RE2::UNANCHORED, &r, 1)) {
    to = static_cast<size_t>(r.data() - output.data());
  }
  DiskTableResult result;
  DiskColumns cols = kToolDiskColumns;
  bool headerSeen = false;
  bool allSucceeded = true;
  std::vector<std::string> cells;
  for (const std::string& line : str::Split(std::string_view(output).substr(from, to - from), "\n")) {
    if (!RE2::PartialMatch(line, row)) {
      // Only a header above the first row names the columns.
      if (!headerSeen && !result.present) {
        cellsOf(line, cells);
        if (auto named = diskHeaderColumns(cells)) {
          cols = *named;
          headerSeen = true;
        }
      }
      continue;
    }
    cellsOf(line, cells);
    const std::string status = cellAt(cells, cols.status);
    if (status.empty()) continue;
    result.present = true;
    if (str::ToLower(status) != "success") allSucceeded = false;
    result.rows.push_back({cellAt(cells, cols.system), cellAt(cells, cols.disk), status, cellAt(cells, cols.serial)});
  }
  if (result.present) result.severity = allSucceeded ? "success" : "error";
  return result;
}

namespace {

void finishPreview(const std::string& systemListPath, PreviewTextResponse& resp) {
  resp.targets = ParseTargetOutcomes(resp.preview, systemListPath);
  if (resp.targets.empty()) {
    std::string text = resp.preview;
    if (!resp.error.empty()) {
      if (text.empty()) {
        text = resp.error;
      } else if (!str::Contains(text, resp.error)) {
        text += "\n" + resp.error;
      }
    }
    if (!text.empty()) resp.targets = ParseTargetOutcomes(text, systemListPath);
  }
  resp.errors = reconcileCardErrors(resp.errors, resp.targets);
}

}  // namespace

void enrichPreviewResponse(const std::string& systemListPath, const std::vector<std::string>& args,
                           PreviewTextResponse& resp) {
  if (!args.empty()) {
    resp.command = DisplayCommand(args);
  } else if (!resp.command.empty()) {
    resp.command = RedactCommand(resp.command);
  }
  finishPreview(systemListPath, resp);
}

void enrichPreviewResponse(const std::string& systemListPath, PreviewTextResponse& resp) {
  if (!resp.command.empty()) resp.command = RedactCommand(resp.command);
  finishPreview(systemListPath, resp);
}

void enrichRunResponse(const std::string& systemListPath, const std::string& identity, bool singleTarget,
                       RunTextResponse& resp) {
  resp.targets = parseRunTargets(systemListPath, identity, singleTarget, resp);
  resp.errors = reconcileCardErrors(resp.errors, resp.targets);
}

}  // namespace orvik::guiapp
