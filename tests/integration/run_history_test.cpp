// Runs against the simulator leave their records in the run history: what each
// kind of run records, a failed run, and the history read again by a new process.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/local_update.h"
#include "desktop/guiapp/run_history.h"
#include "desktop/guiapp/sanitize.h"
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
  std::string historyText() {
    std::string all;
    for (const char* name : {"history.jsonl", "history.1.jsonl"}) all += ws_.ReadFile("state/orvik-service-gui/" + std::string(name));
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
  ASSERT_TRUE(app_.ExportRunReport(e.id, "html", html).ok);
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

  auto failedOnly = restarted.ListRunHistory(RunHistoryQuery{"local-update", "failed", 0});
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

}  // namespace
}  // namespace orvik
