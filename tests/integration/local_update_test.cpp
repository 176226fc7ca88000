// The local update operations of the facade against the simulator, in a
// temporary workspace: firmware list, preview, run, continuation, cancellation.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/update/local_update.h"
#include "desktop/guiapp/update/log_details.h"
#include "desktop/host/operation_table.h"
#include "internal/infra/base/strings.h"
#include "tests/integration/workspace.h"

namespace orvik::guiapp {
namespace {

using testkit::Workspace;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class Hub : public EventPublisher {
 public:
  void Publish(const std::string& name, const nlohmann::json& args) override {
    std::lock_guard lock(mu_);
    events_.emplace_back(name, args);
  }
  std::vector<std::pair<std::string, nlohmann::json>> Events() {
    std::lock_guard lock(mu_);
    return events_;
  }
  // The identifier of the first "operation:started" event for `key`, 0 if none.
  uint64_t StartedId(const std::string& key) {
    for (const auto& [name, args] : Events()) {
      if (name == "operation:started" && args.at(1) == key) return args.at(0).get<uint64_t>();
    }
    return 0;
  }
  std::vector<std::string> Outputs(const std::string& event) {
    std::vector<std::string> out;
    for (const auto& [name, args] : Events()) {
      if (name == event) out.push_back(args.at(0).get<std::string>());
    }
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

class LocalUpdate : public ::testing::Test {
 protected:
  void SetUp() override { app_.SetEventHub(hub_); }

  static LocalUpdateRequest request(const std::string& action = "--force_init") {
    LocalUpdateRequest r;
    r.localInterface = "Inband";
    r.action = action;
    r.isBundle = true;
    return r;
  }
  // Waits until `pred` holds, at most five seconds.
  template <class Pred>
  static bool eventually(Pred pred) {
    for (int i = 0; i < 500; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return pred();
  }

  Workspace ws_;
  App app_;
  std::shared_ptr<Hub> hub_ = std::make_shared<Hub>();
};

TEST_F(LocalUpdate, OptionListsAndJsonBinding) {
  const auto& ops = host::Operations();
  auto ifaces = ops.Call(app_, "GetLocalUpdateInterfaces", nlohmann::json::array());
  EXPECT_EQ(ifaces.body, (nlohmann::json{{"result", {"Inband", "Redfish Host Interface"}}}));
  auto actions = ops.Call(app_, "GetLocalUpdateActions", nlohmann::json::array());
  EXPECT_EQ(actions.body, (nlohmann::json{{"result", {"--force_init", "--continue"}}}));

  // The request arrives as the page sends it; the answer omits empty members.
  auto list = ops.Call(app_, "GetLocalUpdateFirmwareList",
                       nlohmann::json::array({{{"localInterface", "Inband"},
                                               {"action", "--force_init"},
                                               {"rcFile", ""},
                                               {"firmwareList", nlohmann::json::object()}}}));
  ASSERT_EQ(list.status, host::CallOutcome::Status::Ok);
  const auto& r = list.body.at("result");
  EXPECT_EQ(r.at("ok"), true);
  EXPECT_EQ(r.at("ppm"), "OSV-2U-A100");
  EXPECT_EQ(r.at("firmwareTypes"), (nlohmann::json{"BIOS", "BMC", "CPLD", "NIC_X710"}));
  EXPECT_EQ(r.at("bundleIds"), (nlohmann::json{"OSV-2U-A100_2026.11.0", "OSV-2U-A100_2026.08.1"}));
  EXPECT_FALSE(r.contains("output"));
  EXPECT_FALSE(r.contains("errors"));
  EXPECT_GT(r.at("operationId").get<uint64_t>(), 0u);
  EXPECT_EQ(ws_.Recorded(), (std::vector<Strings>{{"-c", "GetSystemIdentity"},
                                                  {"-c", "getbundleinfo", "--ppm", "OSV-2U-A100", "--all"}}));
}

TEST_F(LocalUpdate, FirmwareListPassesTheRcFileToBothQueries) {
  ws_.WriteFile("orviksvcrc.xml", "<OrvikServiceRC/>\n");
  auto req = request();
  req.rcFile = "./orviksvcrc.xml";
  auto resp = app_.GetLocalUpdateFirmwareList(req);
  ASSERT_TRUE(resp.ok) << resp.error;
  EXPECT_EQ(ws_.Recorded(),
            (std::vector<Strings>{{"-c", "GetSystemIdentity", "--rc_Path", "./orviksvcrc.xml"},
                                  {"-c", "getbundleinfo", "--ppm", "OSV-2U-A100", "--all", "--rc_Path",
                                   "./orviksvcrc.xml"}}));
}

TEST_F(LocalUpdate, FirmwareListFailures) {
  struct Case {
    std::string scenario;
    std::string error;         // expected error text, or a part of it
    std::string cardExitCode;  // first card's exit code, "" for a card made from the text
    size_t runs;
  };
  const Case cases[] = {
      {"identity-fail", "[120.3] Failed to get system identity", "20", 1},
      {"identity-no-ppm", "Could not determine system identity (PPM).", "", 1},
      {"bundle-none", "No bundle information is available for: OSV-2U-A100", "", 2},
      {"bundle-fail", "[288.4] Failed to get bundle information", "41", 2},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.scenario);
    ws_.SetScenario(tc.scenario);
    ws_.WriteFile("ridorivo-sim.record", "");
    auto resp = app_.GetLocalUpdateFirmwareList(request());
    EXPECT_FALSE(resp.ok);
    EXPECT_FALSE(resp.cancelled);
    EXPECT_NE(resp.error.find(tc.error), std::string::npos) << resp.error;
    ASSERT_FALSE(resp.errors.empty());
    EXPECT_EQ(resp.errors[0].exitCode, tc.cardExitCode);
    EXPECT_EQ(resp.errors[0].severity, "error");
    EXPECT_FALSE(resp.output.empty());
    EXPECT_EQ(resp.output, str::Trim(resp.output));
    EXPECT_TRUE(resp.ppm.empty());
    EXPECT_EQ(ws_.Recorded().size(), tc.runs);
  }
  // The repository's HTTP status reaches the card.
  ws_.SetScenario("bundle-fail");
  auto resp = app_.GetLocalUpdateFirmwareList(request());
  ASSERT_FALSE(resp.errors.empty());
  EXPECT_EQ(resp.errors[0].httpStatus, "503");
}

TEST_F(LocalUpdate, PreviewStreamsAndAnswersTheTargetCard) {
  auto req = request();
  req.isBundle = false;
  req.firmwareList = {{"BIOS", true}, {"BMC", true}, {"CPLD", false}};
  auto resp = app_.BuildLocalUpdatePreview(req);
  ASSERT_TRUE(resp.ok) << resp.error;
  EXPECT_FALSE(resp.cancelled);
  EXPECT_EQ(resp.command, "-c LocalUpdate --no_banner --dry-run --firmware BIOS;BMC");
  EXPECT_NE(resp.preview.find("Update plan:"), std::string::npos);
  ASSERT_EQ(resp.targets.size(), 1u);
  EXPECT_EQ(resp.targets[0].targetId, "localhost");
  EXPECT_EQ(resp.targets[0].severity, "success");
  EXPECT_TRUE(resp.errors.empty());

  EXPECT_EQ(hub_->StartedId("local-update:preview"), resp.operationId);
  auto outputs = hub_->Outputs("local-update:preview-output");
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs.back(), resp.preview);
  // Colour codes never reach the page.
  EXPECT_EQ(resp.preview.find('\x1b'), std::string::npos);
}

TEST_F(LocalUpdate, SecretsStayOffThePage) {
  ws_.SetScenario("echo-secrets");
  auto req = request();
  req.localInterface = "Redfish Host Interface";
  req.bmcUsername = "admin";
  req.bmcPassword = "Sup3r-Secret";
  auto preview = app_.BuildLocalUpdatePreview(req);
  ASSERT_TRUE(preview.ok) << preview.error;
  EXPECT_EQ(preview.command, "-c LocalUpdate --no_banner --dry-run -I Redfish_HI -u admin -p ****");
  // The tool echoed its command line with the password; the page sees it masked.
  EXPECT_NE(preview.preview.find("Executed command:"), std::string::npos);
  auto run = app_.RunLocalUpdate(req);
  ASSERT_TRUE(run.ok) << run.error;
  for (const auto& [name, args] : hub_->Events()) {
    EXPECT_EQ(args.dump().find("Sup3r-Secret"), std::string::npos) << name;
  }
  EXPECT_EQ(preview.preview.find("Sup3r-Secret"), std::string::npos);
  EXPECT_EQ(run.output.find("Sup3r-Secret"), std::string::npos);
  EXPECT_EQ(nlohmann::json(run).dump().find("Sup3r-Secret"), std::string::npos);
  // The tool's log holds the password; the log view masks it.
  ASSERT_EQ(run.targets.size(), 1u);
  ASSERT_TRUE(run.targets[0].logDetails);
  auto log = app_.ReadLogFile(run.targets[0].logDetails->logPath);
  ASSERT_TRUE(log.ok) << log.error;
  EXPECT_NE(ws_.ReadFile(log.path.substr(ws_.dir().string().size() + 1)).find("Sup3r-Secret"), std::string::npos);
  EXPECT_NE(log.content.find("Executed command:"), std::string::npos);
  EXPECT_EQ(log.content.find("Sup3r-Secret"), std::string::npos);
}

TEST_F(LocalUpdate, PreviewFailures) {
  ws_.SetScenario("lu-fail-lock");
  auto resp = app_.BuildLocalUpdatePreview(request());
  EXPECT_FALSE(resp.ok);
  EXPECT_EQ(resp.targetTab, "Action Selection");
  EXPECT_EQ(resp.command, "-c LocalUpdate --no_banner --dry-run");
  EXPECT_NE(resp.error.find("Another update session is running."), std::string::npos) << resp.error;
  ASSERT_EQ(resp.targets.size(), 1u);
  EXPECT_EQ(resp.targets[0].targetId, "default");
  EXPECT_EQ(resp.targets[0].severity, "error");
  EXPECT_EQ(resp.targets[0].message, "The update lock is held by process 4711.");
  ASSERT_EQ(resp.errors.size(), 1u);
  EXPECT_EQ(resp.errors[0].exitCode, "31");

  ws_.SetScenario("lu-fail-connect");
  resp = app_.BuildLocalUpdatePreview(request());
  EXPECT_FALSE(resp.ok);
  EXPECT_NE(resp.error.find("Cannot connect to the BMC"), std::string::npos) << resp.error;
  EXPECT_FALSE(resp.errors.empty());

  // A rejected request never reaches the tool.
  ws_.SetScenario("");
  ws_.WriteFile("ridorivo-sim.record", "");
  for (const std::string action : {"", "--dry-run", "--rc_path", "force_init"}) {
    SCOPED_TRACE(action);
    auto bad = app_.BuildLocalUpdatePreview(request(action));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "Action must be \"--force_init\" or \"--continue\".");
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_EQ(bad.errors[0].message, bad.error);
    auto run = app_.RunLocalUpdate(request(action));
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error, bad.error);
  }
  auto req = request();
  req.isBundle = false;
  req.firmwareList = {{"--reboot", true}};
  EXPECT_EQ(app_.BuildLocalUpdatePreview(req).error, "Firmware name must not start with \"-\".");
  req = request();
  req.updateTargetVersion = "-x";
  EXPECT_EQ(app_.RunLocalUpdate(req).error, "Update target version must not start with \"-\".");
  EXPECT_TRUE(ws_.Recorded().empty());
}

// A machine that refuses in-band updates names the Redfish Host Interface in the
// texts the page looks for; with that interface the same dry run passes.
TEST_F(LocalUpdate, InbandDryRunCanDemandTheRedfishHostInterface) {
  ws_.SetScenario("redfish-hi-required");
  auto resp = app_.BuildLocalUpdatePreview(request());
  EXPECT_FALSE(resp.ok);
  ASSERT_FALSE(resp.errors.empty());
  EXPECT_NE(resp.preview.find("requires options [ -i redfish_hi ]"), std::string::npos) << resp.preview;
  EXPECT_NE(resp.errors[0].message.find("redfish_hi is required for In-Band usage"), std::string::npos)
      << resp.errors[0].message;

  auto req = request();
  req.localInterface = "Redfish Host Interface";
  req.bmcUsername = "admin";
  req.bmcPassword = "Bmc-Pw-1";
  resp = app_.BuildLocalUpdatePreview(req);
  EXPECT_TRUE(resp.ok) << resp.error;
}

TEST_F(LocalUpdate, CancellingAPreviewKillsTheDryRun) {
  ws_.SetScenario("lu-slow,lu-steps=300");
  auto started = std::chrono::steady_clock::now();
  auto preview = std::async(std::launch::async, [&] { return app_.BuildLocalUpdatePreview(request()); });
  // Cancel once the dry run is visibly under way.
  ASSERT_TRUE(eventually([&] {
    auto outputs = hub_->Outputs("local-update:preview-output");
    return !outputs.empty() && outputs.back().find("[check BIOS]") != std::string::npos;
  }));
  const uint64_t id = hub_->StartedId("local-update:preview");
  ASSERT_NE(id, 0u);
  auto cancel = std::async(std::launch::async, [&] { return app_.CancelOperation(id); }).get();
  EXPECT_TRUE(cancel.ok) << cancel.error;
  ASSERT_EQ(preview.wait_for(10s), std::future_status::ready);
  auto resp = preview.get();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_TRUE(resp.cancelled);
  EXPECT_FALSE(resp.ok);
  EXPECT_EQ(resp.operationId, id);
  EXPECT_NE(resp.preview.find("[check BIOS]"), std::string::npos);
  EXPECT_TRUE(resp.command.empty());
  EXPECT_TRUE(resp.targets.empty());
  EXPECT_TRUE(resp.errors.empty());
  EXPECT_EQ(nlohmann::json(resp).at("cancelled"), true);
  // Finished: the identifier is gone from the registry.
  EXPECT_EQ(app_.CancelOperation(id).error, "operation not found or already completed");
}

TEST_F(LocalUpdate, CancellingAFirmwareQueryStopsTheIdentityRun) {
  ws_.SetScenario("identity-slow");
  auto query = std::async(std::launch::async, [&] { return app_.GetLocalUpdateFirmwareList(request()); });
  ASSERT_TRUE(eventually([&] { return hub_->StartedId("local-update:firmware") != 0; }));
  ASSERT_TRUE(eventually([&] { return !ws_.Recorded().empty(); }));
  const uint64_t id = hub_->StartedId("local-update:firmware");
  std::thread([&] { EXPECT_TRUE(app_.CancelOperation(id).ok); }).join();
  ASSERT_EQ(query.wait_for(10s), std::future_status::ready);
  auto resp = query.get();
  EXPECT_TRUE(resp.cancelled);
  EXPECT_FALSE(resp.ok);
  EXPECT_EQ(resp.operationId, id);
  EXPECT_TRUE(resp.error.empty());
  EXPECT_TRUE(resp.output.empty());
  // The bundle listing never started.
  EXPECT_EQ(ws_.Recorded().size(), 1u);
}

TEST_F(LocalUpdate, RunRatesTheCardFromItsLog) {
  auto resp = app_.RunLocalUpdate(request());
  ASSERT_TRUE(resp.ok) << resp.error;
  ASSERT_EQ(resp.targets.size(), 1u);
  const auto& card = resp.targets[0];
  EXPECT_EQ(card.targetId, "localhost");
  EXPECT_EQ(card.severity, "success");
  ASSERT_TRUE(card.logDetails);
  EXPECT_NE(card.logDetails->logPath.find("RidorivoUpdate/log/LocalUpdate_localhost_"), std::string::npos);
  ASSERT_EQ(card.logDetails->firmwares.size(), 4u);
  const auto& nic = card.logDetails->firmwares[3];
  EXPECT_EQ(nic.name, "NIC_X710");
  // The wrapped cells of the log's continuation row are joined again.
  EXPECT_EQ(nic.originalVer, "8.50-0x80008a10");
  EXPECT_EQ(nic.targetVer, "8.60-0x80009b2f");
  EXPECT_EQ(nic.status, "SUCCESS");
  EXPECT_EQ(ws_.Recorded(), (std::vector<Strings>{{"-c", "LocalUpdate", "--no_banner", "--force_init"}}));

  auto outputs = hub_->Outputs("local-update:run-output");
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs.back(), resp.output);
  // A tracked run announces nothing.
  EXPECT_EQ(hub_->StartedId("local-update:run"), 0u);
}

TEST_F(LocalUpdate, RunOutcomes) {
  struct Case {
    std::string scenario;
    bool ok;
    std::string severity;
    std::string lastRowStatus;  // of the card's firmware table, "" for no table
  };
  const Case cases[] = {
      // Exit code 254 is accepted for a new session.
      {"lu-warning", true, "warning", "PENDING"},
      {"lu-partial", false, "error", "SUCCESS"},
      {"lu-up-to-date", true, "success", ""},
      {"lu-fail-lock", false, "error", ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.scenario);
    ws_.SetScenario(tc.scenario);
    auto resp = app_.RunLocalUpdate(request());
    EXPECT_EQ(resp.ok, tc.ok) << resp.error;
    ASSERT_EQ(resp.targets.size(), 1u);
    const auto& card = resp.targets[0];
    EXPECT_EQ(card.targetId, "localhost");
    EXPECT_EQ(card.severity, tc.severity);
    if (tc.lastRowStatus.empty()) {
      EXPECT_TRUE(!card.logDetails || card.logDetails->firmwares.empty());
    } else {
      ASSERT_TRUE(card.logDetails);
      EXPECT_EQ(card.logDetails->firmwares.back().status, tc.lastRowStatus);
    }
    if (!tc.ok) {
      EXPECT_EQ(resp.targetTab, "Result");
      EXPECT_FALSE(resp.errors.empty());
    }
  }
}

TEST_F(LocalUpdate, PartialRunShowsTheFailedComponentAndItsErrorLine) {
  ws_.SetScenario("lu-partial");
  auto resp = app_.RunLocalUpdate(request());
  EXPECT_FALSE(resp.ok);
  ASSERT_EQ(resp.targets.size(), 1u);
  const auto& card = resp.targets[0];
  EXPECT_EQ(card.severity, "error");
  EXPECT_NE(card.message.find("image verification error"), std::string::npos);
  ASSERT_TRUE(card.logDetails);
  ASSERT_GE(card.logDetails->firmwares.size(), 2u);
  EXPECT_EQ(card.logDetails->firmwares[1].name, "BMC");
  EXPECT_EQ(card.logDetails->firmwares[1].status, "FAILED");
  ASSERT_EQ(card.logDetails->errors.size(), 1u);
  EXPECT_NE(card.logDetails->errors[0].find("[ERROR]"), std::string::npos);
}

TEST_F(LocalUpdate, StagedSessionIsContinuedAndRatedFromTheNewestLog) {
  ws_.SetScenario("lu-staged,host=10.0.0.7");
  auto first = app_.RunLocalUpdate(request());
  ASSERT_TRUE(first.ok) << first.error;
  ASSERT_EQ(first.targets.size(), 1u);
  // The reboot notice names no target: the card keeps this machine's name and
  // still gets the one log the run wrote, under the machine's address.
  EXPECT_EQ(first.targets[0].targetId, "localhost");
  EXPECT_EQ(first.targets[0].severity, "warning");
  ASSERT_TRUE(first.targets[0].logDetails);
  EXPECT_NE(first.targets[0].logDetails->logPath.find("LocalUpdate_10.0.0.7_"), std::string::npos);
  EXPECT_EQ(first.targets[0].logDetails->firmwares.back().status, "PENDING");
  // The session goes on in a later stage; the tool's instruction says how.
  EXPECT_TRUE(first.continuing);
  ASSERT_EQ(first.errors.size(), 1u);
  EXPECT_EQ(first.errors[0].severity, "info");
  EXPECT_NE(first.errors[0].instruction.find("--continue"), std::string::npos) << first.errors[0].instruction;

  auto req = request("--continue");
  req.poweroff = true;
  req.firmwareList = {{"BIOS", true}};
  auto cont = app_.RunLocalUpdate(req);
  ASSERT_TRUE(cont.ok) << cont.error;
  ASSERT_EQ(cont.targets.size(), 1u);
  EXPECT_EQ(cont.targets[0].targetId, "10.0.0.7");
  EXPECT_EQ(cont.targets[0].severity, "success");
  ASSERT_TRUE(cont.targets[0].logDetails);
  EXPECT_NE(cont.targets[0].logDetails->logPath, first.targets[0].logDetails->logPath);
  for (const auto& row : cont.targets[0].logDetails->firmwares) EXPECT_EQ(row.status, "SUCCESS");
  EXPECT_EQ(ws_.Recorded().back(),
            (Strings{"-c", "LocalUpdate", "--no_banner", "--continue", "--reboot", "--poweroff"}));

  // Nothing left to continue: the placeholder card says why it has no log.
  auto again = app_.RunLocalUpdate(request("--continue"));
  EXPECT_FALSE(again.ok);
  ASSERT_EQ(again.targets.size(), 1u);
  EXPECT_EQ(again.targets[0].targetId, "localhost");
  EXPECT_EQ(again.targets[0].severity, "error");
  EXPECT_NE(again.targets[0].message.find("Update log file is not available for this target."), std::string::npos);
}

TEST_F(LocalUpdate, ContinueRunStillFailsWhenTheToolStopsForAReboot) {
  // The same reboot notice that a new session accepts leaves a continuation unfinished.
  ws_.SetScenario("lu-staged");
  ASSERT_TRUE(app_.RunLocalUpdate(request()).ok);
  ws_.SetScenario("lu-warning");
  auto cont = app_.RunLocalUpdate(request("--continue"));
  EXPECT_FALSE(cont.ok);
  EXPECT_FALSE(cont.errors.empty());
}

}  // namespace
}  // namespace orvik::guiapp
