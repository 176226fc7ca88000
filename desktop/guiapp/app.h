#pragma once
// The facade: one App per process; every public operation below is callable from
// the page by name (see desktop/host/operation_table.cpp). Operations never throw
// and report failures inside their response records.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "desktop/guiapp/host_services.h"
#include "desktop/guiapp/records.h"
#include "desktop/guiapp/registry.h"
#include "internal/infra/base/context.h"
#include "internal/infra/base/result.h"

namespace orvik::guiapp {

// Records of the feature areas, defined in their own headers.
struct LocalUpdateRequest;
struct FirmwareListResponse;
struct RemoteUpdateRequest;
struct RemoteUpdateInterfaceLists;
struct BundleIDsResponse;
struct ReadLogFileResponse;
struct UpdateListCheckRequest;
struct UpdateListCheckResponse;
struct RetryListRequest;
struct RetryListResponse;
struct AuthStateResponse;
struct LoginRequest;
struct LoginResponse;
struct ChangePasswordRequest;
struct UsersResponse;
struct RegisterUserRequest;
struct SessionStatusResponse;
struct BundleSyncRequest;
struct PreviewResponse;
struct RunResponse;
struct SecureEraseRequest;
struct DecomServerRequest;
struct PickFileResponse;
struct RcLoadRequest;
struct RcLoadResponse;
struct RcSetFieldRequest;
struct RcSetFieldResponse;
struct RcSaveRequest;
struct RcSaveResponse;
struct SystemListLoadRequest;
struct SystemListLoadResponse;
struct SystemListSaveRequest;
struct SystemListSaveResponse;
struct FirmwareConfigLoadResponse;
struct FirmwareConfigSaveRequest;
struct FirmwareConfigSaveResponse;
struct RackConfigLoadResponse;
struct RackConfigSaveRequest;
struct RackConfigSaveResponse;
struct FilePickerRootsResponse;
struct ListDirResponse;
struct RunRecord;
struct RunHistoryQuery;
struct RunHistoryResponse;
struct RunHistoryDeleteRequest;
struct RunHistoryDeleteResponse;
struct RunRecordResponse;
struct RunReportRequest;
struct RunReportResponse;
struct ReportFormatsResponse;
class RunHistoryStore;
class ExclusiveTargets;

// State owned by feature areas; each area creates its own on first use.
struct BackendState;   // login session and session refresher
struct RcEditorState;  // the RC editor under its lock

struct FatalStartupDialog {
  std::string title;
  std::string message;
};

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // ---- start-up and core ----
  // The working directory the user chose on the command line; Startup enters it
  // instead of searching for the tool. Call before Startup.
  void SetWorkDir(std::string dir);
  // Window start-up hook: stores the host and runs the start-up guard.
  void Startup(std::shared_ptr<HostServices> host);
  // Page loaded: shows the pending fatal dialog, then quits.
  void DomReady();
  // Stops the token refresher and cancels previews, firmware queries and account
  // actions; a tracked run is never cancelled (see WaitForTrackedRuns).
  void Shutdown();
  std::tuple<std::string, std::string, bool> StartupFatal();
  void SetEventHub(std::shared_ptr<EventPublisher> hub);
  PrereqResult CheckPrerequisites();
  CancelOperationResponse CancelOperation(uint64_t id);
  // The operations in progress, oldest first, so that a page loaded while a run
  // goes on can show it.
  std::vector<ActiveOperation> ListActiveOperations();
  // What a running operation has streamed so far, as its output events carried it
  // (secrets already masked), so that a page loaded during a run can show the run
  // from its start; `running` is false once the operation has ended.
  RunningOutputResponse GetRunningOutput(uint64_t id);
  // Why a run on `targets` cannot start now (a run of any instance of the
  // application works on some of them), or empty when they are free.
  std::string CheckRunTargets(const RunTargetsQuery& query);
  std::string RedactCommand(const std::string& text);

  // ---- local update ----
  std::vector<std::string> GetLocalUpdateInterfaces();
  std::vector<std::string> GetLocalUpdateActions();
  PreviewTextResponse BuildLocalUpdatePreview(const LocalUpdateRequest& req);
  FirmwareListResponse GetLocalUpdateFirmwareList(const LocalUpdateRequest& req);
  RunTextResponse RunLocalUpdate(const LocalUpdateRequest& req);

  // ---- remote update ----
  std::vector<std::string> GetRemoteUpdateInterfaces();
  RemoteUpdateInterfaceLists GetRemoteUpdateInterfaceLists();
  FirmwareListResponse GetRemoteUpdateFirmwareList(const RemoteUpdateRequest& req);
  BundleIDsResponse GetRemoteUpdateBundleIDs(const RemoteUpdateRequest& req);
  PreviewTextResponse BuildRemoteUpdatePreview(const RemoteUpdateRequest& req);
  RunTextResponse RunRemoteUpdate(const RemoteUpdateRequest& req);
  Result<std::string> GetRepoMode(const std::string& rcPath);
  bool ShouldShowComponentSelect(bool value);
  std::string PickNoSpecificInterface(bool a, bool b, bool c);
  std::string RouteUpdateRequestKind(const std::string& kind);

  // ---- target outcomes and logs ----
  std::vector<TargetOutcome> ParseTargetOutcomes(const std::string& output,
                                                 const std::string& systemListPath);
  ReadLogFileResponse ReadLogFile(const std::string& path);
  // A system or blade list read as the list editor reads it, before a dry run.
  UpdateListCheckResponse CheckUpdateList(const UpdateListCheckRequest& req);
  // The rows of the named systems, written to a new list beside the original.
  RetryListResponse WriteRetryList(const RetryListRequest& req);

  // ---- backend access ----
  AuthStateResponse GetAuthState();
  LoginResponse Login(const LoginRequest& req);
  ActionResponse Logout();
  ActionResponse ChangePassword(const ChangePasswordRequest& req);
  UsersResponse ListUsers();
  ActionResponse RegisterUser(const RegisterUserRequest& req);
  ActionResponse DeleteUser(const std::string& userName);
  SessionStatusResponse EnsureBackendSession(const std::string& rcPath);
  bool IsRepoSourceProxy(const std::string& rcPath);

  // ---- bundle sync ----
  std::vector<std::string> GetBundleSyncActions();
  std::string ValidateActionSelection(const std::string& action, const std::string& rcPath);
  PreviewResponse BuildBundleSyncPreview(const BundleSyncRequest& req);
  RunResponse RunBundleSync(const BundleSyncRequest& req);
  bool ShouldShowBundleSync(const std::string& value);

  // ---- sanitization ----
  PreviewTextResponse BuildSecureErasePreview(const SecureEraseRequest& req);
  RunTextResponse RunSecureErase(const SecureEraseRequest& req);
  PreviewTextResponse BuildDecomServerPreview(const DecomServerRequest& req);
  RunTextResponse RunDecomServer(const DecomServerRequest& req);

  // ---- RC editor ----
  PickFileResponse PickRcOpenFile();
  PickFileResponse PickRcSaveFile(const std::string& defaultName);
  std::string ValidateRcFileSelection(const std::string& mode, const std::string& path);
  RcLoadResponse LoadRc(const RcLoadRequest& req);
  RcLoadResponse GetRcConfiguration();
  RcSetFieldResponse SetRcField(const RcSetFieldRequest& req);
  std::string ValidateRcField(const std::string& path, const std::string& value);
  RcSaveResponse SaveRc(const RcSaveRequest& req);
  bool IsRcEditorDirty();

  // ---- list files ----
  SystemListLoadResponse LoadSystemList(const SystemListLoadRequest& req);
  SystemListSaveResponse SaveSystemList(const SystemListSaveRequest& req);
  FirmwareConfigLoadResponse LoadFirmwareConfig(const std::string& path);
  FirmwareConfigSaveResponse SaveFirmwareConfig(const FirmwareConfigSaveRequest& req);
  RackConfigLoadResponse LoadRackConfig(const std::string& path);
  RackConfigSaveResponse SaveRackConfig(const RackConfigSaveRequest& req);

  // ---- file browsing ----
  PickFileResponse PickOpenFile(const std::string& kind);
  FilePickerRootsResponse GetFilePickerRoots();
  ListDirResponse ListDirectory(const std::string& path);

  // ---- run history ----
  RunHistoryResponse ListRunHistory(const RunHistoryQuery& query);
  RunRecordResponse GetRunRecord(const std::string& id);
  // Deletes the records of runs that started before a day; the page asks first.
  RunHistoryDeleteResponse DeleteRunHistory(const RunHistoryDeleteRequest& req);
  // Writes the report of one run ("html", "json", or "pdf" where the window
  // prints) to an absolute path; an existing file only with `overwrite`.
  RunReportResponse ExportRunReport(const RunReportRequest& req);
  // The HTML report of one run in the answer, for the browser to show and print.
  RunReportResponse RenderRunReport(const RunReportRequest& req);
  ReportFormatsResponse GetReportFormats();
  // The store runs are recorded in; by default in the user's state folder.
  void SetRunHistory(std::shared_ptr<RunHistoryStore> store);
  std::shared_ptr<RunHistoryStore> runHistory();
  // Appends a finished run; its id, or blank when it could not be written (the run
  // itself is not failed for that).
  std::string recordRun(const RunRecord& record);

  // ---- for hosts ----
  // Whether a tracked run (update, erase, decommission) is in progress; closing the
  // window then needs the user's confirmation.
  bool HasActiveRun() const;
  // Blocks until no tracked run is in progress. Shutdown() never cancels tracked
  // runs, so a host that must not cut one off waits here before it ends.
  void WaitForTrackedRuns() const;

  // ---- internal helpers shared by the feature areas ----
  struct OperationHandle {
    uint64_t id = 0;
    ContextPtr ctx;
  };
  // Registers a cancellable operation and emits "operation:started" (id, key).
  OperationHandle beginCancellableOperation(const std::string& key);
  // Registers a tracked operation: not cancellable, no event, and its context is
  // not the application's, so shutdown does not stop it. Fails with a message for
  // the page while a run with the same key is still in progress, or while a run of
  // any instance of the application works on one of `targets` (the systems are
  // held until the operation ends). `label` names the run in such messages; by
  // default the key's label.
  Result<OperationHandle> beginTrackedOperation(const std::string& key, const std::vector<std::string>& targets = {},
                                                const std::string& label = "");
  // The message a run on `targets` would be refused with now, or empty.
  std::string targetsBusyMessage(const std::vector<std::string>& targets);
  // A passed preview names the systems its run would claim and why they are not
  // free now, so that the page keeps Run disabled until they are.
  void noteRunTargets(PreviewTextResponse& resp, std::vector<std::string> targets);
  // Where the systems of runs in progress are kept; by default the user's runtime
  // folder (tests give their own).
  void SetExclusiveTargets(std::shared_ptr<ExclusiveTargets> targets);
  std::shared_ptr<ExclusiveTargets> exclusiveTargets();
  void endOperation(uint64_t id);
  // Publishes an event to the page; dropped when nobody listens.
  void emit(const std::string& name, const nlohmann::json& args);
  // emit(name, [text]) without copying the text.
  void emitText(const std::string& name, const std::string& text);
  // Keeps the newest text an output event carried (null forgets it), for GetRunningOutput.
  void noteStreamed(const std::string& event, const std::string* text);
  // The application context: cancelled at shutdown; Background() before Startup.
  // Tracked runs do not derive from it.
  ContextPtr appContext() const;
  std::shared_ptr<HostServices> host() const;

  BackendState& backend();
  RcEditorState& rcEditor();

 private:
  void evaluateStartupGuards();
  void stopRefresher();  // defined by the backend area

  mutable std::mutex mu_;  // guards host_, hub_, appCtx_, fatalStartup_, workDir_
  std::string workDir_;
  std::shared_ptr<HostServices> host_;
  std::shared_ptr<EventPublisher> hub_;
  ContextPtr appCtx_;
  CancelFunc cancelAppCtx_;
  std::optional<FatalStartupDialog> fatalStartup_;
  OperationRegistry ops_;
  // The newest text each output event carried, while its sink exists.
  std::mutex streamedMu_;
  std::map<std::string, std::string> streamed_;

  std::once_flag backendOnce_;
  std::shared_ptr<BackendState> backend_;
  std::once_flag rcOnce_;
  std::shared_ptr<RcEditorState> rc_;
  std::shared_ptr<RunHistoryStore> history_;  // guarded by mu_
  std::shared_ptr<ExclusiveTargets> exclusive_;  // guarded by mu_
  // The systems each tracked run holds, by operation id; guarded by mu_.
  std::map<uint64_t, std::shared_ptr<void>> claims_;
};

// Turns the runner's output callback into output events. Each event carries the
// whole output so far; events are coalesced in time so that a fast tool costs
// linear work, and Finish() always sends the final text, so the last event equals
// the run's output. The interval grows with the text (one millisecond per 256 KiB):
// the hub reads the whole text for every event to tell an extension from a
// rewrite, and that pass must stay a small part of a huge output's run. A text
// held back is sent at once when the runner repeats it after the tool went quiet,
// so the page never lags behind a tool that waits; a repeat of what was already
// sent is dropped.
class OutputSink {
 public:
  OutputSink(App& app, std::string eventName, std::string& lastOutput,
             std::chrono::milliseconds interval = std::chrono::milliseconds(50));
  // The runner's callback: `text` is the whole output so far.
  void operator()(const std::string& text);
  std::function<void(const std::string&)> callback() {
    return [this](const std::string& t) { (*this)(t); };
  }
  // Call once after the run with the runner's returned output. The text goes out
  // in the final event and moves into `lastOutput` without a copy: the operation
  // reads it from there (a streamed output can be tens of megabytes).
  void Finish(std::string finalOutput);
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

 private:
  App& app_;
  std::string eventName_;
  std::string& lastOutput_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point lastEmit_{};
  uint64_t calls_ = 0;
  uint64_t emittedCall_ = 0;
  // What the last event carried, to recognise the runner's repeat of an unchanged
  // text when the tool goes quiet (hashed: keeping a copy would double the memory).
  size_t emittedSize_ = 0;
  size_t emittedHash_ = 0;
  size_t lastCallSize_ = 0;  // a call with the same size is the runner's quiet repeat
};

// RAII: ends a registered operation on every way out.
class OperationScope {
 public:
  OperationScope(App& app, App::OperationHandle handle) : app_(app), handle_(std::move(handle)) {}
  ~OperationScope() { app_.endOperation(handle_.id); }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;
  uint64_t id() const { return handle_.id; }
  const ContextPtr& ctx() const { return handle_.ctx; }

 private:
  App& app_;
  App::OperationHandle handle_;
};

}  // namespace orvik::guiapp
