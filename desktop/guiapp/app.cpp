#include "desktop/guiapp/app.h"

#include <algorithm>
#include <map>

#include "desktop/guiapp/exclusive_targets.h"
#include "desktop/guiapp/workdir.h"
#include "internal/service/core/tool_path.h"

namespace orvik::guiapp {

App::App() : appCtx_(Context::Background()) {}

App::~App() { Shutdown(); }

void App::Startup(std::shared_ptr<HostServices> host) {
  {
    std::lock_guard lock(mu_);
    host_ = std::move(host);
    auto [ctx, cancel] = Context::WithCancel(Context::Background());
    appCtx_ = ctx;
    cancelAppCtx_ = cancel;
  }
  evaluateStartupGuards();
}

void App::SetWorkDir(std::string dir) {
  std::lock_guard lock(mu_);
  workDir_ = std::move(dir);
}

void App::evaluateStartupGuards() {
  std::string chosen;
  {
    std::lock_guard lock(mu_);
    chosen = workDir_;
  }
  workdir::EnsureWorkDir(chosen);
  std::lock_guard lock(mu_);
  if (workdir::HasRidorivo(".")) {
    fatalStartup_.reset();
  } else {
    fatalStartup_ = FatalStartupDialog{core::MissingToolTitle(), core::MissingToolDialogMessage()};
  }
}

void App::DomReady() {
  std::optional<FatalStartupDialog> fatal;
  std::shared_ptr<HostServices> host;
  {
    std::lock_guard lock(mu_);
    fatal = fatalStartup_;
    host = host_;
  }
  if (!fatal || !host) return;
  host->WarningDialog(fatal->title, fatal->message, "Exit");
  host->Quit();
}

void App::Shutdown() {
  stopRefresher();
  CancelFunc cancel;
  {
    std::lock_guard lock(mu_);
    cancel = cancelAppCtx_;
  }
  if (cancel) cancel();
}

std::tuple<std::string, std::string, bool> App::StartupFatal() {
  std::lock_guard lock(mu_);
  if (!fatalStartup_) return {"", "", false};
  return {fatalStartup_->title, fatalStartup_->message, true};
}

void App::SetEventHub(std::shared_ptr<EventPublisher> hub) {
  std::lock_guard lock(mu_);
  hub_ = std::move(hub);
}

PrereqResult App::CheckPrerequisites() {
  auto problem = workdir::ToolProblem(".");
  if (!problem) return {true, ""};
  return {false, *problem};
}

CancelOperationResponse App::CancelOperation(uint64_t id) {
  if (auto err = ops_.Cancel(id)) return {false, err->message};
  return {true, ""};
}

bool App::HasActiveRun() const { return ops_.AnyTrackedRunning(); }

void App::WaitForTrackedRuns() const { ops_.WaitUntilNoTrackedRunning(); }

namespace {

// What the user calls each operation, for messages and the page's notice.
std::string operationLabel(const std::string& key) {
  static const std::map<std::string, std::string> labels = {
      {"local-update:preview", "local update preview"},
      {"local-update:firmware", "local firmware query"},
      {"local-update:run", "local update"},
      {"remote-update:preview", "remote update preview"},
      {"remote-update:firmware", "remote firmware query"},
      {"remote-update:run", "remote update"},
      {"secure-erase:preview", "secure erase preview"},
      {"secure-erase:run", "secure erase"},
      {"decom-server:preview", "decommission preview"},
      {"decom-server:run", "server decommission"},
      {"bundlesync:run", "bundle sync"},
  };
  auto it = labels.find(key);
  return it == labels.end() ? "" : it->second;
}

}  // namespace

namespace {

// The output event of each run, as the areas stream it.
std::string outputEventOf(const std::string& key) {
  static const std::map<std::string, std::string> events = {
      {"local-update:run", "local-update:run-output"},
      {"remote-update:run", "remote-update:run-output"},
      {"secure-erase:run", "secure-erase:run-output"},
      {"decom-server:run", "decom-server:run-output"},
      {"bundlesync:run", "bundlesync:output"},
  };
  auto it = events.find(key);
  return it == events.end() ? "" : it->second;
}

}  // namespace

RunningOutputResponse App::GetRunningOutput(uint64_t id) {
  RunningOutputResponse out;
  for (const auto& a : ops_.List()) {
    if (a.id != id) continue;
    out.running = true;
    out.key = a.key;
    out.event = outputEventOf(a.key);
    break;
  }
  if (!out.running || out.event.empty()) return out;
  std::lock_guard lock(streamedMu_);
  auto it = streamed_.find(out.event);
  if (it != streamed_.end()) out.output = it->second;
  return out;
}

void App::noteStreamed(const std::string& event, const std::string* text) {
  std::lock_guard lock(streamedMu_);
  if (text == nullptr) streamed_.erase(event);
  else streamed_[event] = *text;
}

std::vector<ActiveOperation> App::ListActiveOperations() {
  std::vector<ActiveOperation> out;
  for (const auto& a : ops_.List()) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(a.started.time_since_epoch()).count();
    out.push_back(ActiveOperation{a.id, a.key, a.cancellable ? "cancellable" : "tracked", operationLabel(a.key),
                                  static_cast<int64_t>(ms)});
  }
  return out;
}

App::OperationHandle App::beginCancellableOperation(const std::string& key) {
  // A cancellable operation is never refused: it displaces the older one.
  auto begun = ops_.Begin(appContext(), key, true).value();
  emit("operation:started", nlohmann::json::array({begun.id, key}));
  return {begun.id, begun.ctx};
}

Result<App::OperationHandle> App::beginTrackedOperation(const std::string& key,
                                                       const std::vector<std::string>& targets,
                                                       const std::string& label) {
  // Not derived from the application context: closing the window or a signal
  // must never cut off a firmware update or an erase halfway.
  auto begun = ops_.Begin(Context::Background(), key, false);
  if (!begun.ok()) {
    std::string label = operationLabel(key);
    if (label.empty()) label = "run";
    return Error{"A " + label + " is still in progress. Wait for it to end before starting another one."};
  }
  if (NormalizeTargets(targets).empty()) return OperationHandle{begun->id, begun->ctx};
  std::string name = label.empty() ? operationLabel(key) : label;
  auto claim = exclusiveTargets()->Acquire(name.empty() ? "run" : name, targets);
  if (!claim.ok()) {
    ops_.Finish(begun->id);
    return claim.error();
  }
  {
    std::lock_guard lock(mu_);
    claims_[begun->id] = std::shared_ptr<ExclusiveTargets::Claim>(std::move(claim.value()));
  }
  return OperationHandle{begun->id, begun->ctx};
}

void App::endOperation(uint64_t id) {
  std::shared_ptr<void> claim;
  {
    std::lock_guard lock(mu_);
    if (auto it = claims_.find(id); it != claims_.end()) {
      claim = std::move(it->second);
      claims_.erase(it);
    }
  }
  claim.reset();  // the systems are free before the run counts as ended
  ops_.Finish(id);
}

std::string App::CheckRunTargets(const RunTargetsQuery& query) { return targetsBusyMessage(query.targets); }

std::string App::targetsBusyMessage(const std::vector<std::string>& targets) {
  if (NormalizeTargets(targets).empty()) return "";
  auto busy = exclusiveTargets()->Conflict(targets);
  return busy.ok() ? busy.value() : busy.error().message;
}

void App::noteRunTargets(PreviewTextResponse& resp, std::vector<std::string> targets) {
  resp.runTargets = std::move(targets);
  resp.targetsBusy = targetsBusyMessage(resp.runTargets);
}

void App::SetExclusiveTargets(std::shared_ptr<ExclusiveTargets> targets) {
  std::lock_guard lock(mu_);
  exclusive_ = std::move(targets);
}

std::shared_ptr<ExclusiveTargets> App::exclusiveTargets() {
  std::lock_guard lock(mu_);
  if (!exclusive_) {
    auto dir = ExclusiveTargets::DefaultDir();
    // Without any folder the claims fail with this message rather than run unguarded.
    exclusive_ = std::make_shared<ExclusiveTargets>(dir.ok() ? dir.value() : std::string());
  }
  return exclusive_;
}

void App::emit(const std::string& name, const nlohmann::json& args) {
  std::shared_ptr<EventPublisher> target;
  {
    std::lock_guard lock(mu_);
    if (hub_) {
      target = hub_;
    } else {
      target = host_;
    }
  }
  if (target) target->Publish(name, args);
}

void App::emitText(const std::string& name, const std::string& text) {
  std::shared_ptr<EventPublisher> target;
  {
    std::lock_guard lock(mu_);
    if (hub_) {
      target = hub_;
    } else {
      target = host_;
    }
  }
  if (target) target->PublishText(name, text);
}

OutputSink::OutputSink(App& app, std::string eventName, std::string& lastOutput,
                       std::chrono::milliseconds interval)
    : app_(app), eventName_(std::move(eventName)), lastOutput_(lastOutput), interval_(interval) {}

void OutputSink::operator()(const std::string& text) {
  ++calls_;
  const bool quietRepeat = calls_ > 1 && text.size() == lastCallSize_;
  lastCallSize_ = text.size();
  if (emittedCall_ != 0 && text.size() == emittedSize_ && std::hash<std::string>{}(text) == emittedHash_) {
    emittedCall_ = calls_;  // the page already shows this text
    return;
  }
  auto now = std::chrono::steady_clock::now();
  // Each event reads the whole text once: the longer it is, the rarer the events.
  const auto wait = std::max(interval_, std::chrono::milliseconds(text.size() / (256 * 1024)));
  if (emittedCall_ != 0 && !quietRepeat && now - lastEmit_ < wait) return;
  lastEmit_ = now;
  emittedCall_ = calls_;
  emittedSize_ = text.size();
  emittedHash_ = std::hash<std::string>{}(text);
  app_.noteStreamed(eventName_, &text);
  app_.emitText(eventName_, text);
}

OutputSink::~OutputSink() { app_.noteStreamed(eventName_, nullptr); }

void OutputSink::Finish(std::string finalOutput) {
  if (calls_ == 0 || emittedCall_ == calls_) {  // no output, or the page shows it already
    lastOutput_ = std::move(finalOutput);
    return;
  }
  emittedCall_ = calls_;
  app_.noteStreamed(eventName_, &finalOutput);
  app_.emitText(eventName_, finalOutput);
  lastOutput_ = std::move(finalOutput);
}

ContextPtr App::appContext() const {
  std::lock_guard lock(mu_);
  return appCtx_;
}

std::shared_ptr<HostServices> App::host() const {
  std::lock_guard lock(mu_);
  return host_;
}

}  // namespace orvik::guiapp
