// The run history operations of the facade.
#include "desktop/guiapp/app.h"
#include "desktop/guiapp/history/run_history.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"

namespace orvik::guiapp {

void App::SetRunHistory(std::shared_ptr<RunHistoryStore> store) {
  std::lock_guard lock(mu_);
  history_ = std::move(store);
}

std::shared_ptr<RunHistoryStore> App::runHistory() {
  std::lock_guard lock(mu_);
  if (!history_) {
    auto dir = DefaultRunHistoryDir();
    if (!dir.ok()) return nullptr;
    history_ = std::make_shared<RunHistoryStore>(dir.value());
  }
  return history_;
}

std::string App::recordRun(const RunRecord& record) {
  auto store = runHistory();
  if (!store) return "";
  if (store->Append(record)) return "";
  return record.id;
}

namespace {

Result<std::vector<RunRecord>> loadAll(App& app) {
  auto store = app.runHistory();
  if (!store) return Error{"no state folder for the run history: neither XDG_STATE_HOME nor HOME is set"};
  auto records = store->Load();
  if (!records.ok()) return Error{"cannot read the run history: " + records.error().message};
  return records;
}

Result<RunRecord> findRecord(App& app, const std::string& id) {
  const std::string want = str::Trim(id);
  if (want.empty()) return Error{"no run given"};
  auto records = loadAll(app);
  if (!records.ok()) return records.error();
  for (auto& r : records.value()) {
    if (r.id == want) return std::move(r);
  }
  return Error{"run " + want + " is not in the history"};
}

}  // namespace

RunHistoryResponse App::ListRunHistory(const RunHistoryQuery& query) {
  RunHistoryResponse resp;
  auto records = loadAll(*this);
  if (!records.ok()) {
    resp.error = records.error().message;
    return resp;
  }
  const std::string op = str::Trim(query.operation);
  const std::string result = str::Trim(query.result);
  for (auto& r : records.value()) {
    if (!op.empty() && r.operation != op) continue;
    if (!result.empty() && r.result != result) continue;
    resp.records.push_back(std::move(r));
    if (query.limit > 0 && resp.records.size() >= static_cast<size_t>(query.limit)) break;
  }
  resp.ok = true;
  return resp;
}

RunRecordResponse App::GetRunRecord(const std::string& id) {
  RunRecordResponse resp;
  auto r = findRecord(*this, id);
  if (!r.ok()) {
    resp.error = r.error().message;
    return resp;
  }
  resp.ok = true;
  resp.record = std::move(r.value());
  return resp;
}

ActionResponse App::ExportRunReport(const std::string& id, const std::string& format, const std::string& path) {
  ActionResponse resp;
  auto fail = [&](const std::string& message) {
    resp.error = message;
    OperationError card;
    card.message = message;
    card.severity = "error";
    resp.errors = {card};
    return resp;
  };
  if (format != "html" && format != "json") return fail("unknown report format \"" + format + "\"");
  if (path.empty() || path.front() != '/') return fail("choose where to save the report");
  auto r = findRecord(*this, id);
  if (!r.ok()) return fail(r.error().message);
  const std::string text = format == "html" ? RenderRunReportHtml(r.value()) : RenderRunReportJson(r.value());
  fileio::ReplaceOptions options;
  options.tempPrefix = ".report-";
  auto out = fileio::ReplaceFile(path, text, options);
  if (!out.ok()) {
    return fail("cannot save the report to " + path + ": " + (out.error ? out.error->message : "file exists"));
  }
  resp.ok = true;
  return resp;
}

}  // namespace orvik::guiapp
