// Bundle sync operations of the facade. They are short or run to completion
// without registration: the run cannot be cancelled, the screen locks itself.
#include "desktop/guiapp/bundlesync/bundle_sync.h"

#include <filesystem>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/exclusive_targets.h"
#include "desktop/guiapp/output_redaction.h"
#include "desktop/guiapp/history/run_history.h"
#include "desktop/guiapp/backend/backend.h"
#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/tool_run.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/runner.h"
#include "internal/service/bundlesync/bundle_sync.h"
#include "internal/service/core/acceptance.h"
#include "internal/service/core/rc_read.h"
#include "internal/service/core/tool_path.h"

namespace orvik::model {

void to_json(nlohmann::json& j, const BundleSyncPreview& v) {
  j = nlohmann::json{{"Action", v.Action},         {"RepoName", v.RepoName},
                     {"ServiceName", v.ServiceName}, {"MirrorFile", v.MirrorFile},
                     {"MirrorFileExists", v.MirrorFileExists}, {"PPM", v.PPM},
                     {"ServerURL", v.ServerURL},   {"UploadList", v.UploadList}};
}

}  // namespace orvik::model

namespace orvik::guiapp {

namespace fs = std::filesystem;
using jsonutil::GetIfPresent;
using jsonutil::PutIfNotEmpty;

void from_json(const json& j, BundleSyncRequest& v) {
  GetIfPresent(j, "action", v.action);
  GetIfPresent(j, "rcFile", v.rcFile);
  GetIfPresent(j, "mirrorFile", v.mirrorFile);
  GetIfPresent(j, "overwriteFile", v.overwriteFile);
  GetIfPresent(j, "ppm", v.ppm);
  GetIfPresent(j, "ppmFile", v.ppmFile);
  GetIfPresent(j, "ipFile", v.ipFile);
  GetIfPresent(j, "bmcIp", v.bmcIp);
  GetIfPresent(j, "bmcUsername", v.bmcUsername);
  GetIfPresent(j, "bmcPassword", v.bmcPassword);
  GetIfPresent(j, "tail", v.tail);
  GetIfPresent(j, "rangeStart", v.rangeStart);
  GetIfPresent(j, "rangeEnd", v.rangeEnd);
  GetIfPresent(j, "bundleId", v.bundleId);
}

void to_json(json& j, const PreviewResponse& v) {
  j = json{{"ok", v.ok}};
  if (v.preview) j["preview"] = *v.preview;
  PutIfNotEmpty(j, "error", v.error);
  PutIfNotEmpty(j, "errors", v.errors);
  PutIfNotEmpty(j, "targetTab", v.targetTab);
}

void to_json(json& j, const RunResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "warning", v.warning);
  PutIfNotEmpty(j, "output", v.output);
  PutIfNotEmpty(j, "fileList", v.fileList);
  PutIfNotEmpty(j, "error", v.error);
  PutIfNotEmpty(j, "errors", v.errors);
  PutIfNotEmpty(j, "targetTab", v.targetTab);
  PutIfNotEmpty(j, "historyId", v.historyId);
}

model::BundleSyncCommand toBundleSyncCommand(const BundleSyncRequest& req) {
  model::BundleSyncCommand c;
  c.RcFile = req.rcFile;
  c.MirrorFile = req.mirrorFile;
  c.OverwriteFile = req.overwriteFile;
  c.Action = req.action;
  c.Tail = req.tail;
  c.RangeStart = req.rangeStart;
  c.RangeEnd = req.rangeEnd;
  c.PPM = req.ppm;
  c.PPMFile = str::Trim(req.ppmFile).empty() ? model::kNoFileMarker : req.ppmFile;
  c.IPFile = str::Trim(req.ipFile).empty() ? model::kNoFileMarker : req.ipFile;
  c.BMC_IP = req.bmcIp;
  c.BMC_Username = req.bmcUsername;
  c.BMC_Password = req.bmcPassword;
  c.BundleID = req.bundleId;
  return c;
}

namespace {

// The BMC password of a push to a BMC's repository.
SecretScrubber scrubberFor(const BundleSyncRequest& r) { return SecretScrubber({r.bmcPassword}); }

template <class Response>
void applyFailure(Response& resp, const cmdexec::OptResult& res, const SecretScrubber& scrub) {
  Failure f = failureFromCommandResult(scrub.Apply(res));
  resp.ok = false;
  resp.error = RedactExecutedCommandLines(f.text);
  resp.errors = std::move(f.cards);
  resp.targetTab = f.targetTab;
}

// What the tool said when it accepted a run with an error block (bundles already
// on the server, none matched): the run passed, and the user reads why it did
// less than asked.
void acceptedWithWarning(RunResponse& resp, const cmdexec::OptResult& reported, const SecretScrubber& scrub) {
  Failure f = failureFromCommandResult(scrub.Apply(reported));
  resp.warning = true;
  resp.errors = std::move(f.cards);
  for (auto& card : resp.errors) {
    card.severity = "warning";
    card.message = RedactExecutedCommandLines(card.message);
  }
}

}  // namespace

std::vector<std::string> App::GetBundleSyncActions() { return bundlesync::Actions(); }

std::string App::ValidateActionSelection(const std::string& action, const std::string& rcPath) {
  if (str::Trim(action).empty()) return "Please select an action.";
  std::error_code ec;
  if (rcPath.empty() || !fs::exists(rcPath, ec)) return "Please make sure RC file " + rcPath + " exists.";
  if (bundlesync::IsUploadAction(action) && core::IsRepoSourceProxy(rcPath)) {
    bool loggedIn = false;
    {
      BackendState& b = backend();
      std::lock_guard<std::mutex> lock(b.mu);
      loggedIn = b.auth.LoggedIn;
    }
    if (!loggedIn) {
      return "You are not logged in. Repository source is set to proxy, please login via BackendAccess tab first.";
    }
  }
  return "";
}

PreviewResponse App::BuildBundleSyncPreview(const BundleSyncRequest& req) {
  PreviewResponse resp;
  const model::BundleSyncCommand cmd = toBundleSyncCommand(req);
  if (auto bad = bundlesync::ValidateBundleSyncCommand(cmd)) {
    inputFailure(resp, bad->message, bundlesync::kTabActionSelection);
    return resp;
  }
  auto preview = bundlesync::BuildBundleSyncPreview(cmd);
  if (!preview.ok()) {
    applyFailure(resp, preview.failure, scrubberFor(req));
    return resp;
  }
  resp.ok = true;
  resp.preview = std::move(preview.value);
  return resp;
}

RunResponse App::RunBundleSync(const BundleSyncRequest& req) {
  const auto started = RunClock::now();
  RunResponse resp;
  // Registered as a tracked run although the page never sees its identifier: a
  // push or pull must not be cut off by closing the window, and two at once would
  // work on the same archive.
  // With BMC information the sync works on those systems.
  auto begun = beginTrackedOperation("bundlesync:run", RunSystems({req.bmcIp}, {req.ipFile}));
  if (!begun.ok()) {
    refusedRun(resp, begun.error().message);
    return resp;
  }
  OperationScope op(*this, std::move(begun.value()));
  model::BundleSyncCommand cmd = toBundleSyncCommand(req);
  const SecretScrubber scrub = scrubberFor(req);
  auto record = [&] {
    resp.historyId = recordRun(BuildRunRecord("bundle-sync", started, RunClock::now(), cmd.Cmd, resp));
  };
  // A run refused for its input is recorded like any other that failed.
  if (auto bad = bundlesync::ValidateBundleSyncCommand(cmd)) {
    inputFailure(resp, bad->message, bundlesync::kTabActionSelection);
    cmd.Cmd.clear();
    record();
    return resp;
  }
  bundlesync::CombineBundleSyncCmd(cmd);
  auto [output, res] = runToolStreamed(*this, op.ctx(), "bundlesync:output", cmd.Cmd, &scrub);
  resp.output = output;

  const cmdexec::OptResult reported = res;
  res = core::AcceptExecResult(res, core::kRidorivoToolName);
  if (res) {
    applyFailure(resp, res, scrub);
    record();
    return resp;
  }
  resp.ok = true;
  auto listing = bundlesync::PullFileListAfterSuccess(cmd);
  if (!listing.ok()) {
    applyFailure(resp, listing.failure, scrub);
    record();
    return resp;
  }
  resp.fileList = listing.value;
  if (reported) acceptedWithWarning(resp, reported, scrub);
  record();
  return resp;
}

bool App::ShouldShowBundleSync(const std::string&) { return false; }

}  // namespace orvik::guiapp
