// The remote update operations: interface lists, the firmware and bundle queries
// of managed systems (with their phase events), the dry-run preview and the run
// with one log-rated card per target.
#include "desktop/guiapp/update/remote_update.h"

#include "desktop/guiapp/update/run_verdict.h"

#include <algorithm>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/exclusive_targets.h"
#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/update/local_update.h"
#include "desktop/guiapp/update/log_details.h"
#include "desktop/guiapp/output_redaction.h"
#include "desktop/guiapp/history/run_history.h"
#include "desktop/guiapp/update/target_outcomes.h"
#include "desktop/guiapp/tool_run.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/runner.h"
#include "internal/service/core/rc_read.h"
#include "internal/service/update/bundle_info.h"
#include "internal/service/update/local_update_cmd.h"
#include "internal/service/update/remote_update_cmd.h"

namespace orvik::guiapp {

using jsonutil::GetIfPresent;
using jsonutil::PutIfNotEmpty;

void from_json(const json& j, RemoteUpdateRequest& v) {
  readUpdateOptions(j, v);
  GetIfPresent(j, "remoteInterface", v.remoteInterface);
  GetIfPresent(j, "bmcIp", v.bmcIp);
  GetIfPresent(j, "bmcUsername", v.bmcUsername);
  GetIfPresent(j, "bmcPassword", v.bmcPassword);
  GetIfPresent(j, "osIp", v.osIp);
  GetIfPresent(j, "osUsername", v.osUsername);
  GetIfPresent(j, "osPassword", v.osPassword);
  GetIfPresent(j, "systemList", v.systemList);
  GetIfPresent(j, "bladeList", v.bladeList);
  GetIfPresent(j, "powerOnCheck", v.powerOnCheck);
  GetIfPresent(j, "rackCfg", v.rackCfg);
  GetIfPresent(j, "backendUsername", v.backendUsername);
  GetIfPresent(j, "backendPassword", v.backendPassword);
}

void to_json(json& j, const RemoteUpdateInterfaceLists& v) { j = json{{"nonCMM", v.nonCMM}, {"cmm", v.cmm}}; }

void to_json(json& j, const BundleIDsResponse& v) {
  putQueryFields(j, v);
  PutIfNotEmpty(j, "bundleIds", v.bundleIds);
}

model::RemoteUpdateCommand toRemoteUpdateCommand(const RemoteUpdateRequest& req) {
  model::RemoteUpdateCommand c;
  fillCommandOptions(req, c);
  c.RackCfg = req.rackCfg;
  c.PowerOnCheck = req.powerOnCheck;
  c.RemoteInterface = req.remoteInterface;
  c.BMC_IP = req.bmcIp;
  c.BMC_Username = req.bmcUsername;
  c.BMC_Password = req.bmcPassword;
  c.OS_IP = req.osIp;
  c.OS_Username = req.osUsername;
  c.OS_Password = req.osPassword;
  c.SystemList = req.systemList;
  c.BladeList = req.bladeList;
  c.BackendUsername = req.backendUsername;
  c.BackendPassword = req.backendPassword;
  return c;
}

namespace {

constexpr const char* kIdentifyingPhase = "Identifying target system\u2026";
constexpr const char* kFetchingPhase = "Fetching bundle information\u2026";
constexpr const char* kMultiPrefix = "(Multi)";

bool isMulti(const std::string& iface) { return str::Trim(iface).rfind(kMultiPrefix, 0) == 0; }

bool isBladeInterface(const std::string& iface) {
  const std::string i = str::Trim(iface);
  return i == "(Multi) OOB with Blade" || i == "(Multi) No specific interface with Blade";
}

// Interfaces that reach the managed system through its operating system.
bool isInbandOrRhi(const std::string& iface) {
  const std::string i = str::Trim(iface);
  return i == "Remote-INB" || i == "Remote-RHI" || i == "(Multi) Remote-INB" || i == "(Multi) Remote-RHI";
}

// The systems a remote run works on, as its interface names them.
std::vector<std::string> remoteRunSystems(const RemoteUpdateRequest& r) {
  if (isMulti(r.remoteInterface)) return RunSystems({}, {isBladeInterface(r.remoteInterface) ? r.bladeList : r.systemList});
  return RunSystems({r.bmcIp, r.osIp}, {});
}

SecretScrubber scrubberFor(const RemoteUpdateRequest& r) {
  return SecretScrubber({r.bmcPassword, r.osPassword, r.backendPassword});
}

// What the firmware and bundle queries learn about the managed systems.
struct RemoteUpdateInfo {
  std::string ppm;
  std::vector<std::string> firmwareTypes;
  std::vector<std::string> bundleIds;
  std::string error;
  std::vector<OperationError> cards;
  std::string output;
  bool cancelled = false;
  bool failed = false;
};

RemoteUpdateInfo infoCancelled() {
  RemoteUpdateInfo i;
  i.cancelled = true;
  return i;
}

RemoteUpdateInfo infoFailure(std::string error, std::vector<OperationError> cards, std::string output) {
  RemoteUpdateInfo i;
  i.failed = true;
  i.error = std::move(error);
  i.cards = std::move(cards);
  i.output = std::move(output);
  return i;
}

RemoteUpdateInfo infoMessageFailure(const std::string& message, std::string output) {
  return infoFailure(message, oneErrorCard(message), std::move(output));
}

RemoteUpdateInfo infoRunFailure(const cmdexec::OptResult& res, const std::string& output,
                                const SecretScrubber& scrub) {
  Failure f = failureFromCommandResult(scrub.Apply(res));
  return infoFailure(RedactExecutedCommandLines(cliErrorText(f.text, output)), std::move(f.cards), output);
}

// Identity query, then the bundle listing for the one PPM that every target
// system shares. `req` is already scoped to its interface.
RemoteUpdateInfo fetchRemoteUpdateInfo(const ContextPtr& ctx, const std::function<void(const std::string&)>& phase,
                                       const RemoteUpdateRequest& req) {
  const SecretScrubber scrub = scrubberFor(req);
  phase(kIdentifyingPhase);
  auto identityArgs = update::BuildGetSystemIdentityArgv(req.remoteInterface, req.osIp, req.osUsername,
                                                         req.osPassword, req.bmcIp, req.bmcUsername,
                                                         req.bmcPassword, req.systemList, req.bladeList, req.rcFile);
  if (!identityArgs.ok()) return infoMessageFailure(identityArgs.error().message, "");
  auto [identityRaw, identityRes] = cmdexec::ExecRidorivoContext(ctx, identityArgs.value());
  if (runCancelled(identityRes, ctx)) return infoCancelled();
  std::string text = RedactToolOutput(identityRaw, &scrub);
  if (identityRes) return infoRunFailure(identityRes, text, scrub);

  if (isMulti(req.remoteInterface)) {
    const std::string listPath = req.systemList.empty() ? req.bladeList : req.systemList;
    if (!listPath.empty()) {
      auto log = update::ReadMultiSystemIdentityLog(text, listPath);
      if (!log.ok()) return infoMessageFailure(log.error().message, text);
      text = RedactToolOutput(log.value(), &scrub);
    }
  }

  const std::vector<std::string> ppms = update::ParsePPMs(text);
  if (ppms.empty()) return infoMessageFailure("Could not determine system identity (PPM).", text);
  for (const auto& p : ppms) {
    if (p != ppms.front()) {
      return infoMessageFailure(
          "System list / Blade list should only contain systems with the same PPM in each operation.", text);
    }
  }

  phase(kFetchingPhase);
  // The PPM comes from the managed system: the composer refuses one that the tool
  // would read as an option.
  auto listArgs = update::BuildBundleInfoArgv(ppms.front(), req.rcFile);
  if (!listArgs.ok()) return infoMessageFailure(listArgs.error().message, text);
  if (ctx->Done()) return infoCancelled();
  auto [listRaw, listRes] = cmdexec::ExecRidorivoContext(ctx, listArgs.value());
  if (runCancelled(listRes, ctx)) return infoCancelled();
  const std::string listOut = RedactExecutedCommandLines(listRaw);
  if (listRes) return infoRunFailure(listRes, listOut, scrub);

  auto bundles = update::BundleInfoFromOutput(listOut);
  if (!bundles.message.empty()) return infoMessageFailure(bundles.message, listOut);

  RemoteUpdateInfo ok;
  ok.ppm = ppms.front();
  ok.firmwareTypes = std::move(bundles.info.firmwareTypes);
  ok.bundleIds = std::move(bundles.info.bundleIds);
  return ok;
}

// The failure fields shared by both query responses.
template <class Response>
Response queryResponse(uint64_t id, RemoteUpdateInfo& info, const SecretScrubber& scrub) {
  Response r;
  r.operationId = id;
  if (info.cancelled) {
    r.cancelled = true;
    return r;
  }
  if (info.failed) {
    r.error = scrub.Apply(info.error);
    r.errors = info.cards.empty() ? oneErrorCard(r.error) : std::move(info.cards);
    scrub.Scrub(r.errors);
    r.output = scrub.Apply(str::Trim(info.output));
    return r;
  }
  r.ok = true;
  r.ppm = info.ppm;
  r.bundleIds = std::move(info.bundleIds);
  return r;
}

template <class Response>
void validationFailure(Response& resp, const std::string& message) {
  resp.ok = false;
  resp.error = message;
  resp.errors = oneErrorCard(message);
  resp.targetTab = cmdexec::StepNameForCommand("RemoteUpdate");
}

// The request as the preview and the run send it: scoped to its interface, with
// the session's backend credentials where they are needed.
RemoteUpdateRequest effectiveRequest(App& app, const RemoteUpdateRequest& req) {
  return withSessionBackendCreds(scopedToInterface(req), SessionCredentials(app),
                                 [](const std::string& rc) { return core::IsRepoSourceProxy(rc); });
}

void finalizeRemoteRunTargets(const std::string& logDir, const LogSnapshot& before, RunTextResponse& resp,
                              const RemoteUpdateRequest& req) {
  const bool single = !isMulti(req.remoteInterface);
  const std::string identity = ResolveRemoteTargetIdentity(req.systemList, req.bmcIp, req.osIp, req.bladeList);
  enrichRunResponse(req.systemList, identity, single, resp);
  if (single) resp.targets = ensureSingleTargetPlaceholder(std::move(resp.targets), identity);
  resp.targets = applyRemoteINBRHITargetIDs(resp.targets, req);
  resp.targets = AttachLogDetails(resp.targets, logDir, before);
  applyLogSeverity(resp.targets, resp.ok, resp.errors, single);
}

}  // namespace

RemoteUpdateRequest scopedToInterface(RemoteUpdateRequest req) {
  if (!isMulti(req.remoteInterface)) req.systemList.clear();
  if (!isBladeInterface(req.remoteInterface)) req.bladeList.clear();
  return req;
}

RemoteUpdateRequest withSessionBackendCreds(RemoteUpdateRequest req,
                                            const std::optional<BackendCredentials>& session,
                                            const std::function<bool(const std::string&)>& repoIsProxy) {
  if (!req.backendUsername.empty() || !req.backendPassword.empty()) return req;
  if (!session || session->username.empty() || session->password.empty()) return req;
  const std::string& i = req.remoteInterface;
  if (i != "Remote-INB" && i != "Remote-RHI" && i != "(Multi) Remote-INB" && i != "(Multi) Remote-RHI") return req;
  const std::string rc = str::Trim(req.rcFile);
  if (rc.empty() || !repoIsProxy(rc)) return req;
  req.backendUsername = session->username;
  req.backendPassword = session->password;
  return req;
}

std::vector<TargetOutcome> applyRemoteINBRHITargetIDs(const std::vector<TargetOutcome>& outcomes,
                                                      const RemoteUpdateRequest& req) {
  if (!isInbandOrRhi(req.remoteInterface) || outcomes.empty()) return outcomes;
  std::vector<TargetOutcome> out = outcomes;
  const std::vector<std::string> listed = targetsFromList(req.systemList);
  std::string address = str::Trim(req.osIp);
  if (listed.size() > 1) {
    for (size_t i = 0; i < out.size(); ++i) {
      if (isPlaceholderTargetID(out[i].targetId)) out[i].targetId = i < listed.size() ? listed[i] : listed.front();
    }
    return out;
  }
  if (address.empty() && listed.size() == 1) address = listed.front();
  if (!address.empty()) {
    for (auto& o : out) o.targetId = address;
  }
  return out;
}

std::vector<std::string> App::GetRemoteUpdateInterfaces() {
  return {"OOB",
          "Remote-INB",
          "Remote-RHI",
          "No specific interface",
          "(Multi) OOB",
          "(Multi) Remote-INB",
          "(Multi) Remote-RHI",
          "(Multi) No specific interface"};
}

RemoteUpdateInterfaceLists App::GetRemoteUpdateInterfaceLists() {
  RemoteUpdateInterfaceLists l;
  l.nonCMM = GetRemoteUpdateInterfaces();
  l.cmm = {"OOB", "(Multi) OOB", "(Multi) OOB with Blade", "(Multi) No specific interface with Blade"};
  return l;
}

FirmwareListResponse App::GetRemoteUpdateFirmwareList(const RemoteUpdateRequest& req) {
  OperationScope op(*this, beginCancellableOperation("remote-update:firmware"));
  const RemoteUpdateRequest r = scopedToInterface(req);
  const uint64_t id = op.id();
  auto info = fetchRemoteUpdateInfo(
      op.ctx(), [&](const std::string& phase) { emit("remote-update:firmware-phase", json::array({id, phase})); }, r);
  auto resp = queryResponse<FirmwareListResponse>(id, info, scrubberFor(r));
  if (resp.ok) resp.firmwareTypes = std::move(info.firmwareTypes);
  return resp;
}

BundleIDsResponse App::GetRemoteUpdateBundleIDs(const RemoteUpdateRequest& req) {
  OperationScope op(*this, beginCancellableOperation("remote-update:firmware"));
  const RemoteUpdateRequest r = scopedToInterface(req);
  const uint64_t id = op.id();
  auto info = fetchRemoteUpdateInfo(
      op.ctx(), [&](const std::string& phase) { emit("remote-update:firmware-phase", json::array({id, phase})); }, r);
  return queryResponse<BundleIDsResponse>(id, info, scrubberFor(r));
}

PreviewTextResponse App::BuildRemoteUpdatePreview(const RemoteUpdateRequest& req) {
  OperationScope op(*this, beginCancellableOperation("remote-update:preview"));
  PreviewTextResponse resp;
  resp.operationId = op.id();

  const RemoteUpdateRequest r = effectiveRequest(*this, req);
  const SecretScrubber scrub = scrubberFor(r);
  auto argv = update::BuildRemoteUpdateDryRunArgv(toRemoteUpdateCommand(r));
  if (!argv.ok()) {
    validationFailure(resp, argv.error().message);
    return resp;
  }
  auto [output, res] = runToolStreamed(*this, op.ctx(), "remote-update:preview-output", argv.value(), &scrub);
  resp.preview = output;
  if (runCancelled(res, op.ctx())) {
    // Only what the user saw happen: the partial output and the targets it names.
    resp.cancelled = true;
    enrichPreviewResponse(r.systemList, resp);
    scrub.Scrub(resp.targets);
    return resp;
  }
  if (res) {
    applyRunFailure(resp, res, &scrub);
  } else {
    resp.ok = true;
    // The systems the run will claim, as the run names them.
    noteRunTargets(resp, remoteRunSystems(req));
  }
  enrichPreviewResponse(r.systemList, argv.value(), resp);
  resp.command = scrub.Apply(resp.command);
  scrub.Scrub(resp.errors);
  scrub.Scrub(resp.targets);
  return resp;
}

RunTextResponse App::RunRemoteUpdate(const RemoteUpdateRequest& req) {
  const auto started = RunClock::now();
  RunTextResponse resp;
  auto begun = beginTrackedOperation("remote-update:run", remoteRunSystems(req));
  if (!begun.ok()) {
    refusedRun(resp, begun.error().message);
    return resp;
  }
  OperationScope op(*this, std::move(begun.value()));
  resp.operationId = op.id();

  const std::string logDir = ridorivoLogDir();
  const LogSnapshot before = SnapshotLogDir(logDir);
  const RemoteUpdateRequest r = effectiveRequest(*this, req);
  const SecretScrubber scrub = scrubberFor(r);
  auto record = [&](const std::vector<std::string>& args) {
    resp.historyId = recordRun(BuildRunRecord("remote-update", started, RunClock::now(), args, resp, &scrub));
  };
  auto argv = update::BuildRemoteUpdateRunArgv(toRemoteUpdateCommand(r));
  if (!argv.ok()) {
    validationFailure(resp, argv.error().message);
    record({});
    return resp;
  }
  auto [output, res] = runToolStreamed(*this, op.ctx(), "remote-update:run-output", argv.value(), &scrub);
  resp.output = output;
  if (res) {
    applyRunFailure(resp, res, &scrub);
    markAutoContinueInfo(resp.errors, resp.output);
  } else {
    resp.ok = true;
  }
  finalizeRemoteRunTargets(logDir, before, resp, r);
  if (isMulti(r.remoteInterface)) {
    settleWarningsOnlyListRun(resp);
  } else {
    settleContinuingRun(resp, res);
  }
  scrub.Scrub(resp.errors);
  scrub.Scrub(resp.targets);
  record(argv.value());
  return resp;
}

bool App::ShouldShowComponentSelect(bool value) { return value; }

std::string App::PickNoSpecificInterface(bool /*first*/, bool multiple, bool blade) {
  if (blade) return "(Multi) No specific interface with Blade";
  if (multiple) return "(Multi) No specific interface";
  return "No specific interface";
}

std::string App::RouteUpdateRequestKind(const std::string& kind) {
  const std::string k = str::Trim(kind);
  if (k == "Local" || k == "local" || k == "In-Band") return "local";
  return "remote";
}

}  // namespace orvik::guiapp
