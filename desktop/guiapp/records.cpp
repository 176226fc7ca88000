#include "desktop/guiapp/records.h"

#include "internal/infra/base/json_util.h"

namespace orvik::guiapp {

using jsonutil::PutIfNotEmpty;

void to_json(json& j, const OperationError& v) {
  j = json::object();
  PutIfNotEmpty(j, "exitCode", v.exitCode);
  PutIfNotEmpty(j, "programErrorCode", v.programErrorCode);
  PutIfNotEmpty(j, "description", v.description);
  PutIfNotEmpty(j, "message", v.message);
  PutIfNotEmpty(j, "instruction", v.instruction);
  PutIfNotEmpty(j, "severity", v.severity);
  PutIfNotEmpty(j, "httpStatus", v.httpStatus);
  PutIfNotEmpty(j, "httpReason", v.httpReason);
}

void from_json(const json& j, OperationError& v) {
  jsonutil::GetIfPresent(j, "exitCode", v.exitCode);
  jsonutil::GetIfPresent(j, "programErrorCode", v.programErrorCode);
  jsonutil::GetIfPresent(j, "description", v.description);
  jsonutil::GetIfPresent(j, "message", v.message);
  jsonutil::GetIfPresent(j, "instruction", v.instruction);
  jsonutil::GetIfPresent(j, "severity", v.severity);
  jsonutil::GetIfPresent(j, "httpStatus", v.httpStatus);
  jsonutil::GetIfPresent(j, "httpReason", v.httpReason);
}

void to_json(json& j, const FirmwareRow& v) {
  j = json{{"name", v.name}};
  PutIfNotEmpty(j, "index", v.index);
  PutIfNotEmpty(j, "pcbRev", v.pcbRev);
  PutIfNotEmpty(j, "originalVer", v.originalVer);
  PutIfNotEmpty(j, "targetVer", v.targetVer);
  j["status"] = v.status;
}

void to_json(json& j, const LogDetails& v) {
  j = json::object();
  PutIfNotEmpty(j, "logPath", v.logPath);
  PutIfNotEmpty(j, "summary", v.summary);
  PutIfNotEmpty(j, "firmwares", v.firmwares);
  PutIfNotEmpty(j, "errors", v.errors);
}

void to_json(json& j, const TargetOutcome& v) {
  j = json{{"targetId", v.targetId}, {"severity", v.severity}};
  PutIfNotEmpty(j, "message", v.message);
  PutIfNotEmpty(j, "instruction", v.instruction);
  if (v.logDetails) j["logDetails"] = *v.logDetails;
}

void to_json(json& j, const DiskListEntry& v) {
  j = json::object();
  PutIfNotEmpty(j, "target", v.target);
  PutIfNotEmpty(j, "diskName", v.diskName);
  PutIfNotEmpty(j, "serialNumber", v.serialNumber);
  PutIfNotEmpty(j, "needPassword", v.needPassword);
}

void to_json(json& j, const DiskListPlanEntry& v) {
  j = json::object();
  PutIfNotEmpty(j, "target", v.target);
  PutIfNotEmpty(j, "file", v.file);
  PutIfNotEmpty(j, "exists", v.exists);
  PutIfNotEmpty(j, "folderMissing", v.folderMissing);
}

void to_json(json& j, const ActionResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "error", v.error);
  PutIfNotEmpty(j, "errors", v.errors);
}

void from_json(const json& j, RunTargetsQuery& v) {
  if (auto t = j.find("targets"); t != j.end() && t->is_array()) {
    for (const auto& e : *t) {
      if (e.is_string()) v.targets.push_back(e.get<std::string>());
    }
  }
}

void to_json(json& j, const PreviewTextResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "cancelled", v.cancelled);
  PutIfNotEmpty(j, "operationId", v.operationId);
  PutIfNotEmpty(j, "preview", v.preview);
  PutIfNotEmpty(j, "command", v.command);
  PutIfNotEmpty(j, "targets", v.targets);
  PutIfNotEmpty(j, "disks", v.disks);
  PutIfNotEmpty(j, "diskListPlan", v.diskListPlan);
  PutIfNotEmpty(j, "runTargets", v.runTargets);
  PutIfNotEmpty(j, "targetsBusy", v.targetsBusy);
  PutIfNotEmpty(j, "error", v.error);
  PutIfNotEmpty(j, "errors", v.errors);
  PutIfNotEmpty(j, "targetTab", v.targetTab);
}

void to_json(json& j, const DiskResultEntry& v) {
  j = json::object();
  PutIfNotEmpty(j, "system", v.system);
  PutIfNotEmpty(j, "disk", v.disk);
  PutIfNotEmpty(j, "serialNumber", v.serialNumber);
  PutIfNotEmpty(j, "status", v.status);
}

void to_json(json& j, const RunTextResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "operationId", v.operationId);
  PutIfNotEmpty(j, "output", v.output);
  PutIfNotEmpty(j, "targets", v.targets);
  PutIfNotEmpty(j, "disks", v.disks);
  PutIfNotEmpty(j, "diskResults", v.diskResults);
  PutIfNotEmpty(j, "error", v.error);
  PutIfNotEmpty(j, "errors", v.errors);
  PutIfNotEmpty(j, "targetTab", v.targetTab);
  PutIfNotEmpty(j, "historyId", v.historyId);
  if (v.continuing) j["continuing"] = true;
}

void to_json(json& j, const PrereqResult& v) { j = json{{"ok", v.ok}, {"message", v.message}}; }

void to_json(json& j, const CancelOperationResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "error", v.error);
}

void to_json(json& j, const RunningOutputResponse& v) {
  j = json{{"running", v.running}, {"key", v.key}, {"event", v.event}, {"output", v.output}};
}

void to_json(json& j, const ActiveOperation& v) {
  j = json{{"id", v.id}, {"key", v.key}, {"kind", v.kind}, {"startedAt", v.startedAt}};
  PutIfNotEmpty(j, "label", v.label);
}

}  // namespace orvik::guiapp
