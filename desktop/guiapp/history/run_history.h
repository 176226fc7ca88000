#pragma once
// The run history: one record per finished run (update, bundle sync, erase,
// decommission, disk-list generation) in the user's state folder, so that an
// operator can later prove what was updated or erased and when, and hand out a
// report of one run. A record holds only what the page was shown: the redacted
// command, the target cards, the log paths and the disk table, never the output
// or a secret.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "desktop/guiapp/records.h"
#include "internal/infra/base/result.h"

namespace orvik::guiapp {

struct RunTextResponse;
struct RunResponse;
class SecretScrubber;

// One target card of a run.
struct RunTarget {
  std::string targetId;
  std::string severity;
  std::string message;
  bool operator==(const RunTarget&) const = default;
};

// One disk of an erasure, or of a generated disk list (result empty). A disk that
// the run's disk list named but its result table did not is kept with the result
// kNotAttempted.
struct RunDisk {
  std::string target;
  std::string diskName;
  std::string serialNumber;
  std::string result;
  bool operator==(const RunDisk&) const = default;
};

inline constexpr const char* kNotAttempted = "Not attempted";

struct RunRecord {
  std::string id;
  // "local-update", "remote-update", "bundle-sync", "secure-erase",
  // "decommission" or "disk-list".
  std::string operation;
  std::string startedAt;  // UTC, 2026-12-18T00:41:07Z
  std::string endedAt;
  std::string result;    // "ok", "failed" or "cancelled"
  std::string severity;  // the worst target severity, else "success"/"error"
  std::string command;   // redacted
  std::string toolVersion;
  // Where the run happened and with what: the machine's host name, this
  // application's name and version, the tool's absolute path, and for an erasure
  // the erase method in the tool's own words (blank when it named none).
  std::string hostName;
  std::string appVersion;
  std::string toolPath;
  std::string eraseMethod;
  std::vector<std::string> logPaths;
  std::vector<RunTarget> targets;
  std::vector<std::string> errors;  // messages of the error cards
  std::vector<RunDisk> disks;
};
void to_json(json& j, const RunRecord& v);
void from_json(const json& j, RunRecord& v);

// The folder of the history: $XDG_STATE_HOME/orvik-service-gui when that is an
// absolute path, else $HOME/.local/state/orvik-service-gui.
Result<std::string> DefaultRunHistoryDir();

// The records are kept by RunHistoryStore (run_history_store.h).

// Building a record from a run's answer. `argv` is the tool's argument vector as
// run (it is redacted here, and known secrets are masked with `scrub`); `ended` is
// when the answer was complete.
using RunClock = std::chrono::system_clock;
std::string FormatUtc(RunClock::time_point t);
std::string NewRunId(RunClock::time_point started);
// `planned` (an erasure) are the disks of the disk list the run used: those the
// result table does not name are recorded as not attempted, and a result row
// without a system takes the system of its disk in the list.
RunRecord BuildRunRecord(const std::string& operation, RunClock::time_point started, RunClock::time_point ended,
                         const std::vector<std::string>& argv, const RunTextResponse& resp,
                         const SecretScrubber* scrub = nullptr, const std::vector<DiskListEntry>* planned = nullptr);
RunRecord BuildRunRecord(const std::string& operation, RunClock::time_point started, RunClock::time_point ended,
                         const std::vector<std::string>& argv, const RunResponse& resp);

// The tool's version line ("... v1.0.0 Build ...") from the start of its output.
std::string FindToolVersionLine(const std::string& output);

// The erase method the tool names in its output ("Erase method: ..."), else blank.
std::string FindEraseMethod(const std::string& output);

// The fingerprint of a record: the lower-case hex SHA-256 of its canonical JSON,
// the bytes the history stores (compact, members sorted by name).
std::string RunRecordCanonicalJson(const RunRecord& record);
std::string RunRecordFingerprint(const RunRecord& record);

struct DiskTotals {
  size_t erased = 0;
  size_t failed = 0;
  size_t notAttempted = 0;
};
DiskTotals CountDiskResults(const RunRecord& record);

// Who hands the report out; asked by the page, not part of the record.
struct ReportOperator {
  std::string name;
  std::string organisation;
};

// The report of one run: a self-contained, printable page (inline style only, no
// script, every text escaped), or a JSON document holding the record as stored
// with its fingerprint, the operator and the disk totals. An erase or
// decommission report is its certificate.
std::string RunReportTitle(const std::string& operation);
std::string RenderRunReportHtml(const RunRecord& record, const ReportOperator& by = {});
std::string RenderRunReportJson(const RunRecord& record, const ReportOperator& by = {});
std::string EscapeHtml(const std::string& text);

// ---- facade records ----
// Blank members match every run.
struct RunHistoryQuery {
  std::string operation;
  std::string result;
  int limit = 0;  // 0: no limit
  // The run started on or after `from` and on or before `to`: a UTC day
  // (2026-12-18, the whole day) or a UTC time (2026-12-18T00:41:07Z).
  std::string from;
  std::string to;
  std::string system;        // a target's or a disk's system address, whole, any case
  std::string serialNumber;  // a disk's serial number, whole, any case
};
void from_json(const json& j, RunHistoryQuery& v);

struct RunHistoryResponse {
  bool ok = false;
  std::vector<RunRecord> records;
  size_t total = 0;  // matching runs, also those past the limit
  std::string error;
};
void to_json(json& j, const RunHistoryResponse& v);

// Deletes the records of the runs that started before a UTC day.
struct RunHistoryDeleteRequest {
  std::string olderThan;  // 2026-12-18: runs started before that day
};
void from_json(const json& j, RunHistoryDeleteRequest& v);

struct RunHistoryDeleteResponse {
  bool ok = false;
  size_t deleted = 0;
  std::string error;
};
void to_json(json& j, const RunHistoryDeleteResponse& v);

struct RunRecordResponse {
  bool ok = false;
  RunRecord record;
  std::string error;
};
void to_json(json& j, const RunRecordResponse& v);

// A report of one run to write (html, json or pdf) or, with no path, to answer as
// HTML for the browser to print. An existing file is replaced only with
// `overwrite`; without it the answer says `exists`.
struct RunReportRequest {
  std::string id;
  std::string format;
  std::string path;
  bool overwrite = false;
  std::string operatorName;
  std::string organisation;
};
void from_json(const json& j, RunReportRequest& v);

struct RunReportResponse {
  bool ok = false;
  std::string path;
  bool exists = false;
  std::string html;  // RenderRunReport only
  std::string error;
  std::vector<OperationError> errors;
};
void to_json(json& j, const RunReportResponse& v);

// Which report formats this window writes itself ("pdf" only where it prints).
struct ReportFormatsResponse {
  std::vector<std::string> formats;
};
void to_json(json& j, const ReportFormatsResponse& v);

}  // namespace orvik::guiapp
