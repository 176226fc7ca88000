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

// One disk of an erasure, or of a generated disk list (result empty).
struct RunDisk {
  std::string target;
  std::string diskName;
  std::string serialNumber;
  std::string result;
  bool operator==(const RunDisk&) const = default;
};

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
RunRecord BuildRunRecord(const std::string& operation, RunClock::time_point started, RunClock::time_point ended,
                         const std::vector<std::string>& argv, const RunTextResponse& resp,
                         const SecretScrubber* scrub = nullptr);
RunRecord BuildRunRecord(const std::string& operation, RunClock::time_point started, RunClock::time_point ended,
                         const std::vector<std::string>& argv, const RunResponse& resp);

// The tool's version line ("... v1.0.0 Build ...") from the start of its output.
std::string FindToolVersionLine(const std::string& output);

// The report of one run: a self-contained, printable page (inline style only, no
// script, every text escaped), or the record as indented JSON.
std::string RenderRunReportHtml(const RunRecord& record);
std::string RenderRunReportJson(const RunRecord& record);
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

}  // namespace orvik::guiapp
