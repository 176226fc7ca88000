// Secure erase and server decommission operations of the facade.
#include "desktop/guiapp/sanitization/sanitize.h"

#include <filesystem>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/history/run_history.h"
#include "desktop/guiapp/output_redaction.h"
#include "desktop/guiapp/update/target_outcomes.h"
#include "desktop/guiapp/tool_run.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/runner.h"

namespace orvik::guiapp {

namespace fs = std::filesystem;
using jsonutil::GetIfPresent;

namespace {

// The members both requests carry: the target and the files.
template <class Request>
void readTargetMembers(const json& j, Request& v) {
  GetIfPresent(j, "isSingle", v.isSingle);
  GetIfPresent(j, "enableBiosPwd", v.enableBiosPwd);
  GetIfPresent(j, "bmcIp", v.bmcIp);
  GetIfPresent(j, "bmcUsername", v.bmcUsername);
  GetIfPresent(j, "bmcPassword", v.bmcPassword);
  GetIfPresent(j, "systemList", v.systemList);
  GetIfPresent(j, "biosPasswordFile", v.biosPasswordFile);
  GetIfPresent(j, "diskListFile", v.diskListFile);
  GetIfPresent(j, "rcFile", v.rcFile);
}

}  // namespace

void from_json(const json& j, SecureEraseRequest& v) {
  readTargetMembers(j, v);
  GetIfPresent(j, "isEraseAction", v.isEraseAction);
  GetIfPresent(j, "isOverwrite", v.isOverwrite);
}

void from_json(const json& j, DecomServerRequest& v) {
  readTargetMembers(j, v);
  GetIfPresent(j, "isDecom", v.isDecom);
}

namespace {

// The target and file fields both requests carry, copied for the chosen target
// mode only.
template <class Request, class Command>
void copyTargetFields(const Request& req, Command& c) {
  c.IsSingle = req.isSingle;
  c.EnableBiosPwd = req.enableBiosPwd;
  if (req.isSingle) {
    c.BMC_IP = req.bmcIp;
    c.BMC_Username = req.bmcUsername;
    c.BMC_Password = req.bmcPassword;
  } else {
    c.SystemList = req.systemList;
  }
  c.BiosPasswordFile = req.enableBiosPwd ? req.biosPasswordFile : "";
  c.DiskListFile = req.diskListFile;
  c.RcFile = req.rcFile;
}

}  // namespace

secureerase::SecureEraseCommand toSecureEraseCommand(const SecureEraseRequest& req) {
  secureerase::SecureEraseCommand c;
  copyTargetFields(req, c);
  c.IsEraseAction = req.isEraseAction;
  c.IsOverwrite = req.isOverwrite;
  return c;
}

decomserver::DecomServerCommand toDecomServerCommand(const DecomServerRequest& req) {
  decomserver::DecomServerCommand c;
  copyTargetFields(req, c);
  c.IsDecom = req.isDecom;
  return c;
}

std::vector<DiskListEntry> toDiskListEntries(const std::vector<model::DiskListEntry>& rows) {
  std::vector<DiskListEntry> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back({r.Target, r.DiskName, r.SerialNumber, r.NeedPassword});
  return out;
}

namespace {

std::string previewText(const std::string& action, const std::string& ipText, const std::string& detail) {
  std::string s = "Action: " + action + "\n";
  if (!ipText.empty()) s += "\nTarget systems:\n" + ipText;
  if (!detail.empty()) s += "\n" + detail;
  return s;
}

}  // namespace

std::string formatSecureErasePreview(const model::SecureErasePreview& p) {
  return previewText(p.IsEraseAction ? "Erase" : "Generate disk list", p.IPText, p.DetailText);
}

std::string formatDecomServerPreview(const model::DecomServerPreview& p) {
  return previewText(p.IsDecom ? "Decommission server" : "Generate disk list", p.IPText, p.DetailText);
}

std::vector<DiskListPlanEntry> buildDiskListPlan(const secureerase::SecureEraseCommand& cmd,
                                                 const std::string& ipText) {
  std::vector<DiskListPlanEntry> plan;
  for (const auto& line : str::Split(ipText, "\n")) {
    std::string target = str::Trim(line);
    if (target.empty()) continue;
    DiskListPlanEntry e;
    e.target = target;
    e.file = core::DiskListFileForTarget(cmd.DiskListFile, target, cmd.IsSingle);
    std::error_code ec;
    e.exists = fs::exists(e.file, ec);
    const fs::path folder = fs::path(e.file).parent_path();
    e.folderMissing = !folder.empty() && !fs::is_directory(folder, ec);
    plan.push_back(std::move(e));
  }
  return plan;
}

namespace {

std::vector<OperationError> cardsOr(std::vector<OperationError> cards, const std::string& text) {
  if (!cards.empty() || str::Trim(text).empty()) return cards;
  OperationError card;
  card.message = str::Trim(text);
  card.severity = "error";
  return {card};
}

template <class Response>
void applyFailure(Response& resp, const cmdexec::OptResult& res, const SecretScrubber& scrub) {
  Failure f = failureFromCommandResult(scrub.Apply(res));
  resp.ok = false;
  resp.error = RedactExecutedCommandLines(f.text);
  resp.errors = cardsOr(std::move(f.cards), resp.error);
  resp.targetTab = f.targetTab;
}

// What the two operations share; `erase` is the destructive action (erase or
// decommission), otherwise a disk-list generation.
struct SanitizeJob {
  std::string previewKey;
  std::string runKey;
  std::string runEvent;
  bool erase = false;
  bool isSingle = false;
  std::string bmcIp;
  std::string bmcUsername;
  std::string systemList;
  core::DiskListSource source;
  std::vector<std::string> argv;
  SecretScrubber scrub{std::vector<std::string>{}};  // the BMC password the tool is given
};

PreviewTextResponse cancelledPreview(uint64_t id) {
  PreviewTextResponse r;
  r.cancelled = true;
  r.operationId = id;
  return r;
}

// Before a destructive step the disk rows must be readable: a table that cannot be
// loaded is reported rather than shown as empty.
core::FileResult<std::vector<model::DiskListEntry>> loadRowsForErase(const SanitizeJob& job) {
  return secureerase::LoadDiskListEntries(job.source, core::kTabSystemInformation);
}

// The systems a run works on; an unreadable system list gives none here and
// fails the run's own checks or the tool.
std::vector<std::string> systemsOf(const SanitizeJob& job) {
  auto targets = core::DiskListTargets(job.source);
  return targets.ok() ? targets.value : std::vector<std::string>{};
}

std::string runLabel(const SanitizeJob& job) {
  if (!job.erase) return "disk-list generation";
  return job.runKey == "decom-server:run" ? "server decommission" : "secure erase";
}

template <class ModelPreview, class Build, class Format, class Finish>
PreviewTextResponse runPreview(App& app, const SanitizeJob& job, Build build, Format format, Finish finish) {
  OperationScope op(app, app.beginCancellableOperation(job.previewKey));
  PreviewTextResponse resp;
  resp.operationId = op.id();
  if (auto bad = secureerase::ValidateSanitizeTarget(job.isSingle, job.bmcIp, job.bmcUsername, job.systemList,
                                                         job.source.diskListFile)) {
    inputFailure(resp, bad->message, core::kTabSystemInformation);
    enrichPreviewResponse(job.systemList, resp);
    return resp;
  }
  core::FileResult<ModelPreview> model = build(op.ctx());
  if (op.ctx()->Done()) return cancelledPreview(op.id());
  if (!model.ok()) {
    applyFailure(resp, model.failure, job.scrub);
    enrichPreviewResponse(job.systemList, resp);
    return resp;
  }
  resp.ok = true;
  resp.preview = format(model.value);
  app.noteRunTargets(resp, systemsOf(job));
  if (job.erase) {
    auto rows = loadRowsForErase(job);
    if (rows.ok()) {
      resp.disks = toDiskListEntries(rows.value);
    } else {
      applyFailure(resp, rows.failure, job.scrub);
    }
  } else {
    finish(model.value, resp);
  }
  enrichPreviewResponse(job.systemList, job.argv, resp);
  return resp;
}

// The run itself, inside the operation scope that its caller holds. An erasure
// leaves the disks of its disk list in `planned`.
RunTextResponse runJob(App& app, const OperationScope& op, const SanitizeJob& job, bool loadRowsAfterGenerate,
                       std::vector<DiskListEntry>& planned) {
  RunTextResponse resp;
  resp.operationId = op.id();
  const std::string identity = ResolveRemoteTargetIdentity(job.systemList, job.bmcIp, "", "");
  const bool single = str::Trim(job.systemList).empty();

  if (auto bad = secureerase::ValidateSanitizeTarget(job.isSingle, job.bmcIp, job.bmcUsername, job.systemList,
                                                         job.source.diskListFile)) {
    inputFailure(resp, bad->message, core::kTabSystemInformation);
    return resp;
  }
  if (job.erase) {
    auto rows = loadRowsForErase(job);
    if (!rows.ok()) {
      applyFailure(resp, rows.failure, job.scrub);
      enrichRunResponse(job.systemList, identity, single, resp);
      return resp;
    }
    planned = toDiskListEntries(rows.value);
  }

  auto [output, res] = runToolStreamed(app, op.ctx(), job.runEvent, job.argv, &job.scrub);
  resp.output = output;
  if (job.erase) {
    for (auto& row : parseSecureEraseDiskTable(resp.output).rows) {
      resp.diskResults.push_back({row.system, row.disk, row.serialNumber, row.status});
    }
  }
  if (cmdexec::IsCancelled(res)) return resp;
  if (res) {
    applyFailure(resp, res, job.scrub);
  } else {
    resp.ok = true;
    if (!job.erase && loadRowsAfterGenerate) {
      auto rows = secureerase::LoadDiskListEntries(job.source);
      if (rows.ok()) {
        resp.disks = toDiskListEntries(rows.value);
      } else {
        applyFailure(resp, rows.failure, job.scrub);
      }
    }
  }
  enrichRunResponse(job.systemList, identity, single, resp);
  job.scrub.Scrub(resp.targets);
  return resp;
}

// A run that got past the registry leaves a record in the run history; a disk-list
// generation is recorded as such whichever screen started it.
// The record is written while the run still counts as active: a window that
// quits once no run is left must not end before the record is on disk.
RunTextResponse recordedJob(App& app, const SanitizeJob& job, bool loadRowsAfterGenerate,
                            const std::string& eraseOperation) {
  const auto started = RunClock::now();
  auto begun = app.beginTrackedOperation(job.runKey, systemsOf(job), runLabel(job));
  if (!begun.ok()) {
    RunTextResponse refused;
    refusedRun(refused, begun.error().message);
    return refused;
  }
  OperationScope op(app, std::move(begun.value()));
  std::vector<DiskListEntry> planned;
  RunTextResponse resp = runJob(app, op, job, loadRowsAfterGenerate, planned);
  resp.historyId = app.recordRun(BuildRunRecord(job.erase ? eraseOperation : "disk-list", started, RunClock::now(),
                                                job.argv, resp, &job.scrub, &planned));
  return resp;
}

SanitizeJob jobOf(secureerase::SecureEraseCommand& cmd) {
  secureerase::CombineSecureEraseCmd(cmd);
  SanitizeJob job{"secure-erase:preview", "secure-erase:run", "secure-erase:run-output", cmd.IsEraseAction,
                  cmd.IsSingle, cmd.BMC_IP, cmd.BMC_Username, cmd.SystemList,
                  secureerase::DiskListSourceOf(cmd), cmd.Cmd, SecretScrubber({cmd.BMC_Password})};
  return job;
}

SanitizeJob jobOf(decomserver::DecomServerCommand& cmd) {
  decomserver::DecomServerCombineCommand(cmd);
  SanitizeJob job{"decom-server:preview", "decom-server:run", "decom-server:run-output", cmd.IsDecom,
                  cmd.IsSingle, cmd.BMC_IP, cmd.BMC_Username, cmd.SystemList,
                  decomserver::DiskListSourceOf(cmd), cmd.Cmd, SecretScrubber({cmd.BMC_Password})};
  return job;
}

}  // namespace

PreviewTextResponse App::BuildSecureErasePreview(const SecureEraseRequest& req) {
  secureerase::SecureEraseCommand cmd = toSecureEraseCommand(req);
  const SanitizeJob job = jobOf(cmd);
  return runPreview<model::SecureErasePreview>(
      *this, job, [&](const ContextPtr& ctx) { return secureerase::BuildSecureErasePreview(cmd, ctx); },
      formatSecureErasePreview,
      [&](const model::SecureErasePreview& p, PreviewTextResponse& resp) {
        resp.diskListPlan = buildDiskListPlan(cmd, p.IPText);
      });
}

RunTextResponse App::RunSecureErase(const SecureEraseRequest& req) {
  secureerase::SecureEraseCommand cmd = toSecureEraseCommand(req);
  return recordedJob(*this, jobOf(cmd), true, "secure-erase");
}

PreviewTextResponse App::BuildDecomServerPreview(const DecomServerRequest& req) {
  decomserver::DecomServerCommand cmd = toDecomServerCommand(req);
  const SanitizeJob job = jobOf(cmd);
  return runPreview<model::DecomServerPreview>(
      *this, job, [&](const ContextPtr& ctx) { return decomserver::BuildDecomServerPreview(cmd, ctx); },
      formatDecomServerPreview, [](const model::DecomServerPreview&, PreviewTextResponse&) {});
}

RunTextResponse App::RunDecomServer(const DecomServerRequest& req) {
  decomserver::DecomServerCommand cmd = toDecomServerCommand(req);
  return recordedJob(*this, jobOf(cmd), false, "decommission");
}

}  // namespace orvik::guiapp
