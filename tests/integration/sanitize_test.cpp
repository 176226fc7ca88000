// Disk-list generation, secure erase and decommission through the facade against
// the simulator: the previews read the files the simulator writes, the runs stream
// their output as events and end in per-target cards.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/sanitization/sanitize.h"
#include "desktop/host/operation_table.h"
#include "tests/integration/workspace.h"

namespace orvik {
namespace {

namespace fs = std::filesystem;
using guiapp::App;
using guiapp::DecomServerRequest;
using guiapp::SecureEraseRequest;
using testkit::Workspace;

const std::string kSecret = "Top secret pw";

class Events : public guiapp::EventPublisher {
 public:
  void Publish(const std::string& name, const nlohmann::json& args) override {
    std::lock_guard<std::mutex> l(mu_);
    events_.push_back({name, args});
  }
  std::vector<std::string> Texts(const std::string& name) {
    std::lock_guard<std::mutex> l(mu_);
    std::vector<std::string> out;
    for (const auto& [n, a] : events_) {
      if (n == name) out.push_back(a.at(0).get<std::string>());
    }
    return out;
  }
  std::string All() {
    std::lock_guard<std::mutex> l(mu_);
    std::string s;
    for (const auto& [n, a] : events_) s += n + " " + a.dump() + "\n";
    return s;
  }

 private:
  std::mutex mu_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

class SanitizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events_ = std::make_shared<Events>();
    app_.SetEventHub(events_);
    // Tab separated, with a password that holds a blank: only the address may
    // ever reach a preview, a file name or a card.
    ws_.WriteFile("systems.txt",
                  "10.0.0.1\tadmin\t" + kSecret + "\n10.0.0.2 admin pw2\n\n10.0.0.3 admin pw3\n");
    fs::create_directories(ws_.Path("out"));
  }

  SecureEraseRequest multi(bool erase) {
    SecureEraseRequest r;
    r.isSingle = false;
    r.isEraseAction = erase;
    r.systemList = "systems.txt";
    r.diskListFile = "out/disks.json";
    // Values of the other mode, left over from an earlier choice.
    r.bmcIp = "10.9.9.9";
    r.bmcUsername = "ghost";
    r.bmcPassword = kSecret;
    return r;
  }
  SecureEraseRequest single(bool erase) {
    SecureEraseRequest r;
    r.isSingle = true;
    r.isEraseAction = erase;
    r.bmcIp = "10.0.0.7";
    r.bmcUsername = "admin";
    r.bmcPassword = kSecret;
    r.systemList = "systems.txt";  // left over: must not be used
    r.diskListFile = "one.json";
    return r;
  }

  // Nothing that leaves the facade may carry the password.
  void expectNoSecret(const nlohmann::json& response) {
    EXPECT_EQ(response.dump().find("secret"), std::string::npos) << response.dump();
    EXPECT_EQ(events_->All().find("secret"), std::string::npos);
  }

  Workspace ws_{"se-step-ms=1"};
  std::shared_ptr<Events> events_;
  App app_;
};

TEST_F(SanitizeTest, GenerateThenEraseAListOfThreeTargets) {
  auto plan = app_.BuildSecureErasePreview(multi(false));
  ASSERT_TRUE(plan.ok) << plan.error;
  EXPECT_NE(plan.operationId, 0u);
  EXPECT_EQ(plan.preview,
            "Action: Generate disk list\n\nTarget systems:\n10.0.0.1\n10.0.0.2\n10.0.0.3\n\n"
            "out/disks.json.10.0.0.1\nout/disks.json.10.0.0.2\nout/disks.json.10.0.0.3\n");
  EXPECT_EQ(plan.command, "-c SecureErase --no_banner -l systems.txt --list --file out/disks.json");
  ASSERT_EQ(plan.diskListPlan.size(), 3u);
  EXPECT_EQ(plan.diskListPlan[2].file, "out/disks.json.10.0.0.3");
  EXPECT_FALSE(plan.diskListPlan[2].exists);
  expectNoSecret(plan);

  auto gen = app_.RunSecureErase(multi(false));
  ASSERT_TRUE(gen.ok) << gen.error << gen.output;
  // The plan named exactly the files the tool wrote.
  for (const auto& p : plan.diskListPlan) EXPECT_TRUE(fs::exists(ws_.Path(p.file))) << p.file;
  ASSERT_EQ(gen.disks.size(), 6u);
  EXPECT_EQ(gen.disks[1].needPassword, "No");
  ASSERT_EQ(gen.targets.size(), 3u);
  EXPECT_EQ(gen.targets[0].severity, "success");
  auto outputs = events_->Texts("secure-erase:run-output");
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs.back(), gen.output);

  // Generating again into the same files needs the overwrite flag.
  auto again = app_.BuildSecureErasePreview(multi(false));
  ASSERT_TRUE(again.ok);
  EXPECT_TRUE(again.diskListPlan[0].exists);
  auto refused = app_.RunSecureErase(multi(false));
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("already exists"), std::string::npos) << refused.error;

  auto preview = app_.BuildSecureErasePreview(multi(true));
  ASSERT_TRUE(preview.ok) << preview.error;
  EXPECT_NE(preview.preview.find("Non-RAID disk(s) of system(10.0.0.2):\n  (1)\tDisk name: /dev/nvme0n1\n"),
            std::string::npos)
      << preview.preview;
  EXPECT_EQ(preview.disks.size(), 6u);
  EXPECT_TRUE(preview.diskListPlan.empty());

  auto erase = app_.RunSecureErase(multi(true));
  ASSERT_TRUE(erase.ok) << erase.error << erase.output;
  EXPECT_NE(erase.output.find("Disk Result"), std::string::npos);
  ASSERT_EQ(erase.targets.size(), 3u);
  for (const auto& t : erase.targets) EXPECT_EQ(t.severity, "success") << t.targetId;
  EXPECT_TRUE(erase.disks.empty());
  expectNoSecret(nlohmann::json(erase));

  auto runs = ws_.Recorded();
  ASSERT_FALSE(runs.empty());
  const std::vector<std::string> wantErase = {"-c", "SecureErase", "--no_banner", "-l", "systems.txt",
                                              "--erase_file", "out/disks.json", "--reboot"};
  EXPECT_EQ(runs.back(), wantErase);
}

TEST_F(SanitizeTest, SingleTargetUsesTheDiskResultTableAndReportsPartialFailure) {
  ws_.SetScenario("se-step-ms=1,se-raid");
  auto gen = app_.RunSecureErase(single(false));
  ASSERT_TRUE(gen.ok) << gen.error << gen.output;
  ASSERT_EQ(gen.disks.size(), 5u);
  EXPECT_EQ(gen.disks[4].diskName, "Device(0)/Enclosure(252)/Disk(2)");
  EXPECT_EQ(gen.disks[4].needPassword, "N/A");
  EXPECT_EQ(gen.disks[0].target, "10.0.0.7");

  auto ok = app_.RunSecureErase(single(true));
  ASSERT_TRUE(ok.ok) << ok.error;
  ASSERT_EQ(ok.targets.size(), 1u);
  EXPECT_EQ(ok.targets[0].targetId, "10.0.0.7");
  EXPECT_EQ(ok.targets[0].severity, "success");

  ws_.SetScenario("se-step-ms=1,se-partial");
  auto partial = app_.RunSecureErase(single(true));
  EXPECT_FALSE(partial.ok);
  EXPECT_NE(partial.output.find("| Failed"), std::string::npos);
  ASSERT_EQ(partial.targets.size(), 1u);
  EXPECT_EQ(partial.targets[0].targetId, "10.0.0.7");
  EXPECT_EQ(partial.targets[0].severity, "error");
  ASSERT_FALSE(partial.errors.empty());
  expectNoSecret(nlohmann::json(partial));
}

TEST_F(SanitizeTest, UnreadableDiskListsStopADestructiveStep) {
  auto preview = app_.BuildSecureErasePreview(multi(true));
  EXPECT_FALSE(preview.ok);
  EXPECT_EQ(preview.targetTab, "System Information");
  ASSERT_FALSE(preview.errors.empty());
  EXPECT_EQ(preview.errors[0].description, "Read file failed");
  EXPECT_TRUE(preview.preview.empty());

  auto run = app_.RunSecureErase(multi(true));
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.targetTab, "System Information");
  EXPECT_TRUE(ws_.Recorded().empty()) << "the tool must not be started";

  DecomServerRequest decom;
  decom.isDecom = true;
  decom.systemList = "systems.txt";
  decom.diskListFile = "out/disks.json";
  auto decomPreview = app_.BuildDecomServerPreview(decom);
  EXPECT_FALSE(decomPreview.ok);
  EXPECT_EQ(decomPreview.targetTab, "System Information");
  EXPECT_TRUE(decomPreview.disks.empty());
}

TEST_F(SanitizeTest, ToolFailuresBecomeCards) {
  auto req = single(false);
  req.enableBiosPwd = true;
  req.biosPasswordFile = "bios-missing.txt";
  auto missing = app_.RunSecureErase(req);
  EXPECT_FALSE(missing.ok);
  ASSERT_FALSE(missing.errors.empty());
  EXPECT_EQ(missing.errors[0].exitCode, "9");
  EXPECT_NE(missing.error.find("BIOS password file"), std::string::npos) << missing.error;

  auto dashed = single(false);
  dashed.bmcUsername = "--list";
  auto refused = app_.BuildSecureErasePreview(dashed);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "BMC username must not start with \"-\".");
  EXPECT_TRUE(ws_.Recorded().size() == 1u);  // only the BIOS run above
}

TEST_F(SanitizeTest, DecommissionAfterGeneration) {
  DecomServerRequest gen;
  gen.isSingle = true;
  gen.bmcIp = "10.0.0.8";
  gen.bmcUsername = "admin";
  gen.bmcPassword = kSecret;
  gen.diskListFile = "decom.json";
  auto genPreview = app_.BuildDecomServerPreview(gen);
  ASSERT_TRUE(genPreview.ok);
  EXPECT_TRUE(genPreview.diskListPlan.empty());
  EXPECT_EQ(genPreview.command,
            "-c SecureErase --no_banner --list --file decom.json -i 10.0.0.8 -u admin -p ****");
  auto genRun = app_.RunDecomServer(gen);
  ASSERT_TRUE(genRun.ok) << genRun.error;
  EXPECT_TRUE(genRun.disks.empty());

  DecomServerRequest decom = gen;
  decom.isDecom = true;
  auto preview = app_.BuildDecomServerPreview(decom);
  ASSERT_TRUE(preview.ok) << preview.error;
  EXPECT_EQ(preview.preview.rfind("Action: Decommission server\n\nTarget systems:\n10.0.0.8\n", 0), 0u);
  EXPECT_EQ(preview.disks.size(), 2u);
  expectNoSecret(nlohmann::json(preview));

  auto run = app_.RunDecomServer(decom);
  ASSERT_TRUE(run.ok) << run.error << run.output;
  EXPECT_NE(run.output.find("System(10.0.0.8) decommissioned."), std::string::npos);
  ASSERT_EQ(run.targets.size(), 1u);
  EXPECT_EQ(run.targets[0].targetId, "10.0.0.8");
  auto outputs = events_->Texts("decom-server:run-output");
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs.back(), run.output);
}

TEST_F(SanitizeTest, ALongEraseStreamsItsOutputWhileRunning) {
  ASSERT_TRUE(app_.RunSecureErase(single(false)).ok);
  const size_t before = events_->Texts("secure-erase:run-output").size();
  ws_.SetScenario("se-step-ms=60");
  auto run = app_.RunSecureErase(single(true));
  ASSERT_TRUE(run.ok) << run.error;
  auto outputs = events_->Texts("secure-erase:run-output");
  outputs.erase(outputs.begin(), outputs.begin() + static_cast<long>(before));
  // Each event carries the whole output so far: every one is a prefix of the next.
  ASSERT_GE(outputs.size(), 5u);
  for (size_t i = 1; i < outputs.size(); ++i) {
    EXPECT_EQ(outputs[i].rfind(outputs[i - 1], 0), 0u) << "event " << i;
  }
  EXPECT_EQ(outputs.back(), run.output);
  size_t progressSeenEarly = 0;
  for (const auto& o : outputs) {
    if (o.find("% done") != std::string::npos && o.find("Disk Result") == std::string::npos) ++progressSeenEarly;
  }
  EXPECT_GE(progressSeenEarly, 3u) << "progress must reach the page before the run ends";
}

TEST_F(SanitizeTest, OperationsAreInTheBridgeTable) {
  nlohmann::json req = {{"isSingle", true}, {"bmcIp", "10.0.0.7"}, {"bmcUsername", "admin"},
                        {"bmcPassword", kSecret}, {"diskListFile", "t.json"}};
  auto out = host::Operations().Call(app_, "BuildSecureErasePreview", nlohmann::json::array({req}));
  ASSERT_EQ(out.status, host::CallOutcome::Status::Ok);
  EXPECT_TRUE(out.body["result"]["ok"].get<bool>()) << out.body.dump();
  EXPECT_EQ(out.body["result"]["diskListPlan"][0]["file"], "t.json");
  expectNoSecret(out.body);
  for (const char* op : {"RunSecureErase", "BuildDecomServerPreview", "RunDecomServer"}) {
    EXPECT_TRUE(host::Operations().Has(op)) << op;
  }
}

}  // namespace
}  // namespace orvik
