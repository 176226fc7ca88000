#include "desktop/guiapp/history/run_history.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <re2/re2.h>

#include <climits>

#include "desktop/guiapp/bundlesync/bundle_sync.h"
#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/output_redaction.h"
#include "internal/service/core/tool_path.h"
#include "desktop/guiapp/update/target_outcomes.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"

namespace orvik::guiapp {

using jsonutil::GetIfPresent;
using jsonutil::PutIfNotEmpty;

void to_json(json& j, const RunRecord& v) {
  j = json{{"id", v.id},
           {"operation", v.operation},
           {"startedAt", v.startedAt},
           {"endedAt", v.endedAt},
           {"result", v.result},
           {"severity", v.severity}};
  PutIfNotEmpty(j, "command", v.command);
  PutIfNotEmpty(j, "toolVersion", v.toolVersion);
  PutIfNotEmpty(j, "hostName", v.hostName);
  PutIfNotEmpty(j, "appVersion", v.appVersion);
  PutIfNotEmpty(j, "toolPath", v.toolPath);
  PutIfNotEmpty(j, "eraseMethod", v.eraseMethod);
  PutIfNotEmpty(j, "logPaths", v.logPaths);
  json targets = json::array();
  for (const auto& t : v.targets) {
    json o{{"targetId", t.targetId}, {"severity", t.severity}};
    PutIfNotEmpty(o, "message", t.message);
    targets.push_back(std::move(o));
  }
  if (!targets.empty()) j["targets"] = std::move(targets);
  PutIfNotEmpty(j, "errors", v.errors);
  json disks = json::array();
  for (const auto& d : v.disks) {
    json o{{"target", d.target}, {"diskName", d.diskName}, {"serialNumber", d.serialNumber}};
    PutIfNotEmpty(o, "result", d.result);
    disks.push_back(std::move(o));
  }
  if (!disks.empty()) j["disks"] = std::move(disks);
}

void from_json(const json& j, RunRecord& v) {
  GetIfPresent(j, "id", v.id);
  GetIfPresent(j, "operation", v.operation);
  GetIfPresent(j, "startedAt", v.startedAt);
  GetIfPresent(j, "endedAt", v.endedAt);
  GetIfPresent(j, "result", v.result);
  GetIfPresent(j, "severity", v.severity);
  GetIfPresent(j, "command", v.command);
  GetIfPresent(j, "toolVersion", v.toolVersion);
  GetIfPresent(j, "hostName", v.hostName);
  GetIfPresent(j, "appVersion", v.appVersion);
  GetIfPresent(j, "toolPath", v.toolPath);
  GetIfPresent(j, "eraseMethod", v.eraseMethod);
  GetIfPresent(j, "logPaths", v.logPaths);
  GetIfPresent(j, "errors", v.errors);
  if (auto it = j.find("targets"); it != j.end() && it->is_array()) {
    for (const auto& o : *it) {
      RunTarget t;
      GetIfPresent(o, "targetId", t.targetId);
      GetIfPresent(o, "severity", t.severity);
      GetIfPresent(o, "message", t.message);
      v.targets.push_back(std::move(t));
    }
  }
  if (auto it = j.find("disks"); it != j.end() && it->is_array()) {
    for (const auto& o : *it) {
      RunDisk d;
      GetIfPresent(o, "target", d.target);
      GetIfPresent(o, "diskName", d.diskName);
      GetIfPresent(o, "serialNumber", d.serialNumber);
      GetIfPresent(o, "result", d.result);
      v.disks.push_back(std::move(d));
    }
  }
}

void from_json(const json& j, RunHistoryQuery& v) {
  GetIfPresent(j, "operation", v.operation);
  GetIfPresent(j, "result", v.result);
  GetIfPresent(j, "limit", v.limit);
  GetIfPresent(j, "from", v.from);
  GetIfPresent(j, "to", v.to);
  GetIfPresent(j, "system", v.system);
  GetIfPresent(j, "serialNumber", v.serialNumber);
}

namespace {
// A record as the page gets it: with its fingerprint beside the stored members.
json pageRecord(const RunRecord& r) {
  json j = r;
  j["fingerprint"] = RunRecordFingerprint(r);
  return j;
}
}  // namespace

void to_json(json& j, const RunHistoryResponse& v) {
  json records = json::array();
  for (const auto& r : v.records) records.push_back(pageRecord(r));
  j = json{{"ok", v.ok}, {"records", std::move(records)}, {"total", v.total}};
  PutIfNotEmpty(j, "error", v.error);
}

void from_json(const json& j, RunHistoryDeleteRequest& v) { GetIfPresent(j, "olderThan", v.olderThan); }

void to_json(json& j, const RunHistoryDeleteResponse& v) {
  j = json{{"ok", v.ok}, {"deleted", v.deleted}};
  PutIfNotEmpty(j, "error", v.error);
}

void to_json(json& j, const RunRecordResponse& v) {
  j = json{{"ok", v.ok}};
  if (v.ok) j["record"] = pageRecord(v.record);
  PutIfNotEmpty(j, "error", v.error);
}

void from_json(const json& j, RunReportRequest& v) {
  GetIfPresent(j, "id", v.id);
  GetIfPresent(j, "format", v.format);
  GetIfPresent(j, "path", v.path);
  GetIfPresent(j, "overwrite", v.overwrite);
  GetIfPresent(j, "operatorName", v.operatorName);
  GetIfPresent(j, "organisation", v.organisation);
}

void to_json(json& j, const RunReportResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "path", v.path);
  if (v.exists) j["exists"] = true;
  PutIfNotEmpty(j, "html", v.html);
  PutIfNotEmpty(j, "error", v.error);
  if (!v.errors.empty()) j["errors"] = v.errors;
}

void to_json(json& j, const ReportFormatsResponse& v) { j = json{{"formats", v.formats}}; }

// ---- the folder ----

namespace {
constexpr const char* kAppFolder = "orvik-service-gui";
}  // namespace

Result<std::string> DefaultRunHistoryDir() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/" + kAppFolder;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/" + kAppFolder;
  return Error{"no state folder for the run history: neither XDG_STATE_HOME nor HOME is set"};
}

// ---- building a record ----

std::string FormatUtc(RunClock::time_point t) {
  const std::time_t secs = RunClock::to_time_t(t);
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string NewRunId(RunClock::time_point started) {
  static std::mutex mu;
  static std::mt19937_64 gen{std::random_device{}()};
  uint64_t r;
  {
    std::lock_guard lock(mu);
    r = gen();
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(started.time_since_epoch()).count();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%013lld-%08llx", static_cast<long long>(ms),
                static_cast<unsigned long long>(r & 0xffffffffULL));
  return buf;
}

std::string FindToolVersionLine(const std::string& output) {
  // Only the tool's own banner names its version, and the banner comes first (at
  // most a loader's warnings before it): a version anywhere else belongs to a
  // firmware or to an echoed command line's values, never to the tool.
  static const RE2 version(R"(\bv\d+(?:\.\d+)+\b)");
  const std::string_view head(output.data(), std::min<size_t>(output.size(), 1024));
  for (const std::string& line : str::Split(head, "\n")) {
    const std::string_view trimmed = str::TrimView(line);
    if (!trimmed.starts_with(core::kToolBannerStart)) continue;
    return RE2::PartialMatch(trimmed, version) ? std::string(trimmed) : "";
  }
  return "";
}

std::string FindEraseMethod(const std::string& output) {
  static const RE2 method(R"((?mi)^\s*Erase method\s*:\s*(\S[^\r\n]*?)\s*$)");
  std::string name;
  return RE2::PartialMatch(output, method, &name) ? name : "";
}

std::string RunRecordCanonicalJson(const RunRecord& record) { return jsonutil::Dump(json(record)); }

std::string RunRecordFingerprint(const RunRecord& record) {
  const std::string bytes = RunRecordCanonicalJson(record);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (unsigned char b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0xf];
  }
  return hex;
}

DiskTotals CountDiskResults(const RunRecord& record) {
  DiskTotals t;
  for (const auto& d : record.disks) {
    if (d.result == kNotAttempted) {
      ++t.notAttempted;
    } else if (str::ToLower(str::Trim(d.result)) == "success") {
      ++t.erased;
    } else {
      ++t.failed;
    }
  }
  return t;
}

namespace {

std::string machineHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// The tool as the runner starts it: its path in the working directory.
std::string absoluteToolPath() {
  const std::string tool = core::RidorivoPath();
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return tool;
  std::string dir = cwd;
  if (dir != "/") dir += "/";
  return dir + (tool.starts_with("./") ? tool.substr(2) : tool);
}

// A serial number names one disk; without one on both sides, the system and the
// disk name do (every system has its nvme0n1).
bool sameDisk(const RunDisk& d, const DiskListEntry& p) {
  if (!p.serialNumber.empty() && !d.serialNumber.empty()) return d.serialNumber == p.serialNumber;
  return d.diskName == p.diskName && (d.target.empty() || d.target == p.target);
}

// Joins the result table with the disk list the run used: the list names the
// system of a row that has none, and every listed disk the table leaves out was
// not attempted.
void joinPlannedDisks(std::vector<RunDisk>& disks, const std::vector<DiskListEntry>& planned,
                      const std::vector<RunTarget>& targets) {
  for (auto& d : disks) {
    if (!d.target.empty()) continue;
    for (const auto& p : planned) {
      if (sameDisk(d, p)) {
        d.target = p.target;
        break;
      }
    }
    if (d.target.empty() && targets.size() == 1) d.target = targets.front().targetId;
  }
  for (const auto& p : planned) {
    const bool named = std::any_of(disks.begin(), disks.end(), [&](const RunDisk& d) { return sameDisk(d, p); });
    if (!named) disks.push_back({p.target, p.diskName, p.serialNumber, kNotAttempted});
  }
}

struct RunAnswer {
  bool ok = false;
  bool cancelled = false;
  bool warned = false;  // accepted by the tool with a warning block
  const std::string* output = nullptr;
  const std::vector<TargetOutcome>* targets = nullptr;
  const std::vector<DiskListEntry>* disks = nullptr;
  const std::vector<OperationError>* errors = nullptr;
  std::string error;
  const SecretScrubber* scrub = nullptr;
  const std::vector<DiskListEntry>* planned = nullptr;
};

bool isErasure(const std::string& operation) { return operation == "secure-erase" || operation == "decommission"; }

RunRecord buildRecord(const std::string& operation, RunClock::time_point started, RunClock::time_point ended,
                      const std::vector<std::string>& argv, const RunAnswer& a) {
  RunRecord r;
  r.id = NewRunId(started);
  r.operation = operation;
  r.startedAt = FormatUtc(started);
  r.endedAt = FormatUtc(ended);
  r.result = a.ok ? "ok" : (a.cancelled ? "cancelled" : "failed");
  r.command = argv.empty() ? "" : DisplayCommand(argv);
  if (a.output) r.toolVersion = FindToolVersionLine(*a.output);
  r.hostName = machineHostName();
  r.appVersion = "Orvik Service GUI " ORVIK_VERSION;
  r.toolPath = absoluteToolPath();

  std::string worst;
  if (a.targets) {
    for (const auto& t : *a.targets) {
      r.targets.push_back({t.targetId, t.severity, t.message});
      if (worst.empty() || severityRank(t.severity) > severityRank(worst)) worst = t.severity;
      if (t.logDetails && !t.logDetails->logPath.empty()) r.logPaths.push_back(t.logDetails->logPath);
    }
  }
  if (a.errors) {
    for (const auto& e : *a.errors) {
      std::string text = !e.message.empty() ? e.message : e.description;
      if (!text.empty()) r.errors.push_back(RedactExecutedCommandLines(text));
    }
  }
  if (r.errors.empty() && !a.error.empty()) r.errors.push_back(RedactExecutedCommandLines(a.error));
  if (a.ok) {
    r.severity = worst.empty() ? (a.warned ? "warning" : "success") : worst;
  } else if (a.cancelled) {
    r.severity = worst.empty() ? "warning" : worst;
  } else {
    r.severity = (worst.empty() || severityRank(worst) < severityRank("error")) ? "error" : worst;
  }

  if (isErasure(operation)) {
    if (a.output) {
      for (const auto& row : parseSecureEraseDiskTable(*a.output).rows) {
        r.disks.push_back({row.system, row.disk, row.serialNumber, row.status});
      }
      r.eraseMethod = FindEraseMethod(*a.output);
    }
    if (a.planned) joinPlannedDisks(r.disks, *a.planned, r.targets);
  }
  if (r.disks.empty() && a.disks) {
    for (const auto& d : *a.disks) r.disks.push_back({d.target, d.diskName, d.serialNumber, ""});
  }
  if (a.scrub) {
    r.command = a.scrub->Apply(r.command);
    for (auto& t : r.targets) t.message = a.scrub->Apply(t.message);
    for (auto& e : r.errors) e = a.scrub->Apply(e);
    r.eraseMethod = a.scrub->Apply(r.eraseMethod);
  }
  return r;
}

}  // namespace

RunRecord BuildRunRecord(const std::string& operation, RunClock::time_point started, RunClock::time_point ended,
                         const std::vector<std::string>& argv, const RunTextResponse& resp,
                         const SecretScrubber* scrub, const std::vector<DiskListEntry>* planned) {
  RunAnswer a;
  a.scrub = scrub;
  a.planned = planned;
  a.ok = resp.ok;
  // A cancelled run answers only its identifier and output.
  a.cancelled = !resp.ok && resp.error.empty() && resp.errors.empty();
  a.output = &resp.output;
  a.targets = &resp.targets;
  a.disks = &resp.disks;
  a.errors = &resp.errors;
  a.error = resp.error;
  return buildRecord(operation, started, ended, argv, a);
}

RunRecord BuildRunRecord(const std::string& operation, RunClock::time_point started, RunClock::time_point ended,
                         const std::vector<std::string>& argv, const RunResponse& resp) {
  RunAnswer a;
  a.ok = resp.ok;
  a.warned = resp.warning;
  a.cancelled = !resp.ok && resp.error.empty() && resp.errors.empty();
  a.output = &resp.output;
  a.errors = &resp.errors;
  a.error = resp.error;
  return buildRecord(operation, started, ended, argv, a);
}

// ---- the reports ----

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

std::string operationTitle(const std::string& op) {
  if (op == "local-update") return "Local update";
  if (op == "remote-update") return "Remote update";
  if (op == "bundle-sync") return "Bundle sync";
  if (op == "secure-erase") return "Secure erase";
  if (op == "decommission") return "Server decommission";
  if (op == "disk-list") return "Disk-list generation";
  return op;
}

std::string severityClass(const std::string& severity) {
  const std::string s = str::ToLower(severity);
  if (s == "success" || s == "ok") return "ok";
  if (s == "warning" || s == "cancelled") return "warn";
  if (s == "info") return "info";
  return "bad";
}

void row(std::string& h, const std::string& name, const std::string& value) {
  if (value.empty()) return;
  h += "<tr><th>" + EscapeHtml(name) + "</th><td>" + EscapeHtml(value) + "</td></tr>\n";
}

constexpr const char* kStyle = R"(
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif;color:#1b1f24;margin:2em auto;max-width:60em;padding:0 1em}
h1{font-size:1.5em;margin:0 0 .2em}h2{font-size:1.15em;margin:1.6em 0 .5em;border-bottom:1px solid #ccd;padding-bottom:.2em}
h3{font-size:1em;margin:1.2em 0 .4em}
table{border-collapse:collapse;width:100%;margin:.3em 0}th,td{text-align:left;vertical-align:top;padding:.3em .6em;border:1px solid #ccd}
thead th{background:#eef1f5}table.facts th{width:11em;background:#f6f7f9;font-weight:600}
code,.mono{font-family:ui-monospace,"DejaVu Sans Mono",monospace;font-size:.92em;word-break:break-all}
.ok{color:#116329;font-weight:600}.warn{color:#8a5a00;font-weight:600}.bad{color:#a40e26;font-weight:600}.info{color:#0a5fa8;font-weight:600}
.muted{color:#57606a}footer{margin-top:2em;font-size:.85em;color:#57606a}
@media print{body{margin:0;max-width:none}h2,h3{break-after:avoid;page-break-after:avoid}tr,section.system{break-inside:avoid;page-break-inside:avoid}}
)";

}  // namespace

std::string RunReportTitle(const std::string& operation) {
  if (operation == "secure-erase") return "Secure erase certificate";
  if (operation == "decommission") return "Server decommission certificate";
  return operationTitle(operation) + " report";
}

std::string RenderRunReportHtml(const RunRecord& r, const ReportOperator& by) {
  const bool erasure = isErasure(r.operation);
  const std::string title = RunReportTitle(r.operation);
  const std::string notReported = "not reported";
  auto orNot = [&](const std::string& v) { return v.empty() ? notReported : v; };
  std::string h;
  h += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
  h += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
  h += "<title>" + EscapeHtml(title + " " + r.startedAt) + "</title>\n<style>" + kStyle + "</style></head><body>\n";
  h += "<h1>" + EscapeHtml(title) + "</h1>\n";
  h += "<p class=\"muted\">Orvik Service GUI run history, record " + EscapeHtml(r.id) + "</p>\n";
  h += "<h2>Run</h2>\n<table class=\"facts\">\n";
  row(h, "Operation", operationTitle(r.operation));
  if (erasure || !by.name.empty()) row(h, "Operator", orNot(by.name));
  if (erasure || !by.organisation.empty()) row(h, "Organisation", orNot(by.organisation));
  row(h, "Host", orNot(r.hostName));
  row(h, "Application", orNot(r.appVersion));
  row(h, "Started (UTC)", r.startedAt);
  row(h, "Ended (UTC)", r.endedAt);
  h += "<tr><th>Result</th><td class=\"" + severityClass(r.severity) + "\">" + EscapeHtml(r.result) + " (" +
       EscapeHtml(r.severity) + ")</td></tr>\n";
  if (!r.command.empty()) h += "<tr><th>Command</th><td><code>" + EscapeHtml(r.command) + "</code></td></tr>\n";
  if (!r.toolPath.empty()) h += "<tr><th>Tool path</th><td><code>" + EscapeHtml(r.toolPath) + "</code></td></tr>\n";
  row(h, "Tool version", orNot(r.toolVersion));
  if (erasure) row(h, "Erase method", orNot(r.eraseMethod));
  h += "</table>\n";

  if (erasure) {
    const DiskTotals t = CountDiskResults(r);
    h += "<h2>Totals</h2>\n<table class=\"facts totals\">\n";
    h += "<tr><th>Disks erased</th><td class=\"ok\">" + std::to_string(t.erased) + "</td></tr>\n";
    h += "<tr><th>Disks failed</th><td class=\"" + std::string(t.failed ? "bad" : "") + "\">" +
         std::to_string(t.failed) + "</td></tr>\n";
    h += "<tr><th>Not attempted</th><td class=\"" + std::string(t.notAttempted ? "warn" : "") + "\">" +
         std::to_string(t.notAttempted) + "</td></tr>\n";
    h += "</table>\n";
  }

  h += "<h2>Targets</h2>\n";
  if (r.targets.empty()) {
    h += "<p class=\"muted\">The run reported no target.</p>\n";
  } else {
    h += "<table><thead><tr><th>Target</th><th>Result</th><th>Message</th></tr></thead><tbody>\n";
    for (const auto& t : r.targets) {
      h += "<tr><td>" + EscapeHtml(t.targetId) + "</td><td class=\"" + severityClass(t.severity) + "\">" +
           EscapeHtml(t.severity) + "</td><td>" + EscapeHtml(t.message) + "</td></tr>\n";
    }
    h += "</tbody></table>\n";
  }

  if (!r.errors.empty()) {
    h += "<h2>Errors</h2>\n<ul>\n";
    for (const auto& e : r.errors) h += "<li>" + EscapeHtml(e) + "</li>\n";
    h += "</ul>\n";
  }

  if (!r.disks.empty()) {
    h += erasure ? "<h2>Erasure report</h2>\n" : "<h2>Disks</h2>\n";
    // The disk-list files the tool writes name a disk and its serial number only.
    h += "<p class=\"muted\">Model and capacity: not in the disk list the tool wrote.</p>\n";
    // One table per system, in the order the systems first appear.
    std::vector<std::string> systems;
    for (const auto& d : r.disks) {
      if (std::find(systems.begin(), systems.end(), d.target) == systems.end()) systems.push_back(d.target);
    }
    for (const auto& system : systems) {
      // A system's heading and table stay on one printed page where they fit.
      h += "<section class=\"system\">\n<h3>System " + EscapeHtml(system.empty() ? "(unnamed)" : system) + "</h3>\n";
      h += "<table><thead><tr><th>Disk</th><th>Serial number</th>";
      if (erasure) h += "<th>Result</th>";
      h += "</tr></thead><tbody>\n";
      for (const auto& d : r.disks) {
        if (d.target != system) continue;
        h += "<tr><td class=\"mono\">" + EscapeHtml(d.diskName) + "</td><td class=\"mono\">" +
             EscapeHtml(d.serialNumber) + "</td>";
        if (erasure) {
          const std::string result = d.result.empty() ? "unknown" : d.result;
          const std::string cls = d.result == kNotAttempted                       ? "warn"
                                  : str::ToLower(str::Trim(d.result)) == "success" ? "ok"
                                                                                   : "bad";
          h += "<td class=\"" + cls + "\">" + EscapeHtml(result) + "</td>";
        }
        h += "</tr>\n";
      }
      h += "</tbody></table>\n</section>\n";
    }
  }

  if (!r.logPaths.empty()) {
    h += "<h2>Log files</h2>\n<ul>\n";
    for (const auto& p : r.logPaths) h += "<li><code>" + EscapeHtml(p) + "</code></li>\n";
    h += "</ul>\n";
  }
  h += "<h2>Fingerprint</h2>\n<p><code class=\"fingerprint\">" + RunRecordFingerprint(r) + "</code></p>\n";
  h += "<p class=\"muted\">SHA-256 of the run record as the history stores it. History shows the same "
       "fingerprint for this run; a copy whose fingerprint differs is not this run's record.</p>\n";
  h += "<footer>Passwords and tokens are never recorded; the command line is shown masked.</footer>\n";
  h += "</body></html>\n";
  return h;
}

std::string RenderRunReportJson(const RunRecord& record, const ReportOperator& by) {
  json j{{"report", RunReportTitle(record.operation)},
         {"fingerprint", RunRecordFingerprint(record)},
         {"record", record}};
  json op = json::object();
  PutIfNotEmpty(op, "name", by.name);
  PutIfNotEmpty(op, "organisation", by.organisation);
  if (!op.empty()) j["operator"] = std::move(op);
  if (isErasure(record.operation)) {
    const DiskTotals t = CountDiskResults(record);
    j["totals"] = json{{"erased", t.erased}, {"failed", t.failed}, {"notAttempted", t.notAttempted}};
  }
  return jsonutil::Dump(j, 2) + "\n";
}

}  // namespace orvik::guiapp
