// The run history operations of the facade.
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/history/run_history.h"
#include "desktop/guiapp/history/run_history_store.h"
#include "desktop/guiapp/host_services.h"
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

constexpr const char* kNoStateFolder = "no state folder for the run history: neither XDG_STATE_HOME nor HOME is set";

Result<RunRecord> findRecord(App& app, const std::string& id) {
  const std::string want = str::Trim(id);
  if (want.empty()) return Error{"no run given"};
  auto store = app.runHistory();
  if (!store) return Error{kNoStateFolder};
  auto r = store->Get(want);
  if (!r.ok()) return Error{"cannot read the run history: " + r.error().message};
  if (!r.value()) return Error{"run " + want + " is not in the history"};
  return std::move(*r.value());
}

Result<RunFilter> filterOf(const RunHistoryQuery& q) {
  RunFilter f;
  f.operation = str::Trim(q.operation);
  f.result = str::Trim(q.result);
  f.system = str::Trim(q.system);
  f.serialNumber = str::Trim(q.serialNumber);
  f.limit = q.limit > 0 ? static_cast<size_t>(q.limit) : 0;
  if (!str::Trim(q.from).empty()) {
    auto from = ParseRunTimeBound(q.from, false);
    if (!from.ok()) return from.error();
    f.startedFrom = from.value();
  }
  if (!str::Trim(q.to).empty()) {
    auto to = ParseRunTimeBound(q.to, true);
    if (!to.ok()) return to.error();
    f.startedTo = to.value();
  }
  if (!f.startedFrom.empty() && !f.startedTo.empty() && f.startedFrom > f.startedTo) {
    return Error{"the date range starts after it ends"};
  }
  return f;
}

}  // namespace

RunHistoryResponse App::ListRunHistory(const RunHistoryQuery& query) {
  RunHistoryResponse resp;
  auto filter = filterOf(query);
  if (!filter.ok()) {
    resp.error = filter.error().message;
    return resp;
  }
  auto store = runHistory();
  if (!store) {
    resp.error = kNoStateFolder;
    return resp;
  }
  auto page = store->Search(filter.value());
  if (!page.ok()) {
    resp.error = "cannot read the run history: " + page.error().message;
    return resp;
  }
  resp.records = std::move(page.value().records);
  resp.total = page.value().total;
  resp.ok = true;
  return resp;
}

RunHistoryDeleteResponse App::DeleteRunHistory(const RunHistoryDeleteRequest& req) {
  RunHistoryDeleteResponse resp;
  const std::string day = str::Trim(req.olderThan);
  // Only a whole day: a time would delete part of a day that the page shows whole.
  auto before = day.size() == 10 ? ParseRunTimeBound(day, false) : Result<std::string>(Error{""});
  if (!before.ok()) {
    resp.error = "choose the day before which records are deleted (2026-12-18)";
    return resp;
  }
  auto store = runHistory();
  if (!store) {
    resp.error = kNoStateFolder;
    return resp;
  }
  auto n = store->DeleteStartedBefore(before.value());
  if (!n.ok()) {
    resp.error = "cannot delete from the run history: " + n.error().message;
    return resp;
  }
  resp.ok = true;
  resp.deleted = n.value();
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

namespace {

RunReportResponse reportFailure(const std::string& message) {
  RunReportResponse resp;
  resp.error = message;
  OperationError card;
  card.message = message;
  card.severity = "error";
  resp.errors = {card};
  return resp;
}

ReportOperator operatorOf(const RunReportRequest& req) {
  return {str::Trim(req.operatorName), str::Trim(req.organisation)};
}

// The PDF as the window prints it: into a file of its own beside the target,
// read back and then put in place like every other report.
Result<std::string> printPdf(HostServices& host, const std::string& html, const std::string& target) {
  const auto slash = target.rfind('/');
  std::string temp = target.substr(0, slash + 1) + ".report-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Error{std::string(std::strerror(errno))};
  ::close(fd);
  auto printed = host.PrintHtmlToPdf(html, temp);
  auto bytes = printed ? Result<std::string>(*printed) : fileio::ReadRegularFile(temp);
  ::unlink(temp.c_str());
  if (bytes.ok() && bytes.value().rfind("%PDF", 0) != 0) return Error{"the printed file is not a PDF"};
  return bytes;
}

}  // namespace

ReportFormatsResponse App::GetReportFormats() {
  ReportFormatsResponse resp;
  resp.formats = {"html", "json"};
  if (auto h = host(); h && h->PrintsPdf()) resp.formats.push_back("pdf");
  return resp;
}

RunReportResponse App::RenderRunReport(const RunReportRequest& req) {
  auto r = findRecord(*this, req.id);
  if (!r.ok()) return reportFailure(r.error().message);
  RunReportResponse resp;
  resp.ok = true;
  resp.html = RenderRunReportHtml(r.value(), operatorOf(req));
  return resp;
}

RunReportResponse App::ExportRunReport(const RunReportRequest& req) {
  const std::string& format = req.format;
  const std::string& path = req.path;
  if (format != "html" && format != "json" && format != "pdf") {
    return reportFailure("unknown report format \"" + format + "\"");
  }
  if (path.empty() || path.front() != '/') return reportFailure("choose where to save the report");
  auto r = findRecord(*this, req.id);
  if (!r.ok()) return reportFailure(r.error().message);
  RunReportResponse resp;
  resp.path = path;
  auto existing = [&] {
    resp.exists = true;
    resp.error = "File already exists.";
    return resp;
  };
  if (!req.overwrite) {
    auto present = fileio::PathExists(path);
    if (present.ok() && *present) return existing();
  }
  const ReportOperator by = operatorOf(req);
  std::string text;
  if (format == "pdf") {
    auto h = host();
    if (!h || !h->PrintsPdf()) return reportFailure("this window cannot write a PDF: open the report and print it");
    auto pdf = printPdf(*h, RenderRunReportHtml(r.value(), by), path);
    if (!pdf.ok()) return reportFailure("cannot print the report to " + path + ": " + pdf.error().message);
    text = std::move(pdf.value());
  } else {
    text = format == "html" ? RenderRunReportHtml(r.value(), by) : RenderRunReportJson(r.value(), by);
  }
  fileio::ReplaceOptions options;
  options.tempPrefix = ".report-";
  options.overwrite = req.overwrite;
  auto out = fileio::ReplaceFile(path, text, options);
  // A file that appeared since the check is not replaced either.
  if (out.exists) return existing();
  if (out.error) return reportFailure("cannot save the report to " + path + ": " + out.error->message);
  resp.ok = true;
  return resp;
}

}  // namespace orvik::guiapp
