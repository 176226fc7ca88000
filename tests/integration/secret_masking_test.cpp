// A password that holds " -" against a tool that echoes its command line with
// the passwords in it and quotes that line in its error block: no piece of the
// password may reach an output event, an answer, a card or a log view, in any
// operation that gives the tool a secret.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/backend/backend.h"
#include "desktop/guiapp/bundlesync/bundle_sync.h"
#include "desktop/guiapp/sanitization/sanitize.h"
#include "desktop/guiapp/update/local_update.h"
#include "desktop/guiapp/update/log_details.h"
#include "desktop/guiapp/update/remote_update.h"
#include "desktop/host/operation_table.h"
#include "tests/integration/workspace.h"

namespace orvik {
namespace {

namespace fs = std::filesystem;
using guiapp::App;
using testkit::Workspace;

// Each half alone would pass for an ordinary word; the tail starts with "-".
const std::string kPassword = "CANARYa -CANARYb";

class Events : public guiapp::EventPublisher {
 public:
  void Publish(const std::string& name, const nlohmann::json& args) override {
    std::lock_guard<std::mutex> l(mu_);
    all_ += name + " " + args.dump() + "\n";
  }
  std::string All() {
    std::lock_guard<std::mutex> l(mu_);
    return all_;
  }

 private:
  std::mutex mu_;
  std::string all_;
};

class SecretMasking : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.SetEventHub(events_);
    ws_.WriteFile("orviksvcrc.xml", "<OrvikServiceConfig/>\n");
  }

  // `shown` holds what the facade handed out; the echoed line must be there,
  // masked, and the password nowhere.
  void expectMasked(const std::string& what, const std::string& shown) {
    SCOPED_TRACE(what);
    const std::string all = shown + events_->All();
    EXPECT_NE(all.find("Executed command:"), std::string::npos) << all;
    EXPECT_NE(all.find("****"), std::string::npos) << all;
    for (const char* piece : {"CANARYa", "CANARYb"}) {
      EXPECT_EQ(all.find(piece), std::string::npos) << piece << " in " << all;
    }
  }

  Workspace ws_{"echo-secrets,echo-fail"};
  std::shared_ptr<Events> events_ = std::make_shared<Events>();
  App app_;
};

TEST_F(SecretMasking, LocalUpdate) {
  // Without the failure, so that the tool writes its log; the log view is checked too.
  ws_.SetScenario("echo-secrets");
  guiapp::LocalUpdateRequest req;
  req.action = "--force_init";
  req.isBundle = true;
  req.localInterface = "Redfish Host Interface";
  req.bmcUsername = "admin";
  req.bmcPassword = kPassword;
  auto run = app_.RunLocalUpdate(req);
  ASSERT_TRUE(run.ok) << run.error;
  std::string shown = nlohmann::json(run).dump();
  ASSERT_EQ(run.targets.size(), 1u);
  ASSERT_TRUE(run.targets[0].logDetails);
  auto log = app_.ReadLogFile(run.targets[0].logDetails->logPath);
  ASSERT_TRUE(log.ok) << log.error;
  EXPECT_NE(log.content.find("Executed command:"), std::string::npos);
  shown += log.content;

  ws_.SetScenario("echo-secrets,echo-fail");
  auto preview = app_.BuildLocalUpdatePreview(req);
  auto failed = app_.RunLocalUpdate(req);
  EXPECT_FALSE(failed.ok);
  ASSERT_FALSE(failed.errors.empty());
  expectMasked("local update", shown + nlohmann::json(preview).dump() + nlohmann::json(failed).dump());
}

TEST_F(SecretMasking, RemoteUpdate) {
  guiapp::RemoteUpdateRequest req;
  req.remoteInterface = "OOB";
  req.bmcIp = "192.0.2.10";
  req.bmcUsername = "admin";
  req.bmcPassword = kPassword;
  auto firmware = app_.GetRemoteUpdateFirmwareList(req);
  auto preview = app_.BuildRemoteUpdatePreview(req);
  auto run = app_.RunRemoteUpdate(req);
  EXPECT_FALSE(run.ok);
  ASSERT_FALSE(run.errors.empty());
  expectMasked("remote update",
               nlohmann::json(firmware).dump() + nlohmann::json(preview).dump() + nlohmann::json(run).dump());
}

TEST_F(SecretMasking, BundleSync) {
  guiapp::BundleSyncRequest req;
  req.action = "pull";
  req.rcFile = "orviksvcrc.xml";
  req.mirrorFile = "mirror.zip";
  req.bmcIp = "192.0.2.10";
  req.bmcUsername = "admin";
  req.bmcPassword = kPassword;
  auto run = app_.RunBundleSync(req);
  EXPECT_FALSE(run.ok);
  ASSERT_FALSE(run.errors.empty());
  expectMasked("bundle sync", nlohmann::json(run).dump());
}

TEST_F(SecretMasking, EraseAndDecommission) {
  fs::create_directories(ws_.Path("out"));
  guiapp::SecureEraseRequest erase;
  erase.isSingle = true;
  erase.bmcIp = "10.0.0.7";
  erase.bmcUsername = "admin";
  erase.bmcPassword = kPassword;
  erase.diskListFile = "out/one.json";
  ws_.SetScenario("se-step-ms=1");
  ASSERT_TRUE(app_.RunSecureErase(erase).ok);  // the disk list an erase needs
  ws_.SetScenario("echo-secrets,echo-fail");
  auto generated = app_.RunSecureErase(erase);
  erase.isEraseAction = true;
  auto erased = app_.RunSecureErase(erase);
  EXPECT_FALSE(erased.ok);
  ASSERT_FALSE(erased.errors.empty());

  guiapp::DecomServerRequest decom;
  decom.isSingle = true;
  decom.bmcIp = "10.0.0.8";
  decom.bmcUsername = "admin";
  decom.bmcPassword = kPassword;
  decom.diskListFile = "out/decom.json";
  auto decomPreview = app_.BuildDecomServerPreview(decom);
  auto decomRun = app_.RunDecomServer(decom);
  EXPECT_FALSE(decomRun.ok);
  expectMasked("erase and decommission", nlohmann::json(generated).dump() + nlohmann::json(erased).dump() +
                                             nlohmann::json(decomPreview).dump() + nlohmann::json(decomRun).dump());
}

TEST_F(SecretMasking, AccountActions) {
  guiapp::LoginRequest login;
  login.username = "admin";
  login.password = kPassword;
  login.rcFile = "orviksvcrc.xml";
  auto resp = app_.Login(login);
  EXPECT_FALSE(resp.ok);
  ASSERT_FALSE(resp.errors.empty());
  // Through the operation table too, as the page gets it.
  auto viaTable = host::Operations().Call(app_, "Login", nlohmann::json::array({nlohmann::json{
                                                             {"username", "admin"},
                                                             {"password", kPassword},
                                                             {"rcFile", "orviksvcrc.xml"}}}));
  expectMasked("account actions", nlohmann::json(resp).dump() + viaTable.body.dump());
}

}  // namespace
}  // namespace orvik
