// Runs against the simulator leave their records in the run history: what each
// kind of run records (erasures, updates, remote updates of one system and of a
// list, bundle sync), failed runs, a cancel that a run refuses, and the history
// read again by a new process. No record or report holds a secret.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/backend/backend.h"
#include "desktop/guiapp/bundlesync/bundle_sync.h"
#include "desktop/guiapp/update/local_update.h"
#include "desktop/guiapp/update/remote_update.h"
#include "desktop/guiapp/history/run_history.h"
#include "desktop/guiapp/sanitization/sanitize.h"
#include "tests/integration/workspace.h"

namespace orvik {
namespace {

namespace fs = std::filesystem;
using guiapp::App;
using guiapp::RunHistoryQuery;
using guiapp::RunRecord;
using testkit::Workspace;

const std::string kSecret = "Erase-pw 42";

class RunHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_.WriteFile("systems.txt", "10.0.0.1 admin " + kSecret + "\n10.0.0.2 admin pw2\n");
    fs::create_directories(ws_.Path("out"));
  }
  guiapp::SecureEraseRequest erase(bool isErase) {
    guiapp::SecureEraseRequest r;
    r.isEraseAction = isErase;
    r.systemList = "systems.txt";
    r.diskListFile = "out/disks.json";
    return r;
  }
  std::vector<RunRecord> history(App& app) {
    auto resp = app.ListRunHistory(RunHistoryQuery{});
    EXPECT_TRUE(resp.ok) << resp.error;
    return resp.records;
  }
  // What a run record must hold whatever the run: its kind, an id, times in order,
  // a result, a redacted command, and no secret anywhere in it or its reports.
  void expectSound(const RunRecord& r, const std::string& operation, const std::vector<std::string>& secrets) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(r.operation, operation);
    EXPECT_FALSE(r.id.empty());
    EXPECT_EQ(r.startedAt.size(), 20u) << r.startedAt;  // 2026-12-18T00:41:07Z
    EXPECT_EQ(r.startedAt.back(), 'Z');
    EXPECT_LE(r.startedAt, r.endedAt);
    EXPECT_TRUE(r.result == "ok" || r.result == "failed") << r.result;
    // Every run passes --no_banner, so the tool prints no version line; a firmware
    // version in the output must not be taken for the tool's.
    EXPECT_EQ(r.toolVersion, "");
    const std::string html = ws_.Path(r.id + ".html").string();
    const std::string json = ws_.Path(r.id + ".json").string();
    ASSERT_TRUE(app_.ExportRunReport({r.id, "html", html, false, "", ""}).ok);
    ASSERT_TRUE(app_.ExportRunReport({r.id, "json", json, false, "", ""}).ok);
    const std::string all = nlohmann::json(r).dump() + ws_.ReadFile(r.id + ".html") + ws_.ReadFile(r.id + ".json");
    for (const auto& secret : secrets) EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    for (const auto& t : r.targets) EXPECT_NE(ws_.ReadFile(r.id + ".html").find(t.targetId), std::string::npos) << t.targetId;
  }

  // Everything the history database holds: its files' bytes (the log too) and
  // every value of every table, so that a secret split over pages is found too.
  std::string historyText() {
    const std::string db = "state/orvik-service-gui/history.sqlite3";
    std::string all = ws_.ReadFile(db) + ws_.ReadFile(db + "-wal");
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open_v2(ws_.Path(db).c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const char* table : {"runs", "run_records", "run_targets", "run_disks"}) {
      const std::string q = std::string("SELECT * FROM ") + table;
      EXPECT_EQ(sqlite3_exec(
                    h, q.c_str(),
                    [](void* out, int n, char** vals, char**) {
                      for (int i = 0; i < n; ++i) *static_cast<std::string*>(out) += vals[i] ? vals[i] : "";
                      return 0;
                    },
                    &all, nullptr),
                SQLITE_OK)
          << table;
    }
    sqlite3_close(h);
    EXPECT_NE(all.find("\"operation\""), std::string::npos);
    return all;
  }

  Workspace ws_{"se-step-ms=1"};
  App app_;
};

TEST_F(RunHistoryTest, GenerateEraseAndDecommissionAreRecordedWithTheirDisks) {
  auto gen = app_.RunSecureErase(erase(false));
  ASSERT_TRUE(gen.ok) << gen.error;
  ASSERT_FALSE(gen.historyId.empty());

  ws_.SetScenario("se-step-ms=1,se-partial");
  auto er = app_.RunSecureErase(erase(true));
  EXPECT_FALSE(er.ok);
  ASSERT_FALSE(er.historyId.empty());

  ws_.SetScenario("se-step-ms=1");
  guiapp::DecomServerRequest decom;
  decom.isSingle = true;
  decom.isDecom = true;
  decom.bmcIp = "10.0.0.1";
  decom.bmcUsername = "admin";
  decom.bmcPassword = kSecret;
  decom.diskListFile = "out/disks.json.10.0.0.1";
  auto dc = app_.RunDecomServer(decom);
  ASSERT_TRUE(dc.ok) << dc.error << dc.output;

  auto records = history(app_);
  ASSERT_EQ(records.size(), 3u);
  const RunRecord& d = records[0];
  const RunRecord& e = records[1];
  const RunRecord& g = records[2];
  EXPECT_EQ(g.id, gen.historyId);
  EXPECT_EQ(g.operation, "disk-list");
  EXPECT_EQ(g.result, "ok");
  EXPECT_EQ(g.disks.size(), gen.disks.size());
  EXPECT_FALSE(g.disks[0].serialNumber.empty());

  EXPECT_EQ(e.id, er.historyId);
  EXPECT_EQ(e.operation, "secure-erase");
  EXPECT_EQ(e.result, "failed");
  EXPECT_EQ(e.severity, "error");
  ASSERT_EQ(e.disks.size(), 4u);
  EXPECT_EQ(e.disks.back().result, "Failed");
  EXPECT_EQ(e.disks.front().result, "Success");
  EXPECT_EQ(e.disks.front().target, "10.0.0.1");
  // Each erased disk is one the generation listed, by serial number.
  for (const auto& disk : e.disks) {
    bool listed = false;
    for (const auto& row : g.disks) listed = listed || row.serialNumber == disk.serialNumber;
    EXPECT_TRUE(listed) << disk.serialNumber;
  }
  EXPECT_EQ(e.targets.size(), 2u);
  EXPECT_NE(e.command.find("--erase_file out/disks.json"), std::string::npos) << e.command;
  EXPECT_LE(e.startedAt, e.endedAt);

  EXPECT_EQ(d.operation, "decommission");
  EXPECT_EQ(d.result, "ok");
  EXPECT_EQ(d.disks.size(), 2u);
  EXPECT_NE(d.command.find("-u admin -p"), std::string::npos) << d.command;

  EXPECT_EQ(historyText().find("Erase-pw"), std::string::npos);

  // The reports of the erase: every disk with its serial number, no secret.
  const std::string html = ws_.Path("erase.html").string();
  ASSERT_TRUE(app_.ExportRunReport({e.id, "html", html, false, "", ""}).ok);
  const std::string text = ws_.ReadFile("erase.html");
  for (const auto& disk : e.disks) EXPECT_NE(text.find(disk.serialNumber), std::string::npos);
  EXPECT_EQ(text.find("Erase-pw"), std::string::npos);
}

TEST_F(RunHistoryTest, UpdatesAreRecordedAndTheHistoryOutlivesTheProcess) {
  guiapp::LocalUpdateRequest req;
  req.localInterface = "Inband";
  req.action = "--force_init";
  req.isBundle = true;
  auto ok = app_.RunLocalUpdate(req);
  ASSERT_TRUE(ok.ok) << ok.error;
  ws_.SetScenario("lu-partial");
  auto partial = app_.RunLocalUpdate(req);
  ASSERT_FALSE(partial.ok);

  // A new application (a restart) finds both, newest first.
  App restarted;
  auto records = history(restarted);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, partial.historyId);
  EXPECT_EQ(records[0].result, "failed");
  EXPECT_EQ(records[1].id, ok.historyId);
  EXPECT_EQ(records[1].result, "ok");
  EXPECT_EQ(records[1].command, "-c LocalUpdate --no_banner --force_init");
  ASSERT_EQ(records[1].logPaths.size(), 1u);
  EXPECT_NE(records[1].logPaths[0].find("LocalUpdate_localhost_"), std::string::npos);

  auto failedOnly = restarted.ListRunHistory([] {
    RunHistoryQuery q;
    q.operation = "local-update";
    q.result = "failed";
    return q;
  }());
  ASSERT_EQ(failedOnly.records.size(), 1u);
  EXPECT_EQ(failedOnly.records[0].id, partial.historyId);
}

TEST_F(RunHistoryTest, AnEraseRefusedForItsInputIsRecordedAsFailed) {
  guiapp::SecureEraseRequest bad = erase(true);
  bad.isSingle = true;  // no address
  auto resp = app_.RunSecureErase(bad);
  EXPECT_FALSE(resp.ok);
  auto records = history(app_);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].result, "failed");
  EXPECT_FALSE(records[0].errors.empty());
}

guiapp::RemoteUpdateRequest remoteOob(const std::string& password) {
  guiapp::RemoteUpdateRequest r;
  r.remoteInterface = "OOB";
  r.bmcIp = "10.0.0.5";
  r.bmcUsername = "admin";
  r.bmcPassword = password;
  r.isBundle = true;
  return r;
}

TEST_F(RunHistoryTest, RemoteUpdatesOfOneSystemAndOfAListAreRecordedWithoutSecrets) {
  const std::string backendPw = "Backend-pw 55";
  {
    guiapp::BackendState& b = app_.backend();
    std::lock_guard lock(b.mu);
    b.auth.LoggedIn = true;
    b.auth.Username = "operator";
    b.auth.Password = backendPw;
  }
  ws_.SetScenario("");
  auto ok = app_.RunRemoteUpdate(remoteOob(kSecret));
  ASSERT_TRUE(ok.ok) << ok.error << ok.output;

  // A tool that echoes its command line unmasked and repeats the rejected password.
  ws_.SetScenario("echo-secrets,ru-auth-fail-echo");
  auto refused = app_.RunRemoteUpdate(remoteOob(kSecret));
  ASSERT_FALSE(refused.ok);

  ws_.WriteFile("five.txt",
                "192.0.2.21 admin list-pw-21\n192.0.2.22 admin list-pw-22\n192.0.2.23 admin list-pw-23\n"
                "192.0.2.24 admin list-pw-24\n192.0.2.25 admin list-pw-25\n");
  ws_.SetScenario("ru-fail=2");
  guiapp::RemoteUpdateRequest list;
  list.remoteInterface = "(Multi) OOB";
  list.systemList = "five.txt";
  list.isBundle = true;
  auto partial = app_.RunRemoteUpdate(list);
  ASSERT_FALSE(partial.ok);

  auto records = history(app_);
  ASSERT_EQ(records.size(), 3u);
  const RunRecord& m = records[0];
  const RunRecord& f = records[1];
  const RunRecord& s = records[2];
  const std::vector<std::string> secrets = {kSecret, "Erase-pw", backendPw, "Backend-pw", "list-pw-2"};

  EXPECT_EQ(s.id, ok.historyId);
  expectSound(s, "remote-update", secrets);
  EXPECT_EQ(s.result, "ok");
  EXPECT_EQ(s.severity, "success");
  ASSERT_EQ(s.targets.size(), 1u);
  EXPECT_EQ(s.targets[0], (guiapp::RunTarget{"10.0.0.5", "success", ok.targets[0].message}));
  ASSERT_EQ(s.logPaths.size(), 1u);
  EXPECT_NE(s.logPaths[0].find("RemoteUpdate_10.0.0.5_"), std::string::npos) << s.logPaths[0];
  EXPECT_TRUE(std::filesystem::exists(s.logPaths[0])) << s.logPaths[0];
  EXPECT_NE(s.command.find("-c RemoteUpdate"), std::string::npos) << s.command;
  EXPECT_NE(s.command.find("-i 10.0.0.5 -u admin -p ****"), std::string::npos) << s.command;

  EXPECT_EQ(f.id, refused.historyId);
  expectSound(f, "remote-update", secrets);
  EXPECT_EQ(f.result, "failed");
  EXPECT_EQ(f.severity, "error");
  // The tool's message repeated the password: the record keeps the message, masked.
  ASSERT_FALSE(f.errors.empty());
  EXPECT_NE(f.errors[0].find("as admin with password **** was refused"), std::string::npos) << f.errors[0];

  EXPECT_EQ(m.id, partial.historyId);
  expectSound(m, "remote-update", secrets);
  EXPECT_EQ(m.result, "failed");
  EXPECT_EQ(m.severity, "error");
  ASSERT_EQ(m.targets.size(), 5u);
  const std::vector<std::string> want = {"success", "error", "success", "success", "success"};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.targets[i].targetId, "192.0.2.2" + std::to_string(i + 1));
    EXPECT_EQ(m.targets[i].severity, want[i]);
  }
  ASSERT_EQ(m.logPaths.size(), 5u);
  EXPECT_NE(m.logPaths[1].find("RemoteUpdate_192.0.2.22_"), std::string::npos) << m.logPaths[1];
  EXPECT_NE(m.command.find("-l five.txt"), std::string::npos) << m.command;
  EXPECT_FALSE(m.errors.empty());

  for (const auto& secret : secrets) EXPECT_EQ(historyText().find(secret), std::string::npos) << secret;
}

TEST_F(RunHistoryTest, BundleSyncRunsAreRecordedWithTheirMaskedCommand) {
  ws_.WriteFile("orviksvcrc.xml",
                "<OrvikServiceConfig xmlns=\"urn:orvik\"><CommandCfg><UpdateCommon><RepositorySourceId>0"
                "</RepositorySourceId></UpdateCommon></CommandCfg><RepositoryCfg><Source>"
                "<Option ID=\"0\" name=\"gitea\"><URL>https://git.example.test</URL><Username>fleet_script"
                "</Username><Service>firmware</Service></Option></Source></RepositoryCfg></OrvikServiceConfig>\n");
  guiapp::BundleSyncRequest pull;
  pull.action = "pull_all";
  pull.rcFile = "orviksvcrc.xml";
  pull.mirrorFile = "out/mirror.zip";
  pull.bmcIp = "10.0.0.4";
  pull.bmcUsername = "admin";
  pull.bmcPassword = kSecret;
  ws_.SetScenario("");
  auto pulled = app_.RunBundleSync(pull);
  ASSERT_TRUE(pulled.ok) << pulled.error << pulled.output;

  ws_.SetScenario("bs-fail-auth");
  pull.overwriteFile = true;
  auto denied = app_.RunBundleSync(pull);
  ASSERT_FALSE(denied.ok);

  auto records = history(app_);
  ASSERT_EQ(records.size(), 2u);
  const RunRecord& d = records[0];
  const RunRecord& p = records[1];
  EXPECT_EQ(p.id, pulled.historyId);
  expectSound(p, "bundle-sync", {kSecret, "Erase-pw"});
  EXPECT_EQ(p.result, "ok");
  EXPECT_EQ(p.severity, "success");
  EXPECT_EQ(p.command,
            "-c BundleSync --no_banner --action pull_all --mirror_file out/mirror.zip -i 10.0.0.4 -u admin -p **** "
            "--rc_path orviksvcrc.xml");
  EXPECT_TRUE(p.targets.empty());
  EXPECT_TRUE(p.disks.empty());

  EXPECT_EQ(d.id, denied.historyId);
  expectSound(d, "bundle-sync", {kSecret, "Erase-pw"});
  EXPECT_EQ(d.result, "failed");
  EXPECT_EQ(d.severity, "error");
  EXPECT_NE(d.command.find("--overwrite"), std::string::npos) << d.command;
  ASSERT_FALSE(d.errors.empty());
  EXPECT_EQ(historyText().find("Erase-pw"), std::string::npos);
}

TEST_F(RunHistoryTest, ARunRefusesCancellationAndIsRecordedAsItEnded) {
  // Runs are tracked, never cancellable: a firmware update or an erase must not
  // stop halfway. A cancel sent while the tool works is refused, the run goes to
  // its end, and its record says how it ended, not "cancelled".
  ws_.SetScenario("ru-slow,ru-steps=3");
  auto run = std::async(std::launch::async, [&] { return app_.RunRemoteUpdate(remoteOob(kSecret)); });
  uint64_t id = 0;
  for (int i = 0; i < 1000 && id == 0; ++i) {
    for (const auto& a : app_.ListActiveOperations()) {
      if (a.key == "remote-update:run") id = a.id;
    }
    if (id == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(id, 0u);
  auto cancel = app_.CancelOperation(id);
  EXPECT_FALSE(cancel.ok);
  EXPECT_EQ(cancel.error, "operation cannot be cancelled");

  auto resp = run.get();
  ASSERT_TRUE(resp.ok) << resp.error << resp.output;
  auto records = history(app_);
  ASSERT_EQ(records.size(), 1u);
  expectSound(records[0], "remote-update", {kSecret});
  EXPECT_EQ(records[0].id, resp.historyId);
  EXPECT_EQ(records[0].result, "ok");
  ASSERT_EQ(records[0].targets.size(), 1u);
  EXPECT_EQ(records[0].targets[0].severity, "success");
}

}  // namespace
}  // namespace orvik
