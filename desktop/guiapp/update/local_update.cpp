// The local update operations: option lists, the firmware list of this machine,
// the dry-run preview and the run with its log-rated target cards.
#include "desktop/guiapp/update/local_update.h"

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/exclusive_targets.h"
#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/update/log_details.h"
#include "desktop/guiapp/update/run_verdict.h"
#include "desktop/guiapp/output_redaction.h"
#include "desktop/guiapp/history/run_history.h"
#include "desktop/guiapp/update/target_outcomes.h"
#include "desktop/guiapp/tool_run.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/runner.h"
#include "internal/service/core/acceptance.h"
#include "internal/service/core/tool_path.h"
#include "internal/service/update/bundle_info.h"
#include "internal/service/update/local_update_cmd.h"

namespace orvik::guiapp {

using jsonutil::GetIfPresent;
using jsonutil::PutIfNotEmpty;

void readUpdateOptions(const json& j, UpdateOptions& v) {
  GetIfPresent(j, "isBundle", v.isBundle);
  GetIfPresent(j, "forward", v.forward);
  GetIfPresent(j, "skipCurpkgCheck", v.skipCurpkgCheck);
  GetIfPresent(j, "skipDependCheck", v.skipDependCheck);
  GetIfPresent(j, "reboot", v.reboot);
  GetIfPresent(j, "rollbackVersion", v.rollbackVersion);
  GetIfPresent(j, "updateTargetVersion", v.updateTargetVersion);
  GetIfPresent(j, "firmwareCfg", v.firmwareCfg);
  GetIfPresent(j, "rcFile", v.rcFile);
  v.firmwareList.clear();
  if (!j.is_object()) return;
  auto it = j.find("firmwareList");
  if (it == j.end() || !it->is_object()) return;
  for (const auto& [name, chosen] : it->items()) {
    if (chosen.is_boolean()) v.firmwareList[name] = chosen.get<bool>();
  }
}

void fillCommandOptions(const UpdateOptions& v, model::Command& c) {
  c.IsBundle = v.isBundle;
  c.Forward = v.forward;
  c.SkipCurpkgCheck = v.skipCurpkgCheck;
  c.SkipDependCheck = v.skipDependCheck;
  c.Reboot = v.reboot;
  c.RollbackVersion = v.rollbackVersion;
  c.UpdateTargetVersion = v.updateTargetVersion;
  c.FirmwareList = v.firmwareList;
  c.FirmwareCfg = v.firmwareCfg;
  c.RcFile = v.rcFile;
}

void from_json(const json& j, LocalUpdateRequest& v) {
  readUpdateOptions(j, v);
  GetIfPresent(j, "localInterface", v.localInterface);
  GetIfPresent(j, "action", v.action);
  GetIfPresent(j, "bmcUsername", v.bmcUsername);
  GetIfPresent(j, "bmcPassword", v.bmcPassword);
  GetIfPresent(j, "poweroff", v.poweroff);
}

void to_json(json& j, const FirmwareListResponse& v) {
  putQueryFields(j, v);
  PutIfNotEmpty(j, "firmwareTypes", v.firmwareTypes);
  PutIfNotEmpty(j, "bundleIds", v.bundleIds);
}

model::LocalUpdateCommand toLocalUpdateCommand(const LocalUpdateRequest& req) {
  model::LocalUpdateCommand c;
  fillCommandOptions(req, c);
  c.IsContinue = req.action == update::kActionContinue;
  c.Action = req.action;
  c.LocalInterface = req.localInterface;
  c.BMC_Username = req.bmcUsername;
  c.BMC_Password = req.bmcPassword;
  c.Poweroff = req.poweroff;
  return c;
}

namespace {

constexpr const char* kLocalIdentity = "localhost";

// Everything of a tool run that the page may see, with echoed command lines
// redacted.
std::string shown(const std::string& output) { return RedactExecutedCommandLines(output); }

// The password the Redfish host interface passes to the tool.
SecretScrubber scrubberFor(const LocalUpdateRequest& r) { return SecretScrubber({r.bmcPassword}); }

struct FirmwareQuery {
  uint64_t id;
  ContextPtr ctx;

  FirmwareListResponse cancelledResponse() const {
    FirmwareListResponse r;
    r.cancelled = true;
    r.operationId = id;
    return r;
  }
  FirmwareListResponse failure(const std::string& error, std::vector<OperationError> cards,
                               const std::string& output) const {
    FirmwareListResponse r;
    r.operationId = id;
    r.error = error;
    r.errors = cards.empty() ? oneErrorCard(error) : std::move(cards);
    r.output = str::Trim(output);
    return r;
  }
  FirmwareListResponse runFailure(const cmdexec::OptResult& res, const std::string& output) const {
    Failure f = failureFromCommandResult(res);
    return failure(shown(cliErrorText(f.text, output)), std::move(f.cards), output);
  }
  FirmwareListResponse messageFailure(const std::string& message, const std::string& output) const {
    return failure(message, oneErrorCard(message), output);
  }
};

}  // namespace

std::vector<std::string> App::GetLocalUpdateInterfaces() {
  return {update::kInband, update::kRedfishHostInterface};
}

std::vector<std::string> App::GetLocalUpdateActions() {
  return {update::kActionForceInit, update::kActionContinue};
}

FirmwareListResponse App::GetLocalUpdateFirmwareList(const LocalUpdateRequest& req) {
  OperationScope op(*this, beginCancellableOperation("local-update:firmware"));
  const FirmwareQuery q{op.id(), op.ctx()};

  auto [identityRaw, identityRes] =
      cmdexec::ExecRidorivoContext(op.ctx(), update::BuildLocalSystemIdentityArgv(req.rcFile));
  if (runCancelled(identityRes, op.ctx())) return q.cancelledResponse();
  const std::string identityOut = shown(identityRaw);
  if (identityRes) return q.runFailure(identityRes, identityOut);

  const std::string ppm = update::ParsePPM(identityOut);
  if (ppm.empty()) return q.messageFailure("Could not determine system identity (PPM).", identityOut);

  auto listArgs = update::BuildBundleInfoArgv(ppm, req.rcFile);
  if (!listArgs.ok()) return q.messageFailure(listArgs.error().message, identityOut);
  if (op.ctx()->Done()) return q.cancelledResponse();
  auto [listRaw, listRes] = cmdexec::ExecRidorivoContext(op.ctx(), listArgs.value());
  if (runCancelled(listRes, op.ctx())) return q.cancelledResponse();
  const std::string listOut = shown(listRaw);
  if (listRes) return q.runFailure(listRes, listOut);

  auto info = update::BundleInfoFromOutput(listOut);
  if (!info.message.empty()) return q.messageFailure(info.message, listOut);

  FirmwareListResponse r;
  r.ok = true;
  r.operationId = op.id();
  r.ppm = ppm;
  r.firmwareTypes = std::move(info.info.firmwareTypes);
  r.bundleIds = std::move(info.info.bundleIds);
  return r;
}

namespace {

template <class Response>
void validationFailure(Response& resp, const std::string& message) {
  resp.ok = false;
  resp.error = message;
  resp.errors = oneErrorCard(message);
  resp.targetTab = cmdexec::StepNameForCommand("LocalUpdate");
}

}  // namespace

PreviewTextResponse App::BuildLocalUpdatePreview(const LocalUpdateRequest& req) {
  OperationScope op(*this, beginCancellableOperation("local-update:preview"));
  PreviewTextResponse resp;
  resp.operationId = op.id();

  auto argv = update::localUpdateDryRunArgv(toLocalUpdateCommand(req));
  if (!argv.ok()) {
    validationFailure(resp, argv.error().message);
    return resp;
  }
  const SecretScrubber scrub = scrubberFor(req);
  auto [output, res] = runToolStreamed(*this, op.ctx(), "local-update:preview-output", argv.value(), &scrub);
  resp.preview = output;
  if (runCancelled(res, op.ctx())) {
    resp.cancelled = true;
    return resp;
  }
  if (res) {
    applyRunFailure(resp, res, &scrub);
  } else {
    resp.ok = true;
    noteRunTargets(resp, {kThisMachine});
  }
  enrichPreviewResponse("", argv.value(), resp);
  scrub.Scrub(resp.targets);
  return resp;
}

RunTextResponse App::RunLocalUpdate(const LocalUpdateRequest& req) {
  const auto started = RunClock::now();
  RunTextResponse resp;
  auto begun = beginTrackedOperation("local-update:run", {kThisMachine});
  if (!begun.ok()) {
    refusedRun(resp, begun.error().message);
    return resp;
  }
  OperationScope op(*this, std::move(begun.value()));
  resp.operationId = op.id();

  const SecretScrubber scrub = scrubberFor(req);
  auto record = [&](const std::vector<std::string>& args) {
    resp.historyId = recordRun(BuildRunRecord("local-update", started, RunClock::now(), args, resp, &scrub));
  };
  const model::LocalUpdateCommand cmd = toLocalUpdateCommand(req);
  auto argv = update::localUpdateRunArgv(cmd);
  if (!argv.ok()) {
    validationFailure(resp, argv.error().message);
    record({});
    return resp;
  }
  const std::string logDir = ridorivoLogDir();
  const LogSnapshot before = SnapshotLogDir(logDir);

  auto [output, res] = runToolStreamed(*this, op.ctx(), "local-update:run-output", argv.value(), &scrub);
  resp.output = output;
  if (cmdexec::IsCancelled(res)) {
    record(argv.value());
    return resp;
  }

  // A new session that stops for a reboot or hands over to a continuation still
  // did its work; a continuation that reports the same is not finished.
  cmdexec::OptResult continuing;
  if (!cmd.IsContinue && res && core::IsCorrect(res, core::kRidorivoToolName)) continuing = std::move(res);
  if (!cmd.IsContinue) res = core::AcceptExecResult(res, core::kRidorivoToolName);
  if (res) {
    applyRunFailure(resp, res, &scrub);
  } else {
    resp.ok = true;
  }

  enrichRunResponse("", kLocalIdentity, true, resp);
  if (cmd.IsContinue) {
    resp.targets = ensureSingleTargetPlaceholder(std::move(resp.targets), kLocalIdentity);
    resp.targets = AttachLogDetails(resp.targets, logDir, before);
    applyLogSeverity(resp.targets, resp.ok, resp.errors, true);
  } else {
    resp.targets = AttachLogDetails(resp.targets, logDir, before);
  }
  if (continuing) {
    // Accepted, yet the tool said what comes next (reboot, continue the session).
    resp.errors = shownRunFailure(continuing, &scrub).cards;
    settleContinuingRun(resp, continuing);
  }
  scrub.Scrub(resp.targets);
  record(argv.value());
  return resp;
}

}  // namespace orvik::guiapp
