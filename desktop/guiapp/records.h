#pragma once
// Records shared by many facade operations, with their JSON shapes. Every member
// but `ok` is left out when empty.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvik::guiapp {

using json = nlohmann::json;

// One error card.
struct OperationError {
  std::string exitCode;
  std::string programErrorCode;
  std::string description;
  std::string message;
  std::string instruction;
  std::string severity;
  std::string httpStatus;
  std::string httpReason;
  bool operator==(const OperationError&) const = default;
};
void to_json(json& j, const OperationError& v);
void from_json(const json& j, OperationError& v);

struct FirmwareRow {
  std::string name;
  std::string index;
  std::string pcbRev;
  std::string originalVer;
  std::string targetVer;
  std::string status;
  bool operator==(const FirmwareRow&) const = default;
};
void to_json(json& j, const FirmwareRow& v);

// Details read from one target's update log.
struct LogDetails {
  std::string logPath;
  std::string summary;
  std::vector<FirmwareRow> firmwares;
  std::vector<std::string> errors;
  bool stale = false;  // never sent: a newer log of the target could not be parsed
};
void to_json(json& j, const LogDetails& v);

// One result card per target.
struct TargetOutcome {
  std::string targetId;
  std::string severity;
  std::string message;
  std::string instruction;
  std::shared_ptr<LogDetails> logDetails;
};
void to_json(json& j, const TargetOutcome& v);

// One disk row of a disk-list file.
struct DiskListEntry {
  std::string target;
  std::string diskName;
  std::string serialNumber;
  std::string needPassword;
  bool operator==(const DiskListEntry&) const = default;
};
void to_json(json& j, const DiskListEntry& v);

// One disk-list file an erase will use.
struct DiskListPlanEntry {
  std::string target;
  std::string file;
  bool exists = false;
  bool folderMissing = false;  // the file's folder does not exist: the tool cannot write it
};
void to_json(json& j, const DiskListPlanEntry& v);

struct ActionResponse {
  bool ok = false;
  std::string error;
  std::vector<OperationError> errors;
};
void to_json(json& j, const ActionResponse& v);

struct PreviewTextResponse {
  bool ok = false;
  bool cancelled = false;
  uint64_t operationId = 0;
  std::string preview;
  std::string command;
  std::vector<TargetOutcome> targets;
  std::vector<DiskListEntry> disks;
  std::vector<DiskListPlanEntry> diskListPlan;
  // The systems the run would work on, and why it cannot start now when a run in
  // progress works on some of them.
  std::vector<std::string> runTargets;
  std::string targetsBusy;
  std::string error;
  std::vector<OperationError> errors;
  std::string targetTab;
};
void to_json(json& j, const PreviewTextResponse& v);

// One row of an erase's or decommission's "Disk Result" table.
struct DiskResultEntry {
  std::string system;
  std::string disk;
  std::string serialNumber;
  std::string status;
};
void to_json(json& j, const DiskResultEntry& v);

struct RunTextResponse {
  bool ok = false;
  uint64_t operationId = 0;
  std::string output;
  std::vector<TargetOutcome> targets;
  std::vector<DiskListEntry> disks;
  std::vector<DiskResultEntry> diskResults;
  std::string error;
  std::vector<OperationError> errors;
  std::string targetTab;
  std::string historyId;  // the run's record in the run history, when one was written
  bool continuing = false;  // the update goes on in a later stage (after a reboot)
};
void to_json(json& j, const RunTextResponse& v);

struct PrereqResult {
  bool ok = false;
  std::string message;
};
void to_json(json& j, const PrereqResult& v);

struct CancelOperationResponse {
  bool ok = false;
  std::string error;
};
void to_json(json& j, const CancelOperationResponse& v);

// The systems CheckRunTargets asks about: {"targets": [...]}.
struct RunTargetsQuery {
  std::vector<std::string> targets;
};
void from_json(const json& j, RunTargetsQuery& v);

// One entry of ListActiveOperations.
struct ActiveOperation {
  uint64_t id = 0;
  std::string key;        // "remote-update:run", ...
  std::string kind;       // "tracked" or "cancellable"
  std::string label;      // what the user knows it as: "remote update", ...
  int64_t startedAt = 0;  // milliseconds since 1970-01-01 UTC
};
void to_json(json& j, const ActiveOperation& v);

// GetRunningOutput: the output a running operation has streamed so far.
struct RunningOutputResponse {
  bool running = false;
  std::string key;     // "local-update:run", ...
  std::string event;   // the output event that goes on carrying it
  std::string output;  // as the events carried it: secrets masked
};
void to_json(json& j, const RunningOutputResponse& v);

}  // namespace orvik::guiapp
