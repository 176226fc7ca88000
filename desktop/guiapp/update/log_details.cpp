#include "desktop/guiapp/update/log_details.h"

#include <re2/re2.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string_view>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/update/target_outcomes.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"

namespace orvik::guiapp {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoTaskSentence = "No update task is generated.";
constexpr const char* kUpToDateSummary = "No update required. Firmware is already up-to-date.";
constexpr std::string_view kNothingPerformed = "No firmware update was performed.";
constexpr const char* kNoLogMessage = "Update log file is not available for this target.";
constexpr const char* kStaleMessage =
    "The latest update log for this target could not be parsed. Details are from an earlier stage.";
constexpr const char* kAutoContinueMarker = "Execute via Remote_INB/Remote_RHI method.";
constexpr const char* kAddOptionMessage = "The Orvik Service will add the required option and continue.";
constexpr size_t kMaxLogDisplayBytes = 5242880;

// Reads a whole log; false when it cannot be read, is no regular file (a pipe
// named like a log must not hold the run) or is beyond any real log's size.
bool readFile(const std::string& path, std::string& out) {
  auto data = fileio::ReadRegularFile(path, fileio::kMaxLogBytes);
  if (!data.ok()) return false;
  out = std::move(*data);
  return true;
}

// One candidate log of a target during matching.
struct logEntry {
  std::string path;
  std::string name;
  std::string host;  // the target piece of the name, as written
  int64_t mtime = 0;
  std::shared_ptr<LogDetails> details;  // null for a log that could not be parsed
};

bool logEntryIsNewer(const logEntry& a, const logEntry& b) {
  auto na = parseLogFileName(a.name);
  auto nb = parseLogFileName(b.name);
  if (na && nb && na->validTimestamp && nb->validTimestamp) return na->timestamp > nb->timestamp;
  return a.mtime > b.mtime;
}

// Keeps the newest entry per key; on a tie the entry seen first stays.
void keepNewest(std::map<std::string, logEntry>& byKey, const std::string& key, logEntry entry) {
  auto it = byKey.find(key);
  if (it == byKey.end()) {
    byKey.emplace(key, std::move(entry));
  } else if (logEntryIsNewer(entry, it->second)) {
    it->second = std::move(entry);
  }
}

std::string withOldMessage(const char* lead, const std::string& old) {
  std::string out = lead;
  if (!str::Trim(old).empty()) out += "\n" + old;
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string ridorivoLogDir() {
  std::error_code ec;
  fs::path base = fs::current_path(ec);
  if (ec) base = ".";
  return (base / "RidorivoUpdate" / "log").string();
}

LogSnapshot SnapshotLogDir(const std::string& dir) {
  LogSnapshot snap;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec) return snap;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (!name.ends_with(".log")) continue;
    // One stat per entry: a directory of thousands of logs is listed before and
    // after every run. It follows links; anything but a regular file (a
    // directory, a pipe) has no size to compare and is left out.
    struct stat st {};
    if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    snap[name] = logFileInfo{mtime, static_cast<int64_t>(st.st_size)};
  }
  return snap;
}

std::vector<std::string> changedLogs(const std::string& dir, const LogSnapshot& before, const LogSnapshot& after) {
  std::vector<std::string> out;
  for (const auto& [name, info] : after) {
    auto it = before.find(name);
    if (it == before.end() || !(it->second == info)) out.push_back((fs::path(dir) / name).string());
  }
  return out;
}

std::optional<LogFileName> parseLogFileName(const std::string& fileName) {
  std::string_view base(fileName);
  if (base.ends_with(".log")) base.remove_suffix(4);
  auto pieces = str::Split(base, "_");
  if (pieces.size() < 3) return std::nullopt;
  LogFileName n;
  n.target = pieces[pieces.size() - 2];
  n.timestamp = pieces.back();
  const std::string& ts = n.timestamp;
  bool valid = ts.size() == 19;
  for (size_t i = 0; valid && i < ts.size(); ++i) {
    bool dash = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
    valid = dash ? ts[i] == '-' : isDigit(ts[i]);
  }
  n.validTimestamp = valid;
  return n;
}

std::string normalizeLogHost(const std::string& host) {
  std::string s = str::TrimChars(str::Trim(host), "[]");
  for (auto& c : s) {
    if (c == ':') c = '-';
  }
  return str::ToLower(s);
}

namespace {

// Cells of "|a|b|c|" without the outer bars, untrimmed, as views of the line.
// Reuses `cells`, so a long table costs no allocation per row.
void tableRowCells(std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  if (line.starts_with('|')) line.remove_prefix(1);
  if (line.ends_with('|')) line.remove_suffix(1);
  size_t from = 0;
  for (;;) {
    const size_t bar = line.find('|', from);
    if (bar == std::string_view::npos) {
      cells.push_back(line.substr(from));
      return;
    }
    cells.push_back(line.substr(from, bar - from));
    from = bar + 1;
  }
}

// The lines of `text` that hold `needle`, each once, without their line ends.
// The needle is sought over the whole text (a fast scan), not line by line.
std::vector<std::string_view> linesHolding(std::string_view text, std::string_view needle) {
  std::vector<std::string_view> lines;
  for (size_t at = text.find(needle); at != std::string_view::npos;) {
    const size_t nl = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const size_t start = nl == std::string_view::npos ? 0 : nl + 1;
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    at = end < text.size() ? text.find(needle, end + 1) : std::string_view::npos;
  }
  return lines;
}

// A table border ("+----+---+"), the line already trimmed.
bool isTableBorder(std::string_view line) {
  return line.size() >= 3 && line.front() == '+' && line.back() == '+' &&
         line.find_first_not_of("+-") == std::string_view::npos;
}

}  // namespace

std::vector<std::string> splitTableRow(const std::string& line) {
  std::vector<std::string_view> cells;
  tableRowCells(line, cells);
  return {cells.begin(), cells.end()};
}

namespace {

// Reads a table body line by line; continuation lines extend the row above.
class tableRowReader {
 public:
  void line(std::string_view line) {
    if (!line.starts_with('|')) return;
    tableRowCells(line, cells_);
    if (cells_.size() < 6) return;
    const std::string_view first = str::TrimView(cells_[0]);
    if (!first.empty()) {
      if (str::EqualFold(first, "Firmware Name")) return;
      rows_.push_back({std::string(first), str::Trim(cells_[1]), str::Trim(cells_[2]), str::Trim(cells_[3]),
                       str::Trim(cells_[4]), str::Trim(cells_[5])});
      return;
    }
    if (rows_.empty()) return;
    // A wrapped cell continues on the next line with the first cell left empty.
    FirmwareRow& row = rows_.back();
    // Every field is kept trimmed, so a piece is only appended: rebuilding the
    // whole field per row would cost time quadratic in a long wrapped cell.
    auto extend = [](std::string& field, std::string_view more) { field.append(str::TrimView(more)); };
    extend(row.index, cells_[1]);
    extend(row.pcbRev, cells_[2]);
    extend(row.originalVer, cells_[3]);
    extend(row.targetVer, cells_[4]);
    if (row.status.empty()) row.status = str::Trim(cells_[5]);
  }

  std::vector<FirmwareRow> take() { return std::move(rows_); }

 private:
  std::vector<FirmwareRow> rows_;
  std::vector<std::string_view> cells_;  // reused: a long table costs no allocation per row
};

// Calls fn(line) for each line of text, without its LF or CR LF end.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    pos = end + 1;
    fn(line);
  }
}

}  // namespace

std::vector<FirmwareRow> parseTableRows(std::string_view body) {
  tableRowReader reader;
  forEachLine(body, [&](std::string_view line) { reader.line(line); });
  return reader.take();
}

std::string severityFromFirmwareStatus(const std::vector<FirmwareRow>& rows) {
  std::string result = "success";
  for (const auto& row : rows) {
    std::string s = str::Trim(row.status);
    for (auto& c : s) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (s == "FAILED") return "error";
    if (s != "SUCCESS" && s != "SKIP") result = "warning";
  }
  return result;
}

std::optional<LogDetails> ParseLogFile(const std::string& path) {
  static const RE2 dryRun(R"(--dry[-_]run)");
  std::string content;
  // Lines of any length are read: a long line is no reason to lose the table.
  if (!readFile(path, content)) return std::nullopt;

  const std::string_view text(content);
  // The sentences sought are rare: each is sought once over the whole text rather
  // than in every line, and only the lines holding it are read.
  for (std::string_view line : linesHolding(text, "Executed command:")) {
    if (RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), dryRun)) return std::nullopt;
  }
  std::vector<std::string> errorLines;
  for (std::string_view line : linesHolding(text, "[ERROR]")) {
    errorLines.push_back(RedactExecutedCommandLines(std::string(line)));
  }
  const bool noTask = text.find(kNoTaskSentence) != std::string_view::npos;

  // The table is the text between the last two border lines. Each stretch between
  // two borders is read as a table body while the log is walked once; the last
  // one closed by a border is the table.
  size_t borders = 0;
  tableRowReader open;
  std::vector<FirmwareRow> closed;
  forEachLine(text, [&](std::string_view line) {
    if (isTableBorder(str::TrimView(line))) {
      ++borders;
      closed = open.take();
      open = tableRowReader();
      return;
    }
    if (borders > 0) open.line(line);
  });

  LogDetails details;
  details.logPath = path;
  if (noTask) details.summary = kUpToDateSummary;
  if (borders >= 3 && !closed.empty()) {
    details.firmwares = std::move(closed);
    details.errors = std::move(errorLines);
    return details;
  }
  if (!details.summary.empty()) return details;
  return std::nullopt;
}

std::vector<TargetOutcome> AttachLogDetails(const std::vector<TargetOutcome>& outcomes, const std::string& logDir,
                                            const LogSnapshot& before) {
  const LogSnapshot after = SnapshotLogDir(logDir);
  const auto changed = changedLogs(logDir, before, after);
  if (changed.empty()) return outcomes;

  std::map<std::string, logEntry> parsed, unparsed;
  for (const auto& path : changed) {
    // changedLogs joined the directory and the name with a separator.
    std::string name = path.substr(path.find_last_of('/') + 1);
    auto info = after.find(name);
    if (info == after.end()) continue;
    auto fileName = parseLogFileName(name);
    logEntry entry{path, name, fileName ? fileName->target : std::string(), info->second.mtime, nullptr};
    std::string key = normalizeLogHost(entry.host);
    if (key.empty()) key = path;
    if (auto details = ParseLogFile(path)) {
      entry.details = std::make_shared<LogDetails>(std::move(*details));
      keepNewest(parsed, key, std::move(entry));
      continue;
    }
    std::string content;
    if (readFile(path, content) && content.find(kNothingPerformed) != std::string::npos) continue;
    keepNewest(unparsed, key, std::move(entry));
  }
  if (parsed.empty()) return outcomes;

  std::vector<TargetOutcome> out = outcomes;
  std::set<std::string> used;
  for (auto& o : out) {
    std::string key = normalizeLogHost(o.targetId);
    auto p = parsed.find(key);
    if (p == parsed.end()) continue;
    // Each card owns its details: the first card of a target takes the parsed ones
    // (nothing else keeps them), a later card of the same target gets a copy. The
    // stale mark depends on the target alone, so a copy made after it was set is
    // marked as it would be anyway.
    const bool firstUse = used.insert(key).second;
    auto details = firstUse ? p->second.details : std::make_shared<LogDetails>(*p->second.details);
    auto u = unparsed.find(key);
    if (u != unparsed.end() && logEntryIsNewer(u->second, p->second)) details->stale = true;
    o.logDetails = std::move(details);
  }
  if (out.size() == 1 && !out.front().logDetails) {
    const logEntry* only = nullptr;
    size_t count = 0;
    for (const auto& [key, entry] : parsed) {
      if (used.count(key) || str::EqualFold(entry.host, "localhost")) continue;
      only = &entry;
      ++count;
    }
    if (count == 1) out.front().logDetails = std::make_shared<LogDetails>(*only->details);
  }
  return out;
}

std::vector<TargetOutcome> ensureSingleTargetPlaceholder(std::vector<TargetOutcome> outcomes, const std::string& id) {
  std::string trimmed = str::Trim(id);
  if (!outcomes.empty() || trimmed.empty()) return outcomes;
  TargetOutcome o;
  o.targetId = trimmed;
  outcomes.push_back(std::move(o));
  return outcomes;
}

std::vector<TargetOutcome>& applyLogSeverity(std::vector<TargetOutcome>& outcomes, bool ok,
                                             const std::vector<OperationError>& cards, bool singleTarget) {
  std::optional<std::string> runSeverity;
  if (singleTarget && !ok) {
    runSeverity = "warning";
    for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
      if (it->severity != "info") {
        runSeverity = it->severity;
        break;
      }
    }
  }
  for (auto& o : outcomes) {
    const std::string previous = o.severity;
    const bool tolerated = singleTarget ? ok : previous != "error";
    std::string rated;
    if (!o.logDetails) {
      rated = tolerated ? "warning" : "error";
      o.message = withOldMessage(kNoLogMessage, o.message);
    } else if (o.logDetails->stale && !tolerated) {
      rated = "error";
      o.message = withOldMessage(kStaleMessage, o.message);
    } else {
      rated = severityFromFirmwareStatus(o.logDetails->firmwares);
    }
    if (!singleTarget) {
      // An unrated placeholder has nothing to keep.
      o.severity = (!previous.empty() && severityRank(previous) >= severityRank(rated)) ? previous : rated;
    } else if (runSeverity) {
      o.severity = severityRank(*runSeverity) > severityRank(rated) ? *runSeverity : rated;
    } else {
      o.severity = rated;
    }
  }
  if (!singleTarget && !ok) {
    bool anyProblem = false;
    for (const auto& o : outcomes) anyProblem = anyProblem || o.severity == "error" || o.severity == "warning";
    if (!anyProblem) {
      for (auto& o : outcomes) {
        if (o.severity == "success") o.severity = "warning";
      }
    }
  }
  return outcomes;
}

void markAutoContinueInfo(std::vector<OperationError>& cards, const std::string& output) {
  if (output.find(kAutoContinueMarker) == std::string::npos) return;
  static const std::map<std::string, std::string> kContinuing = {
      {"92", "The Orvik Service will reboot the managed system and continue the update."},
      {"97", "The Orvik Service will reboot the system and continue the update."},
      {"98", "The update tool rebooted the system. The Orvik Service will wait for the system to come back and "
             "continue."},
      {"190", "The Orvik Service will run the power-off flow and continue the update."},
      {"254", "The update will continue automatically."},
  };
  for (size_t i = 0; i < cards.size(); ++i) {
    OperationError& card = cards[i];
    auto hit = kContinuing.find(str::Trim(card.exitCode));
    if (hit != kContinuing.end()) {
      card.severity = "info";
      card.message = hit->second;
      card.instruction.clear();
      continue;
    }
    if (str::Trim(card.programErrorCode) != "505.6") continue;
    for (size_t j = i + 1; j < cards.size(); ++j) {
      std::string next = str::Trim(cards[j].exitCode);
      if (next.empty()) continue;
      if (next == "97" || next == "190") {
        card.severity = "info";
        card.message = kAddOptionMessage;
        card.instruction.clear();
      }
      break;
    }
  }
}

void to_json(nlohmann::json& j, const ReadLogFileResponse& v) {
  j = nlohmann::json{{"ok", v.ok}};
  jsonutil::PutIfNotEmpty(j, "path", v.path);
  jsonutil::PutIfNotEmpty(j, "content", v.content);
  jsonutil::PutIfNotEmpty(j, "error", v.error);
}

ReadLogFileResponse readLogFileIn(const std::string& logDir, const std::string& rawPath) {
  ReadLogFileResponse r;
  auto fail = [&r](std::string message) {
    r.ok = false;
    r.error = std::move(message);
    return r;
  };
  const std::string requested = str::Trim(rawPath);
  if (requested.empty()) return fail("Log path is required.");

  // Both sides are resolved through their links, so neither a link inside the log
  // directory nor a linked log directory leads the check astray.
  std::error_code ec;
  fs::path file = fs::canonical(fs::absolute(requested, ec), ec);
  if (ec) return fail(ec.message());
  fs::path dir = fs::canonical(fs::absolute(logDir, ec), ec);
  if (ec) return fail(ec.message());

  fs::path rel = file.lexically_relative(dir);
  const std::string relText = rel.generic_string();
  if (rel.empty() || relText == ".." || relText.starts_with("../")) return fail("Log path is not allowed.");

  const std::string fileText = file.string();
  size_t slash = fileText.find_last_of("/\\");
  size_t dot = fileText.find_last_of('.');
  bool logExt = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                str::EqualFold(std::string_view(fileText).substr(dot), ".log");
  fs::file_status st = fs::status(file, ec);
  if (ec) return fail(ec.message());
  if (!logExt || fs::is_directory(st)) return fail("Not a log file.");
  uintmax_t size = fs::file_size(file, ec);
  if (ec) return fail(ec.message());
  auto tooLarge = [&](uintmax_t n) {
    return fail("Log file is too large to display (" + std::to_string(n) + " bytes; limit " +
                std::to_string(kMaxLogDisplayBytes) + ").");
  };
  if (size > kMaxLogDisplayBytes) return tooLarge(size);

  // The bounded reader checks the opened file again: one swapped for a pipe since
  // the check is refused, and one that grew past the limit is not read whole.
  auto content = fileio::ReadRegularFile(file, kMaxLogDisplayBytes, fileio::ErrorText::ReasonOnly);
  if (!content.ok()) return fail(content.error().message);

  r.ok = true;
  r.path = fileText;
  r.content = RedactExecutedCommandLines(std::move(*content));
  return r;
}

ReadLogFileResponse App::ReadLogFile(const std::string& path) { return readLogFileIn(ridorivoLogDir(), path); }

}  // namespace orvik::guiapp
