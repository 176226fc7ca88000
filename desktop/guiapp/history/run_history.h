#pragma once
// The run history: one JSON line per finished run (update, bundle sync, erase,
// decommission, disk-list generation) in the user's state folder, so that an
// operator can later prove what was updated or erased and when, and hand out a
// report of one run. A record holds only what the page was shown: the redacted
// command, the target cards, the log paths and the disk table, never the output
// or a secret.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <mutex>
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

// Appends and reads the records. Each append is a single write of a whole line to
// a file opened for appending, then flushed to disk, so a crash loses at most the
// line being written; such a torn line is skipped when reading and never glued to
// the next record. When the file would grow past maxBytes it is renamed to
// history.1.jsonl (replacing the older one) and a new file is started, so the
// history keeps at most twice maxBytes and never less than the last full file.
class RunHistoryStore {
 public:
  static constexpr size_t kDefaultMaxBytes = size_t{2} << 20;
  static constexpr const char* kFileName = "history.jsonl";
  static constexpr const char* kRotatedName = "history.1.jsonl";

  explicit RunHistoryStore(std::string dir, size_t maxBytes = kDefaultMaxBytes);

  MaybeError Append(const RunRecord& record);
  // Every readable record, newest first. A missing history is empty.
  Result<std::vector<RunRecord>> Load() const;
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  size_t maxBytes_;
  mutable std::mutex mu_;
};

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
struct RunHistoryQuery {
  std::string operation;  // blank: every operation
  std::string result;     // blank: every result
  int limit = 0;          // 0: no limit
};
void from_json(const json& j, RunHistoryQuery& v);

struct RunHistoryResponse {
  bool ok = false;
  std::vector<RunRecord> records;
  std::string error;
};
void to_json(json& j, const RunHistoryResponse& v);

struct RunRecordResponse {
  bool ok = false;
  RunRecord record;
  std::string error;
};
void to_json(json& j, const RunRecordResponse& v);

}  // namespace orvik::guiapp
