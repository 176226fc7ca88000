#pragma once
// The tool's per-target update logs: which ones a run created or changed, what
// their firmware tables say, which target card each belongs to, and how the cards
// are rated from them. Also the read-only view of one log file for the page.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/guiapp/records.h"

namespace orvik::guiapp {

// The tool's log directory: <working directory>/RidorivoUpdate/log.
std::string ridorivoLogDir();

struct logFileInfo {
  int64_t mtime = 0;  // nanoseconds since 1970-01-01 UTC
  int64_t size = 0;
  bool operator==(const logFileInfo&) const = default;
};
// File name (not path) to its information.
using LogSnapshot = std::map<std::string, logFileInfo>;

// The "*.log" files of a directory; empty when it cannot be read.
LogSnapshot SnapshotLogDir(const std::string& dir);
// Full paths of the files of `after` that are new or changed against `before`.
std::vector<std::string> changedLogs(const std::string& dir, const LogSnapshot& before,
                                     const LogSnapshot& after);

// "<prefix>_<target>_<timestamp>.log": the target piece and the timestamp piece.
struct LogFileName {
  std::string target;
  std::string timestamp;
  bool validTimestamp = false;  // "YYYY-MM-DD-hh-mm-ss", comparable as text
};
// Absent when the name has fewer than three pieces.
std::optional<LogFileName> parseLogFileName(const std::string& fileName);
// Trimmed, brackets removed, ":" written "-", lower case: an IPv6 address and its
// file-name form give the same key.
std::string normalizeLogHost(const std::string& host);

// Details of one update log: its firmware table, "[ERROR]" lines and the
// "no update task" summary. Absent for an unreadable log, a dry run's log, or a
// log with neither a table nor the summary.
std::optional<LogDetails> ParseLogFile(const std::string& path);
// Rows of a firmware table body (its lines, LF or CR LF ended); continuation lines
// (empty first cell) extend the row above.
std::vector<FirmwareRow> parseTableRows(std::string_view body);
// Cells of "|a|b|c|" without the outer bars, untrimmed.
std::vector<std::string> splitTableRow(const std::string& line);
// "error" on a FAILED row, "warning" on a row that is neither SUCCESS nor SKIP,
// else "success" (also for no rows).
std::string severityFromFirmwareStatus(const std::vector<FirmwareRow>& rows);

// A copy of `outcomes` with the details of the logs that changed since `before`
// (newest log per target wins); the input itself when no changed log was parsed.
std::vector<TargetOutcome> AttachLogDetails(const std::vector<TargetOutcome>& outcomes,
                                            const std::string& logDir, const LogSnapshot& before);
// One card for `id` with no severity when the list is empty and `id` is not blank.
std::vector<TargetOutcome> ensureSingleTargetPlaceholder(std::vector<TargetOutcome> outcomes,
                                                         const std::string& id);
// Rates every card from its log details, the run's ok flag and its error cards.
std::vector<TargetOutcome>& applyLogSeverity(std::vector<TargetOutcome>& outcomes, bool ok,
                                             const std::vector<OperationError>& cards,
                                             bool singleTarget);
// When the remote run announces that it continues on its own, its continuing
// error cards become "info" cards that say what happens next.
void markAutoContinueInfo(std::vector<OperationError>& cards, const std::string& output);

struct ReadLogFileResponse {
  bool ok = false;
  std::string path;
  std::string content;
  std::string error;
};
void to_json(nlohmann::json& j, const ReadLogFileResponse& v);

// ReadLogFile against a given log directory (the facade passes ridorivoLogDir()).
ReadLogFileResponse readLogFileIn(const std::string& logDir, const std::string& path);

}  // namespace orvik::guiapp
