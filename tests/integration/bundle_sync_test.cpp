// Bundle sync through the facade against the simulator: archives pulled into new
// files and listed, pushed back, and the checks made before any run.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/backend/backend.h"
#include "desktop/guiapp/bundlesync/bundle_sync.h"
#include "desktop/guiapp/history/run_history.h"
#include "desktop/host/operation_table.h"
#include "tests/integration/workspace.h"

namespace orvik {
namespace {

namespace fs = std::filesystem;
using guiapp::App;
using guiapp::BundleSyncRequest;
using testkit::Workspace;

class Events : public guiapp::EventPublisher {
 public:
  void Publish(const std::string& name, const nlohmann::json& args) override {
    std::lock_guard<std::mutex> l(mu_);
    if (name == "bundlesync:output") outputs_.push_back(args.at(0).get<std::string>());
  }
  std::vector<std::string> Outputs() {
    std::lock_guard<std::mutex> l(mu_);
    return outputs_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> outputs_;
};

std::string rcXml(int source, const std::string& giteaUser) {
  return "<OrvikServiceConfig xmlns=\"urn:orvik\"><CommandCfg><UpdateCommon><RepositorySourceId>" +
         std::to_string(source) +
         "</RepositorySourceId></UpdateCommon></CommandCfg><RepositoryCfg><Source>"
         "<Option ID=\"0\" name=\"gitea\"><URL>https://git.example.test</URL><Username>" +
         giteaUser +
         "</Username><Service>firmware</Service></Option>"
         "<Option ID=\"1\" name=\"proxy\"><URL>https://gw.example.test</URL></Option>"
         "</Source></RepositoryCfg></OrvikServiceConfig>\n";
}

class BundleSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events_ = std::make_shared<Events>();
    app_.SetEventHub(events_);
    ws_.WriteFile("orviksvcrc.xml", rcXml(0, "fleet_script"));
  }
  BundleSyncRequest request(const std::string& action, const std::string& mirror) {
    BundleSyncRequest r;
    r.action = action;
    r.rcFile = "orviksvcrc.xml";
    r.mirrorFile = mirror;
    return r;
  }

  Workspace ws_;
  std::shared_ptr<Events> events_;
  App app_;
};

TEST_F(BundleSyncTest, PullIntoANewFileThenPushItBack) {
  auto pullReq = request("pull_all", "mirror/new.zip");
  pullReq.ppm = "SYS-A221-TN";
  fs::create_directories(ws_.Path("mirror"));

  auto preview = app_.BuildBundleSyncPreview(pullReq);
  ASSERT_TRUE(preview.ok) << preview.error;
  EXPECT_EQ(preview.preview->RepoName, "fleet");
  EXPECT_EQ(preview.preview->ServerURL, "https://git.example.test");
  EXPECT_FALSE(preview.preview->MirrorFileExists);

  auto pulled = app_.RunBundleSync(pullReq);
  ASSERT_TRUE(pulled.ok) << pulled.error << pulled.output;
  // The listing comes from the archive the tool wrote, also under a folder.
  EXPECT_EQ(pulled.fileList.rfind("Product Part Model Number (PPM): SYS-A221-TN\n      1. Bundle ID: BDL-", 0), 0u)
      << pulled.fileList;
  EXPECT_NE(pulled.fileList.find("      4. Bundle ID: "), std::string::npos);
  auto outputs = events_->Outputs();
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs.back(), pulled.output);

  // The file exists now: without the overwrite flag the tool refuses.
  auto again = app_.RunBundleSync(pullReq);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.targetTab, "Result");
  ASSERT_FALSE(again.errors.empty());
  EXPECT_EQ(again.errors[0].exitCode, "10");
  pullReq.overwriteFile = true;
  EXPECT_TRUE(app_.RunBundleSync(pullReq).ok);

  auto pushReq = request("push", "mirror/new.zip");
  auto pushPreview = app_.BuildBundleSyncPreview(pushReq);
  ASSERT_TRUE(pushPreview.ok) << pushPreview.error;
  EXPECT_EQ(pushPreview.preview->PPM, "SYS-A221-TN");
  EXPECT_EQ(pushPreview.preview->UploadList, pulled.fileList);
  auto pushed = app_.RunBundleSync(pushReq);
  ASSERT_TRUE(pushed.ok) << pushed.error;
  EXPECT_NE(pushed.output.find("4 bundle(s) uploaded"), std::string::npos);
  EXPECT_TRUE(pushed.fileList.empty());

  EXPECT_FALSE(pushed.warning);

  // "Already on the server" ends with exit code 254 and is accepted, with the
  // tool's message as a warning, and History records a warning.
  ws_.SetScenario("bs-exists");
  auto exists = app_.RunBundleSync(pushReq);
  EXPECT_TRUE(exists.ok) << exists.error;
  EXPECT_TRUE(exists.warning);
  ASSERT_EQ(exists.errors.size(), 1u);
  EXPECT_EQ(exists.errors[0].severity, "warning");
  EXPECT_EQ(exists.errors[0].programErrorCode, "532.1");
  EXPECT_EQ(exists.errors[0].message, "4 bundle(s) were not uploaded because they already exist.");
  EXPECT_EQ(nlohmann::json(exists).value("warning", false), true);
  auto warned = app_.GetRunRecord(exists.historyId);
  ASSERT_TRUE(warned.ok) << warned.error;
  EXPECT_EQ(warned.record.result, "ok");
  EXPECT_EQ(warned.record.severity, "warning");
  EXPECT_EQ(warned.record.errors, std::vector<std::string>{"4 bundle(s) were not uploaded because they already exist."});
  EXPECT_EQ(app_.GetRunRecord(pushed.historyId).record.severity, "success");

  const std::vector<std::string> wantPush = {"-c", "BundleSync", "--no_banner", "--action", "push",
                                             "--mirror_file", "mirror/new.zip", "--rc_path", "orviksvcrc.xml"};
  EXPECT_EQ(ws_.Recorded().back(), wantPush);
}

TEST_F(BundleSyncTest, PulledArchiveWithoutBundlesListsNothing) {
  ws_.SetScenario("bs-empty");
  auto req = request("pull", "empty.zip");
  req.bundleId = "BDL-0000";
  req.ppm = "P1";
  auto r = app_.RunBundleSync(req);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.warning);
  EXPECT_EQ(r.fileList, "Nothing.");
}

TEST_F(BundleSyncTest, FailuresBeforeAndAfterTheRun) {
  ws_.WriteFile("bad-user.xml", rcXml(0, "fleet"));
  auto badUser = request("pull", "x.zip");
  badUser.rcFile = "bad-user.xml";
  auto p = app_.BuildBundleSyncPreview(badUser);
  EXPECT_FALSE(p.ok);
  EXPECT_FALSE(p.preview.has_value());
  EXPECT_EQ(p.targetTab, "Action Selection");
  ASSERT_EQ(p.errors.size(), 1u);
  EXPECT_EQ(p.errors[0].message, "Gitea Username in bad-user.xml must end with \"_script\".");

  auto noArchive = app_.BuildBundleSyncPreview(request("force_push", "absent.zip"));
  EXPECT_FALSE(noArchive.ok);
  EXPECT_EQ(noArchive.targetTab, "Open Mirror File");

  auto pushMissing = app_.RunBundleSync(request("push", "absent.zip"));
  EXPECT_FALSE(pushMissing.ok);
  EXPECT_EQ(pushMissing.targetTab, "Result");  // exit code 9 is never accepted

  auto dashed = request("pull", "x.zip");
  dashed.tail = "--overwrite";
  auto refused = app_.RunBundleSync(dashed);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Tail must not start with \"-\".");
  // Refused for its input, and recorded as failed like every such run.
  ASSERT_FALSE(refused.historyId.empty());
  auto record = app_.GetRunRecord(refused.historyId);
  ASSERT_TRUE(record.ok) << record.error;
  EXPECT_EQ(record.record.operation, "bundle-sync");
  EXPECT_EQ(record.record.result, "failed");
  EXPECT_EQ(record.record.errors, std::vector<std::string>{"Tail must not start with \"-\"."});

  // A date range that ends before it starts never reaches the tool.
  const size_t runsBefore = ws_.Recorded().size();
  auto backwards = request("pull", "x.zip");
  backwards.ppm = "SYS-A221-TN";
  backwards.rangeStart = "2026-09-02";
  backwards.rangeEnd = "2026-09-01";
  auto backwardsPreview = app_.BuildBundleSyncPreview(backwards);
  EXPECT_FALSE(backwardsPreview.ok);
  EXPECT_EQ(backwardsPreview.error, "Range start must not be after range end.");
  auto backwardsRun = app_.RunBundleSync(backwards);
  EXPECT_FALSE(backwardsRun.ok);
  EXPECT_EQ(backwardsRun.error, "Range start must not be after range end.");
  EXPECT_EQ(ws_.Recorded().size(), runsBefore);

  auto bmc = request("pull", "x.zip");
  bmc.bmcIp = "10.0.0.4";
  bmc.bmcUsername = "admin";
  bmc.bmcPassword = "bmc secret";
  ws_.SetScenario("bs-fail-auth");
  auto auth = app_.RunBundleSync(bmc);
  EXPECT_FALSE(auth.ok);
  ASSERT_FALSE(auth.errors.empty());
  EXPECT_EQ(auth.errors[0].httpStatus, "401");
  EXPECT_EQ(nlohmann::json(auth).dump().find("bmc secret"), std::string::npos);
}

TEST_F(BundleSyncTest, ActionSelectionChecks) {
  EXPECT_EQ(app_.ValidateActionSelection(" ", "orviksvcrc.xml"), "Please select an action.");
  EXPECT_EQ(app_.ValidateActionSelection("pull", "none.xml"), "Please make sure RC file none.xml exists.");
  EXPECT_EQ(app_.ValidateActionSelection("push", "orviksvcrc.xml"), "");
  ws_.WriteFile("proxy.xml", rcXml(1, "fleet_script"));
  EXPECT_EQ(app_.ValidateActionSelection("force_push", "proxy.xml"),
            "You are not logged in. Repository source is set to proxy, please login via BackendAccess tab first.");
  EXPECT_EQ(app_.ValidateActionSelection("pull", "proxy.xml"), "");
  {
    auto& b = app_.backend();
    std::lock_guard<std::mutex> l(b.mu);
    b.auth.LoggedIn = true;
  }
  EXPECT_EQ(app_.ValidateActionSelection("push", "proxy.xml"), "");

  EXPECT_EQ(app_.GetBundleSyncActions(), (std::vector<std::string>{"push", "pull", "pull_all", "force_push"}));
  EXPECT_FALSE(app_.ShouldShowBundleSync("anything"));
  auto out = host::Operations().Call(app_, "GetBundleSyncActions", nlohmann::json::array());
  EXPECT_EQ(out.body["result"].size(), 4u);
}

}  // namespace
}  // namespace orvik
