#include "desktop/guiapp/history/run_history.h"
#include "desktop/guiapp/history/run_history_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/bundlesync/bundle_sync.h"
#include "desktop/guiapp/output_redaction.h"
#include "desktop/guiapp/test_support.h"
#include "internal/infra/base/json_util.h"

// Queries name only the members a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace orvik::guiapp {
namespace {

namespace fs = std::filesystem;
using testsupport::FileMode;
using testsupport::ReadFile;
using testsupport::TempDir;

OperationError errorCard(const std::string& message) {
  OperationError e;
  e.message = message;
  e.severity = "error";
  return e;
}

RunRecord sample(const std::string& id, const std::string& operation = "secure-erase",
                 const std::string& result = "ok") {
  RunRecord r;
  r.id = id;
  r.operation = operation;
  r.startedAt = "2026-12-18T00:00:00Z";
  r.endedAt = "2026-12-18T00:01:00Z";
  r.result = result;
  r.severity = result == "ok" ? "success" : "error";
  r.targets = {{"10.0.0.1", r.severity, "done"}};
  return r;
}

std::vector<std::string> ids(const std::vector<RunRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.id);
  return out;
}

TEST(RunHistoryDir, FollowsTheStateFolderConvention) {
  std::optional<std::string> state, home;
  if (const char* v = getenv("XDG_STATE_HOME")) state = v;
  if (const char* v = getenv("HOME")) home = v;
  struct Case {
    const char* state;
    const char* home;
    const char* want;  // nullptr: an error
  } cases[] = {
      {"/s", "/h", "/s/orvik-service-gui"},
      {"relative", "/h", "/h/.local/state/orvik-service-gui"},
      {nullptr, "/h", "/h/.local/state/orvik-service-gui"},
      {nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    auto dir = DefaultRunHistoryDir();
    if (c.want) {
      ASSERT_TRUE(dir.ok());
      EXPECT_EQ(dir.value(), c.want);
    } else {
      EXPECT_FALSE(dir.ok());
    }
  }
  state ? setenv("XDG_STATE_HOME", state->c_str(), 1) : unsetenv("XDG_STATE_HOME");
  home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
}

const char* kEraseOutput =
    "Orvik Service (for Linux) v1.0.0 Build 20261201\nCopyright(C) 2026 Orvik Systems.\n\n"
    "Erasing...\n"
    "------------------------- Disk Result -------------------------\n"
    "No | System | Disk | Status | SN\n"
    "1  | 10.0.0.1 | /dev/sda | Success | SN-A1\n"
    "2  | 10.0.0.1 | /dev/sdb | Failed | SN-B2\n"
    "3  | 10.0.0.2 | /dev/nvme0n1 | Success | SN-C3\n"
    "---------------------------------------------------------------\n";

TEST(BuildRunRecord, ShapesEachKindOfEnding) {
  const auto t0 = RunClock::time_point(std::chrono::seconds(1797552000));  // 2026-12-18T00:00:00Z
  const auto t1 = t0 + std::chrono::seconds(75);
  const std::vector<std::string> argv = {"-c", "SecureErase", "--no_banner", "-i", "10.0.0.1",
                                         "-u", "admin", "-p", "hunter2secret", "--erase_file", "d.json"};

  RunTextResponse failed;
  failed.operationId = 3;
  failed.output = kEraseOutput;
  failed.error = "Executed command: ridorivo -i 10.0.0.1 -p hunter2secret\nfailed";
  failed.errors = {errorCard("Some disks were not erased")};
  failed.targets = {TargetOutcome{"10.0.0.1", "error", "Some disks were not erased", "", nullptr},
                    TargetOutcome{"10.0.0.2", "success", "", "", nullptr}};
  RunRecord r = BuildRunRecord("secure-erase", t0, t1, argv, failed);
  EXPECT_EQ(r.result, "failed");
  EXPECT_EQ(r.severity, "error");
  EXPECT_EQ(r.startedAt, "2026-12-18T00:00:00Z");
  EXPECT_EQ(r.endedAt, "2026-12-18T00:01:15Z");
  EXPECT_EQ(r.toolVersion, "Orvik Service (for Linux) v1.0.0 Build 20261201");
  ASSERT_EQ(r.disks.size(), 3u);
  EXPECT_EQ(r.disks[1], (RunDisk{"10.0.0.1", "/dev/sdb", "SN-B2", "Failed"}));
  EXPECT_EQ(r.disks[2], (RunDisk{"10.0.0.2", "/dev/nvme0n1", "SN-C3", "Success"}));
  EXPECT_EQ(r.errors, std::vector<std::string>{"Some disks were not erased"});
  EXPECT_EQ(jsonutil::Dump(json(r)).find("hunter2"), std::string::npos) << r.command;
  EXPECT_NE(r.command.find("-i 10.0.0.1"), std::string::npos) << r.command;
  EXPECT_EQ(r.id.substr(0, 13), "1797552000000");

  // Cancelled: the answer carries only its identifier and output.
  RunTextResponse cancelled;
  cancelled.operationId = 4;
  cancelled.output = "Updating...\n";
  r = BuildRunRecord("local-update", t0, t1, {}, cancelled);
  EXPECT_EQ(r.result, "cancelled");
  EXPECT_EQ(r.severity, "warning");
  EXPECT_TRUE(r.toolVersion.empty());
  EXPECT_TRUE(r.disks.empty());

  // A failure without cards still says why; a firmware version far down the output
  // is not the tool's.
  RunResponse sync;
  sync.error = "push failed";
  sync.output = std::string(2000, '.') + "\nBMC v2.3.4 Build 1\n";
  r = BuildRunRecord("bundle-sync", t0, t1, {"-c", "BundleSync"}, sync);
  EXPECT_EQ(r.result, "failed");
  EXPECT_EQ(r.errors, std::vector<std::string>{"push failed"});
  EXPECT_TRUE(r.toolVersion.empty());

  // A generated disk list keeps the rows without a result; log paths are kept.
  RunTextResponse gen;
  gen.ok = true;
  gen.disks = {DiskListEntry{"10.0.0.1", "/dev/sda", "SN-A1", "No"}};
  auto log = std::make_shared<LogDetails>();
  log->logPath = "/logs/10.0.0.1.log";
  gen.targets = {TargetOutcome{"10.0.0.1", "warning", "", "", log}};
  r = BuildRunRecord("disk-list", t0, t1, {}, gen);
  EXPECT_EQ(r.result, "ok");
  EXPECT_EQ(r.severity, "warning");
  EXPECT_EQ(r.disks, (std::vector<RunDisk>{{"10.0.0.1", "/dev/sda", "SN-A1", ""}}));
  EXPECT_EQ(r.logPaths, std::vector<std::string>{"/logs/10.0.0.1.log"});
}

TEST(BuildRunRecord, TheToolVersionComesOnlyFromTheToolsBanner) {
  const std::string banner = "Orvik Service (for Linux) v1.0.0 Build 20261201";
  const struct {
    const char* name;
    std::string output;
    std::string want;
  } cases[] = {
      {"the banner first", banner + "\nCopyright(C) 2026 Orvik Systems.\n\nUpdating\n", banner},
      {"a loader's warning before the banner",
       "./ridorivo: /lib/libselinux.so.1: no version information available\n  " + banner + "\r\nx\n", banner},
      {"an echoed command line with a version in a value",
       "Executed command: ridorivo -c LocalUpdate --firmware_cfg fw-v2.1.0.cfg\nBIOS v3.4.5 is updated\n", ""},
      {"a firmware version first", "BMC v2.3.4 Build 1\n" + banner + "\n", banner},
      {"a banner without a version", "Orvik Service (for Linux) Build 20261201\n", ""},
      {"no output", "", ""},
  };
  for (const auto& c : cases) {
    RunTextResponse resp;
    resp.ok = true;
    resp.output = c.output;
    const RunRecord r = BuildRunRecord("local-update", RunClock::now(), RunClock::now(), {}, resp);
    EXPECT_EQ(r.toolVersion, c.want) << c.name;
    const std::string html = RenderRunReportHtml(r);
    EXPECT_NE(html.find(c.want.empty() ? "<th>Tool version</th><td>not reported</td>" : "<td>" + banner + "</td>"),
              std::string::npos)
        << c.name;
  }
}

TEST(BuildRunRecord, KnownSecretsAreMaskedEverywhere) {
  SecretScrubber scrub({"s3cr3t-token"});
  RunTextResponse resp;
  resp.error = "x";
  resp.errors = {errorCard("login with s3cr3t-token refused")};
  resp.targets = {TargetOutcome{"h", "error", "token s3cr3t-token expired", "", nullptr}};
  RunRecord r = BuildRunRecord("remote-update", RunClock::now(), RunClock::now(),
                               {"-c", "Update", "--token", "s3cr3t-token"}, resp, &scrub);
  EXPECT_EQ(jsonutil::Dump(json(r)).find("s3cr3t"), std::string::npos) << jsonutil::Dump(json(r));
  EXPECT_EQ(RenderRunReportHtml(r).find("s3cr3t"), std::string::npos);
}

TEST(RunReport, HtmlIsSelfContainedEscapedAndListsDisksPerSystem) {
  RunRecord r = BuildRunRecord("decommission", RunClock::now(), RunClock::now(), {}, [] {
    RunTextResponse resp;
    resp.ok = true;
    resp.output = kEraseOutput;
    resp.targets = {TargetOutcome{"10.0.0.1", "error", "<script>alert(1)</script> & \"more\"", "", nullptr}};
    return resp;
  }());
  const std::string html = RenderRunReportHtml(r);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;more&quot;"), std::string::npos);
  for (const char* external : {"src=", "href=", "url(", "@import", "http://", "https://"}) {
    EXPECT_EQ(html.find(external), std::string::npos) << external;
  }
  EXPECT_NE(html.find("Erasure report"), std::string::npos);
  EXPECT_NE(html.find("<h3>System 10.0.0.1</h3>"), std::string::npos);
  EXPECT_NE(html.find("<h3>System 10.0.0.2</h3>"), std::string::npos);
  // Each disk under its own system, with its serial number and result.
  const size_t second = html.find("<h3>System 10.0.0.2</h3>");
  EXPECT_LT(html.find("SN-B2"), second);
  EXPECT_GT(html.find("SN-C3"), second);
  EXPECT_NE(html.find(">Failed</td>"), std::string::npos);

  const json back = json::parse(RenderRunReportJson(r));
  EXPECT_EQ(back.at("record").at("disks").size(), 3u);
  EXPECT_EQ(back.at("record").at("disks")[2].at("serialNumber"), "SN-C3");
}

TEST(RunReport, AnErasureCertificateStatesWhoWhereHowAndTheTotals) {
  // Three systems; the table has no system column, so the disk list names them;
  // the third system's second disk is in the list but not in the table.
  RunTextResponse resp;
  resp.output =
      "Erase method: NVMe Sanitize (Block Erase)\n"
      "------------ Disk Result ------------\n"
      "No | Disk Name | SN | Status\n"
      "1  | nvme0n1 | SN-A1 | Success\n"
      "2  | nvme0n1 | SN-B1 | Failed\n"
      "3  | nvme0n1 | SN-C1 | Success\n"
      "-------------------------------------\n";
  resp.errors = {errorCard("Secure erase failed on 1 of 3 disk(s)")};
  resp.targets = {TargetOutcome{"10.0.0.1", "success", "", "", nullptr},
                  TargetOutcome{"10.0.0.2", "error", "", "", nullptr},
                  TargetOutcome{"10.0.0.3", "success", "", "", nullptr}};
  const std::vector<DiskListEntry> planned = {{"10.0.0.1", "nvme0n1", "SN-A1", "No"},
                                              {"10.0.0.2", "nvme0n1", "SN-B1", "No"},
                                              {"10.0.0.3", "nvme0n1", "SN-C1", "No"},
                                              {"10.0.0.3", "nvme1n1", "SN-C2", "No"}};
  const RunRecord r = BuildRunRecord("secure-erase", RunClock::now(), RunClock::now(), {}, resp, nullptr, &planned);
  EXPECT_EQ(r.disks, (std::vector<RunDisk>{{"10.0.0.1", "nvme0n1", "SN-A1", "Success"},
                                           {"10.0.0.2", "nvme0n1", "SN-B1", "Failed"},
                                           {"10.0.0.3", "nvme0n1", "SN-C1", "Success"},
                                           {"10.0.0.3", "nvme1n1", "SN-C2", kNotAttempted}}));
  EXPECT_EQ(r.eraseMethod, "NVMe Sanitize (Block Erase)");
  EXPECT_FALSE(r.hostName.empty());
  EXPECT_EQ(r.appVersion, "Orvik Service GUI " ORVIK_VERSION);
  EXPECT_TRUE(r.toolPath.starts_with("/") && r.toolPath.ends_with("/ridorivo")) << r.toolPath;

  const std::string html = RenderRunReportHtml(r, {"Ana <Tech>", "Orvik & Co"});
  const std::string fingerprint = RunRecordFingerprint(r);
  EXPECT_EQ(fingerprint.size(), 64u);
  for (const std::string& want :
       {std::string("<h1>Secure erase certificate</h1>"), std::string("<th>Operator</th><td>Ana &lt;Tech&gt;</td>"),
        std::string("<th>Organisation</th><td>Orvik &amp; Co</td>"), "<th>Host</th><td>" + r.hostName + "</td>",
        std::string("<th>Erase method</th><td>NVMe Sanitize (Block Erase)</td>"),
        std::string("<th>Tool version</th><td>not reported</td>"),
        std::string("<th>Disks erased</th><td class=\"ok\">2</td>"),
        std::string("<th>Disks failed</th><td class=\"bad\">1</td>"),
        std::string("<th>Not attempted</th><td class=\"warn\">1</td>"), std::string("<h3>System 10.0.0.3</h3>"),
        std::string("Model and capacity: not in the disk list"), fingerprint}) {
    EXPECT_NE(html.find(want), std::string::npos) << want;
  }

  // The JSON copy carries the record whose fingerprint it states.
  const json doc = json::parse(RenderRunReportJson(r, {"Ana", ""}));
  EXPECT_EQ(doc.at("fingerprint"), fingerprint);
  EXPECT_EQ(doc.at("operator"), (json{{"name", "Ana"}}));
  EXPECT_EQ(doc.at("totals"), (json{{"erased", 2}, {"failed", 1}, {"notAttempted", 1}}));
  EXPECT_EQ(RunRecordFingerprint(doc.at("record").get<RunRecord>()), fingerprint);
  // Any change to the record changes the fingerprint.
  RunRecord altered = r;
  altered.disks[1].result = "Success";
  EXPECT_NE(RunRecordFingerprint(altered), fingerprint);
}

class HistoryFacade : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_shared<RunHistoryStore>((tmp_.path() / "state").string());
    app_.SetRunHistory(store_);
    ASSERT_FALSE(store_->Append(sample("e1", "secure-erase", "ok")));
    ASSERT_FALSE(store_->Append(sample("u1", "remote-update", "failed")));
    ASSERT_FALSE(store_->Append(sample("e2", "secure-erase", "failed")));
  }
  TempDir tmp_{"history-app"};
  std::shared_ptr<RunHistoryStore> store_;
  App app_;
};

TEST_F(HistoryFacade, ListsWithFilters) {
  struct Case {
    RunHistoryQuery q;
    std::vector<std::string> want;
  } cases[] = {
      {{}, {"e2", "u1", "e1"}},
      {{"secure-erase", "", 0}, {"e2", "e1"}},
      {{"", "failed", 0}, {"e2", "u1"}},
      {{"secure-erase", "ok", 0}, {"e1"}},
      {{"", "", 2}, {"e2", "u1"}},
      {{"decommission", "", 0}, {}},
      {{.system = "10.0.0.1"}, {"e2", "u1", "e1"}},
      {{.from = "2026-12-18", .to = "2026-12-18"}, {"e2", "u1", "e1"}},
      {{.to = "2026-12-17"}, {}},
  };
  for (const auto& c : cases) {
    auto resp = app_.ListRunHistory(c.q);
    ASSERT_TRUE(resp.ok) << resp.error;
    EXPECT_EQ(ids(resp.records), c.want) << c.q.operation << "/" << c.q.result;
  }
  auto limited = app_.ListRunHistory({.limit = 1});
  EXPECT_EQ(limited.records.size(), 1u);
  EXPECT_EQ(limited.total, 3u);
  // Bad bounds are refused with what is wrong, never read as "no bound".
  for (RunHistoryQuery bad : {RunHistoryQuery{.from = "yesterday"}, RunHistoryQuery{.to = "2026-02-30T25:00:00Z"},
                              RunHistoryQuery{.from = "2026-12-19", .to = "2026-12-18"}}) {
    auto resp = app_.ListRunHistory(bad);
    EXPECT_FALSE(resp.ok);
    EXPECT_FALSE(resp.error.empty());
  }
}

TEST_F(HistoryFacade, DeletesRecordsOlderThanADay) {
  ASSERT_FALSE(store_->Append([] {
    RunRecord r = sample("old");
    r.startedAt = "2026-12-17T23:59:59Z";
    return r;
  }()));
  for (const char* bad : {"", "2026-12-18T00:00:00Z", "soon"}) {
    auto resp = app_.DeleteRunHistory({bad});
    EXPECT_FALSE(resp.ok) << bad;
    EXPECT_FALSE(resp.error.empty());
  }
  EXPECT_EQ(app_.ListRunHistory({}).total, 4u);
  auto resp = app_.DeleteRunHistory({"2026-12-18"});
  ASSERT_TRUE(resp.ok) << resp.error;
  EXPECT_EQ(resp.deleted, 1u);
  EXPECT_EQ(ids(app_.ListRunHistory({}).records), (std::vector<std::string>{"e2", "u1", "e1"}));
}

TEST_F(HistoryFacade, GetsAndExportsOneRun) {
  auto got = app_.GetRunRecord("u1");
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.record.operation, "remote-update");
  auto missing = app_.GetRunRecord("nope");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("not in the history"), std::string::npos);

  const std::string html = (tmp_.path() / "r.html").string();
  const std::string js = (tmp_.path() / "r.json").string();
  auto exportRun = [&](const char* id, const char* format, const std::string& path, bool overwrite = false) {
    return app_.ExportRunReport({id, format, path, overwrite, "Ana", "Orvik"});
  };
  ASSERT_TRUE(exportRun("e1", "html", html).ok);
  ASSERT_TRUE(exportRun("e1", "json", js).ok);
  EXPECT_NE(ReadFile(html).find("Secure erase certificate"), std::string::npos);
  EXPECT_NE(ReadFile(html).find("<td>Ana</td>"), std::string::npos);
  EXPECT_EQ(json::parse(ReadFile(js)).at("record").at("id"), "e1");
  // The stored record and the page's copy have the same fingerprint as the report.
  auto stored = store_->Get("e1");
  ASSERT_TRUE(stored.ok() && stored.value());
  const std::string fingerprint = RunRecordFingerprint(*stored.value());
  EXPECT_EQ(json(app_.GetRunRecord("e1")).at("record").at("fingerprint"), fingerprint);
  EXPECT_EQ(json(app_.ListRunHistory({})).at("records")[2].at("fingerprint"), fingerprint);
  EXPECT_EQ(json::parse(ReadFile(js)).at("fingerprint"), fingerprint);

  // A second export to the same file asks first: nothing is replaced without overwrite.
  auto again = exportRun("u1", "json", js);
  EXPECT_FALSE(again.ok);
  EXPECT_TRUE(again.exists);
  EXPECT_EQ(json::parse(ReadFile(js)).at("record").at("id"), "e1");
  ASSERT_TRUE(exportRun("u1", "json", js, true).ok);
  EXPECT_EQ(json::parse(ReadFile(js)).at("record").at("id"), "u1");

  // The browser prints the answer's HTML itself.
  auto page = app_.RenderRunReport({"e1", "", "", false, "Ana", ""});
  ASSERT_TRUE(page.ok);
  EXPECT_NE(page.html.find(fingerprint), std::string::npos);
  // Without a window that prints, no PDF is offered and none is written.
  EXPECT_EQ(app_.GetReportFormats().formats, (std::vector<std::string>{"html", "json"}));

  struct Bad {
    const char* id;
    const char* format;
    std::string path;
  } bad[] = {
      {"e1", "pdf", (tmp_.path() / "r.pdf").string()},
      {"e1", "docx", html},
      {"e1", "html", "relative.html"},
      {"e1", "html", ""},
      {"nope", "html", (tmp_.path() / "n.html").string()},
      {"e1", "html", (tmp_.path() / "no-such-folder" / "r.html").string()},
  };
  for (const auto& b : bad) {
    auto resp = exportRun(b.id, b.format, b.path);
    EXPECT_FALSE(resp.ok) << b.format << " " << b.path;
    EXPECT_FALSE(resp.exists) << b.format << " " << b.path;
    EXPECT_FALSE(resp.errors.empty());
  }
  EXPECT_FALSE(fs::exists(tmp_.path() / "r.pdf"));
}

}  // namespace
}  // namespace orvik::guiapp
