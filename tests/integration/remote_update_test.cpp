// The remote update operations of the facade against the simulator, in a
// temporary workspace: firmware and bundle queries with their phases, backend
// credentials from the login session, runs over a system list with partial
// failures, secrets kept off the page, and displacement of a running query.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/backend/backend.h"
#include "desktop/guiapp/update/local_update.h"
#include "desktop/guiapp/update/remote_update.h"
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
  std::vector<nlohmann::json> Args(const std::string& event) {
    std::vector<nlohmann::json> out;
    for (const auto& [name, args] : Events()) {
      if (name == event) out.push_back(args);
    }
    return out;
  }
  std::string Dump() {
    std::string all;
    for (const auto& [name, args] : Events()) all += name + " " + args.dump() + "\n";
    return all;
  }

 private:
  std::mutex mu_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

const std::string kFiveSystems =
    "192.0.2.21 admin list-pw-21\n192.0.2.22 admin list-pw-22\n# spare\n192.0.2.23 admin list-pw-23\n"
    "192.0.2.24 admin list-pw-24\n192.0.2.25 admin list-pw-25\n";
const Strings kFiveTargets = {"192.0.2.21", "192.0.2.22", "192.0.2.23", "192.0.2.24", "192.0.2.25"};

std::string rcXml(int source) {
  return "<OrvikServiceConfig xmlns=\"urn:orvik\"><CommandCfg><UpdateCommon><RepositorySourceId>" +
         std::to_string(source) + "</RepositorySourceId></UpdateCommon></CommandCfg></OrvikServiceConfig>\n";
}

template <class T>
std::string dumped(const T& v) {
  nlohmann::json j = v;
  return j.dump();
}

class RemoteUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.SetEventHub(hub_);
    ws_.WriteFile("five.txt", kFiveSystems);
  }

  void login(const std::string& user, const std::string& password) {
    BackendState& b = app_.backend();
    std::lock_guard lock(b.mu);
    b.auth.LoggedIn = true;
    b.auth.Username = user;
    b.auth.Password = password;
  }

  static RemoteUpdateRequest oob() {
    RemoteUpdateRequest r;
    r.remoteInterface = "OOB";
    r.bmcIp = "10.0.0.5";
    r.bmcUsername = "admin";
    r.bmcPassword = "Bmc-Pw-77";
    r.isBundle = true;
    return r;
  }
  static RemoteUpdateRequest inband(const std::string& iface = "Remote-INB") {
    RemoteUpdateRequest r;
    r.remoteInterface = iface;
    r.osIp = "10.0.0.9";
    r.osUsername = "root";
    r.osPassword = "Os-Pw-88";
    r.bmcUsername = "admin";
    r.bmcPassword = "Bmc-Pw-77";
    r.isBundle = true;
    return r;
  }
  RemoteUpdateRequest multi(const std::string& iface = "(Multi) OOB") const {
    RemoteUpdateRequest r;
    r.remoteInterface = iface;
    r.systemList = ws_.Path("five.txt").string();
    r.isBundle = true;
    return r;
  }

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

TEST_F(RemoteUpdate, OperationTableAnswersTheInterfaceListsAndHelpers) {
  const auto& ops = host::Operations();
  auto lists = ops.Call(app_, "GetRemoteUpdateInterfaceLists", nlohmann::json::array());
  ASSERT_EQ(lists.status, host::CallOutcome::Status::Ok);
  const auto& r = lists.body.at("result");
  EXPECT_EQ(r.at("nonCMM"), nlohmann::json(app_.GetRemoteUpdateInterfaces()));
  EXPECT_EQ(r.at("cmm"), (nlohmann::json{"OOB", "(Multi) OOB", "(Multi) OOB with Blade",
                                         "(Multi) No specific interface with Blade"}));
  EXPECT_EQ(ops.Call(app_, "PickNoSpecificInterface", nlohmann::json::array({true, true, false})).body,
            (nlohmann::json{{"result", "(Multi) No specific interface"}}));
  EXPECT_EQ(ops.Call(app_, "RouteUpdateRequestKind", nlohmann::json::array({" In-Band "})).body,
            (nlohmann::json{{"result", "local"}}));
  EXPECT_EQ(ops.Call(app_, "ShouldShowComponentSelect", nlohmann::json::array({true})).body,
            (nlohmann::json{{"result", true}}));
}

TEST_F(RemoteUpdate, FirmwareQueriesReportTheirPhasesInOrder) {
  auto req = oob();
  req.systemList = "five.txt";  // left over from an earlier "(Multi)" choice: not used
  auto list = app_.GetRemoteUpdateFirmwareList(req);
  ASSERT_TRUE(list.ok) << list.error;
  EXPECT_EQ(list.ppm, "OSV-2U-A100");
  EXPECT_EQ(list.firmwareTypes, (Strings{"BIOS", "BMC", "CPLD", "NIC_X710"}));
  EXPECT_EQ(list.bundleIds, (Strings{"OSV-2U-A100_2026.11.0", "OSV-2U-A100_2026.08.1"}));

  auto ids = app_.GetRemoteUpdateBundleIDs(req);
  ASSERT_TRUE(ids.ok) << ids.error;
  nlohmann::json j = ids;
  EXPECT_EQ(j, (nlohmann::json{{"ok", true},
                               {"operationId", ids.operationId},
                               {"ppm", "OSV-2U-A100"},
                               {"bundleIds", {"OSV-2U-A100_2026.11.0", "OSV-2U-A100_2026.08.1"}}}));

  const std::string identifying = "Identifying target system\xE2\x80\xA6";
  const std::string fetching = "Fetching bundle information\xE2\x80\xA6";
  EXPECT_EQ(hub_->Args("remote-update:firmware-phase"),
            (std::vector<nlohmann::json>{{list.operationId, identifying},
                                         {list.operationId, fetching},
                                         {ids.operationId, identifying},
                                         {ids.operationId, fetching}}));
  const Strings identity = {"-c", "GetSystemIdentity", "-i", "10.0.0.5", "-u", "admin", "-p", "****"};
  const Strings bundles = {"-c", "getbundleinfo", "--ppm", "OSV-2U-A100", "--all"};
  EXPECT_EQ(ws_.Recorded(), (std::vector<Strings>{identity, bundles, identity, bundles}));
  EXPECT_EQ(hub_->Dump().find("Bmc-Pw-77"), std::string::npos);
}

TEST_F(RemoteUpdate, FirmwareListOfAListReadsEverySystemFromTheMultiSystemLog) {
  auto ok = app_.GetRemoteUpdateFirmwareList(multi());
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.ppm, "OSV-2U-A100");
  EXPECT_EQ(ws_.Recorded().front(), (Strings{"-c", "GetSystemIdentity", "-l", ws_.Path("five.txt").string()}));

  struct Case {
    std::string scenario;
    RemoteUpdateRequest req;
    std::string error;   // exact, or a part of it with `partial`
    bool partial = false;
    std::string output;  // a part of the output
  };
  auto bladeOnly = multi("(Multi) OOB with Blade");
  bladeOnly.bladeList = bladeOnly.systemList;
  bladeOnly.systemList.clear();
  const std::vector<Case> cases = {
      {"mixed-ppm", multi(), "System list / Blade list should only contain systems with the same PPM in each operation.",
       false, "192.0.2.25"},
      {"identity-no-ppm", oob(), "Could not determine system identity (PPM).", false, "Managed system"},
      {"identity-fail", oob(), "Failed to get system identity", true, "Reading system identity"},
      // Only a blade list: the identity query names no list, so no log can be found for it.
      {"", bladeOnly, "No log of multiple system command is found.", false, "Reading system identity"},
      {"bundle-fail", oob(), "Failed to get bundle information", true, "Querying bundle information"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario + " " + c.req.remoteInterface);
    ws_.SetScenario(c.scenario);
    auto r = app_.GetRemoteUpdateFirmwareList(c.req);
    EXPECT_FALSE(r.ok);
    if (c.partial) {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    } else {
      EXPECT_EQ(r.error, c.error);
    }
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors.back().severity, "error");
    EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    EXPECT_TRUE(r.ppm.empty());
  }
}

TEST_F(RemoteUpdate, SessionBackendCredentialsOnlyWhereTheyAreNeeded) {
  const std::string secret = "Op-Secret-9";
  ws_.WriteFile("onprem.xml", rcXml(1));
  ws_.WriteFile("online.xml", rcXml(0));
  login("operator", secret);
  // The simulator refuses the run unless the backend password arrives intact.
  ws_.SetScenario("ru-expect-bp=" + secret);

  struct Case {
    std::string name;
    RemoteUpdateRequest req;
    Strings backendPart;  // what the vector carries of "--bu"/"--bp"
  };
  auto with = [](RemoteUpdateRequest r, const std::string& rc, const std::string& bu = "") {
    r.rcFile = rc;
    r.backendUsername = bu;
    return r;
  };
  const std::vector<Case> cases = {
      {"in-band", with(inband(), "onprem.xml"), {"--bu", "operator", "--bp", "****"}},
      {"redfish host interface", with(inband("Remote-RHI"), "onprem.xml"), {"--bu", "operator", "--bp", "****"}},
      {"list in-band", with(multi("(Multi) Remote-INB"), "onprem.xml"), {"--bu", "operator", "--bp", "****"}},
      {"out of band", with(oob(), "onprem.xml"), {}},
      {"online repository", with(inband(), "online.xml"), {}},
      {"no RC file", with(inband(), ""), {}},
      {"user given, password empty", with(inband(), "onprem.xml", "someone"), {"--bu", "someone"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ws_.Path("ridorivo-sim.record"));
    auto resp = app_.BuildRemoteUpdatePreview(c.req);
    auto recorded = ws_.Recorded();
    ASSERT_EQ(recorded.size(), 1u);
    Strings backendPart;
    for (size_t i = 0; i + 1 < recorded[0].size(); ++i) {
      if (recorded[0][i] == "--bu" || recorded[0][i] == "--bp") {
        backendPart.insert(backendPart.end(), {recorded[0][i], recorded[0][i + 1]});
      }
    }
    EXPECT_EQ(backendPart, c.backendPart);
    // Only a run that got the session's password passes the simulator's check.
    EXPECT_EQ(resp.ok, c.backendPart.size() == 4) << resp.error;
    EXPECT_EQ(dumped(resp).find(secret), std::string::npos);
  }
  EXPECT_EQ(hub_->Dump().find(secret), std::string::npos);

  // The run takes them the same way.
  auto run = app_.RunRemoteUpdate(with(inband(), "onprem.xml"));
  EXPECT_TRUE(run.ok) << run.error;
  EXPECT_EQ(dumped(run).find(secret), std::string::npos);
  EXPECT_EQ(hub_->Dump().find(secret), std::string::npos);
}

TEST_F(RemoteUpdate, RemoteInbandDryRunCanDemandTheRedfishHostInterface) {
  ws_.SetScenario("redfish-hi-required");
  auto resp = app_.BuildRemoteUpdatePreview(inband());
  EXPECT_FALSE(resp.ok);
  EXPECT_NE(resp.preview.find("requires options [ -i redfish_hi ]"), std::string::npos) << resp.preview;
  resp = app_.BuildRemoteUpdatePreview(inband("Remote-RHI"));
  EXPECT_TRUE(resp.ok) << resp.error;
}

TEST_F(RemoteUpdate, PasswordsNeverReachThePage) {
  // A tool that echoes its command line unmasked and repeats a rejected password.
  ws_.SetScenario("echo-secrets,ru-auth-fail-echo");
  ws_.WriteFile("onprem.xml", rcXml(1));
  login("operator", "Backend-Pw-55");
  auto req = inband("Remote-RHI");
  req.rcFile = "onprem.xml";
  auto preview = app_.BuildRemoteUpdatePreview(req);
  auto run = app_.RunRemoteUpdate(req);
  auto oobRun = app_.RunRemoteUpdate(oob());
  for (const auto* r : {&run, &oobRun}) EXPECT_FALSE(r->ok);
  EXPECT_FALSE(preview.ok);
  EXPECT_NE(run.output.find("with password ****"), std::string::npos) << run.output;
  EXPECT_NE(preview.command.find("--op ****"), std::string::npos) << preview.command;

  const std::string shown = dumped(preview) + dumped(run) + dumped(oobRun) + hub_->Dump();
  for (const std::string secret : {"Bmc-Pw-77", "Os-Pw-88", "Backend-Pw-55"}) {
    EXPECT_EQ(shown.find(secret), std::string::npos) << secret << " in " << shown;
  }
}

TEST_F(RemoteUpdate, ListRunWithPartialFailuresGivesOneCardPerTarget) {
  ws_.SetScenario("ru-fail=2+4,ru-unreachable=5");
  auto preview = app_.BuildRemoteUpdatePreview(multi());
  EXPECT_FALSE(preview.ok);
  ASSERT_EQ(preview.targets.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(preview.targets[i].targetId, kFiveTargets[i]);
    EXPECT_EQ(preview.targets[i].severity, i == 4 ? "error" : "success") << i;
  }
  EXPECT_EQ(preview.targets[4].message, "Cannot connect to the BMC of 192.0.2.25.");

  ws_.SetScenario("ru-fail=2+4");
  auto run = app_.RunRemoteUpdate(multi());
  EXPECT_FALSE(run.ok);
  const auto outputs = hub_->Args("remote-update:run-output");
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs.back().at(0), run.output);

  ASSERT_EQ(run.targets.size(), 5u);
  const Strings severities = {"success", "error", "success", "error", "success"};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(kFiveTargets[i]);
    const auto& t = run.targets[i];
    EXPECT_EQ(t.targetId, kFiveTargets[i]);
    EXPECT_EQ(t.severity, severities[i]);
    ASSERT_TRUE(t.logDetails);
    EXPECT_NE(t.logDetails->logPath.find("RemoteUpdate_" + kFiveTargets[i] + "_"), std::string::npos);
    ASSERT_EQ(t.logDetails->firmwares.size(), 4u);
    EXPECT_EQ(t.logDetails->firmwares[1].status, severities[i] == "error" ? "FAILED" : "SUCCESS");
    EXPECT_EQ(t.logDetails->errors.size(), severities[i] == "error" ? 1u : 0u);
  }
  // The system's own closing block says what failed; the table only its exit code.
  EXPECT_EQ(run.targets[1].message, "BMC update failed: image verification error.");
  // A failed run over a list points at its multi-system log.
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_EQ(run.errors[0].description, "Multi-system command failed");
  EXPECT_NE(run.errors[0].message.find("five.txt.log_"), std::string::npos) << run.errors[0].message;

  // A target whose log is missing says so; the others keep their own rating.
  ws_.SetScenario("ru-fail=2,ru-no-log=3");
  auto again = app_.RunRemoteUpdate(multi());
  ASSERT_EQ(again.targets.size(), 5u);
  EXPECT_EQ(again.targets[2].severity, "warning");
  EXPECT_EQ(again.targets[2].message, "Update log file is not available for this target.");
  EXPECT_FALSE(again.targets[2].logDetails);
  EXPECT_EQ(again.targets[1].severity, "error");
  EXPECT_EQ(again.targets[0].severity, "success");
}

TEST_F(RemoteUpdate, FailedListRunWhoseTargetsAllPassed) {
  // Every target passed and has its log: the run's non-zero exit shows on each card
  // as a warning, and the run completed with warnings, not failed.
  ws_.SetScenario("ru-finish-fail");
  auto run = app_.RunRemoteUpdate(multi());
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.error, "");
  ASSERT_EQ(run.targets.size(), 5u);
  for (const auto& t : run.targets) {
    EXPECT_EQ(t.severity, "warning") << t.targetId;
    EXPECT_TRUE(t.logDetails) << t.targetId;
  }
  // What the tool said stays, as information: the log and its closing block.
  ASSERT_EQ(run.errors.size(), 2u);
  EXPECT_EQ(run.errors[0].severity, "info");
  EXPECT_NE(run.errors[0].message.find("Please check log file: "), std::string::npos);
  EXPECT_EQ(run.errors[0].exitCode, "");
  EXPECT_EQ(run.errors[1].severity, "info");
  EXPECT_EQ(run.errors[1].programErrorCode, "610.1");

  // A target without its log is the warning; the others keep their success.
  ws_.SetScenario("ru-finish-fail,ru-no-log=5");
  auto again = app_.RunRemoteUpdate(multi());
  ASSERT_EQ(again.targets.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(again.targets[i].severity, "success") << i;
  EXPECT_EQ(again.targets[4].severity, "warning");
  EXPECT_EQ(again.targets[4].message, "Update log file is not available for this target.");
}

TEST_F(RemoteUpdate, StatusTableOnlyInTheMultiSystemLog) {
  ws_.SetScenario("ru-fail=1,ru-table-in-log");
  auto run = app_.RunRemoteUpdate(multi("(Multi) No specific interface"));
  EXPECT_FALSE(run.ok);
  ASSERT_EQ(run.targets.size(), 5u);
  EXPECT_EQ(run.targets[0].severity, "error");
  EXPECT_EQ(run.targets[4].severity, "success");
  EXPECT_EQ(ws_.Recorded().back(), (Strings{"-c", "RemoteUpdate", "--no_banner", "-l", ws_.Path("five.txt").string()}));
}

TEST_F(RemoteUpdate, BladeRunsCoverTheChassisModulesAndTheirBlades) {
  ws_.WriteFile("cmm.txt", "10.9.0.1 admin cmm-pw\n");
  ws_.WriteFile("blades.txt", "10.9.1.1 admin b1\n10.9.1.2 admin b2\n");
  ws_.SetScenario("ru-fail=10.9.0.1");
  auto req = multi("(Multi) OOB with Blade");
  req.systemList = ws_.Path("cmm.txt").string();
  req.bladeList = ws_.Path("blades.txt").string();
  auto run = app_.RunRemoteUpdate(req);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(ws_.Recorded().back(), (Strings{"-c", "RemoteUpdate", "--no_banner", "-I", "OOB", "-l", req.systemList,
                                            "--blade_list", req.bladeList}));
  ASSERT_EQ(run.targets.size(), 3u);
  EXPECT_EQ(run.targets[0].targetId, "10.9.0.1");
  EXPECT_EQ(run.targets[0].severity, "error");
  ASSERT_TRUE(run.targets[0].logDetails);
  ASSERT_EQ(run.targets[0].logDetails->firmwares.size(), 1u);
  EXPECT_EQ(run.targets[0].logDetails->firmwares[0].name, "CMM");
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(run.targets[i].severity, "success");
    EXPECT_TRUE(run.targets[i].logDetails);
  }

  // Only a blade list: no "-l", and the blades are the targets.
  ws_.SetScenario("");
  auto bladesOnly = multi("(Multi) No specific interface with Blade");
  bladesOnly.systemList.clear();
  bladesOnly.bladeList = ws_.Path("blades.txt").string();
  auto again = app_.RunRemoteUpdate(bladesOnly);
  EXPECT_TRUE(again.ok) << again.error;
  EXPECT_EQ(ws_.Recorded().back(), (Strings{"-c", "RemoteUpdate", "--no_banner", "--blade_list", bladesOnly.bladeList}));
  ASSERT_EQ(again.targets.size(), 2u);
  EXPECT_EQ(again.targets[1].targetId, "10.9.1.2");
  EXPECT_EQ(again.targets[1].severity, "success");
}

TEST_F(RemoteUpdate, SingleInbandRunNamesItsTargetAndMarksTheContinuation) {
  ws_.SetScenario("ru-continue=97");
  auto req = inband();
  req.systemList = "five.txt";  // left over: must not name the target
  auto run = app_.RunRemoteUpdate(req);
  // The update goes on in another stage: accepted, not a failure.
  EXPECT_TRUE(run.ok);
  EXPECT_TRUE(run.continuing);
  EXPECT_EQ(run.error, "");
  ASSERT_EQ(run.targets.size(), 1u);
  EXPECT_EQ(run.targets[0].targetId, "10.0.0.9");
  ASSERT_TRUE(run.targets[0].logDetails);
  EXPECT_NE(run.targets[0].logDetails->logPath.find("RemoteUpdate_10.0.0.9_"), std::string::npos);
  // Every card is information, so the run itself rates the target "warning".
  EXPECT_EQ(run.targets[0].severity, "warning");
  ASSERT_EQ(run.errors.size(), 2u);
  EXPECT_EQ(run.errors[0].severity, "info");
  EXPECT_EQ(run.errors[0].message, "The Orvik Service will add the required option and continue.");
  EXPECT_EQ(run.errors[1].severity, "info");
  EXPECT_EQ(run.errors[1].message, "The Orvik Service will reboot the system and continue the update.");
}

TEST_F(RemoteUpdate, SingleRunThatNamesNoTargetGetsThePlaceholderOfItsAddress) {
  ws_.SetScenario("runner-exit=1");
  auto req = oob();
  req.systemList = "five.txt";  // left over: must not name the target
  auto run = app_.RunRemoteUpdate(req);
  EXPECT_FALSE(run.ok);
  ASSERT_EQ(run.targets.size(), 1u);
  EXPECT_EQ(run.targets[0].targetId, "10.0.0.5");
  EXPECT_EQ(run.targets[0].severity, "error");
}

TEST_F(RemoteUpdate, RefusesValuesThatWouldBeReadAsOptions) {
  auto req = oob();
  req.updateTargetVersion = "--rollback";
  auto preview = app_.BuildRemoteUpdatePreview(req);
  EXPECT_FALSE(preview.ok);
  EXPECT_EQ(preview.error, "Update target version must not start with \"-\".");
  EXPECT_EQ(preview.targetTab, "Interface Selection");
  auto list = app_.GetRemoteUpdateFirmwareList(inband("Remote-RHI"));
  ASSERT_TRUE(list.ok);
  auto bad = oob();
  bad.bmcUsername = "-x";
  auto refused = app_.GetRemoteUpdateFirmwareList(bad);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "BMC username must not start with \"-\".");
  // A PPM read back from the managed system goes into the bundle listing only
  // when it cannot pass for an option.
  ws_.SetScenario("ppm=--all");
  auto fromSystem = app_.GetRemoteUpdateBundleIDs(oob());
  EXPECT_FALSE(fromSystem.ok);
  EXPECT_EQ(fromSystem.error, "PPM must not start with \"-\".");
  for (const auto& argv : ws_.Recorded()) EXPECT_NE(argv[1], "RemoteUpdate");
  EXPECT_NE(ws_.Recorded().back()[1], "getbundleinfo");
}

TEST_F(RemoteUpdate, FirmwareQueryDisplacesARunningBundleQuery) {
  ws_.SetScenario("identity-slow");
  auto slow = std::async(std::launch::async, [&] { return app_.GetRemoteUpdateBundleIDs(oob()); });
  ASSERT_TRUE(eventually([&] { return ws_.Recorded().size() == 1; }));
  std::this_thread::sleep_for(300ms);  // the simulator has read its scenario
  ws_.SetScenario("");

  auto list = app_.GetRemoteUpdateFirmwareList(oob());
  EXPECT_TRUE(list.ok) << list.error;
  ASSERT_EQ(slow.wait_for(10s), std::future_status::ready);
  auto displaced = slow.get();
  EXPECT_TRUE(displaced.cancelled);
  EXPECT_FALSE(displaced.ok);
  EXPECT_GT(displaced.operationId, 0u);
  EXPECT_NE(displaced.operationId, list.operationId);
  // The displaced query never reached its bundle listing.
  const auto phases = hub_->Args("remote-update:firmware-phase");
  ASSERT_FALSE(phases.empty());
  for (const auto& p : phases) {
    if (p.at(0) == displaced.operationId) {
      EXPECT_EQ(p.at(1), "Identifying target system\xE2\x80\xA6");
    }
  }
}

TEST_F(RemoteUpdate, CancelledPreviewAnswersOnlyItsPartialOutput) {
  ws_.SetScenario("runner-hang");
  auto preview = std::async(std::launch::async, [&] { return app_.BuildRemoteUpdatePreview(oob()); });
  uint64_t id = 0;
  ASSERT_TRUE(eventually([&] {
    for (const auto& args : hub_->Args("operation:started")) {
      if (args.at(1) == "remote-update:preview") id = args.at(0).get<uint64_t>();
    }
    auto outputs = hub_->Args("remote-update:preview-output");
    return id != 0 && !outputs.empty() && str::Contains(outputs.back().at(0).get<std::string>(), "Working");
  }));
  EXPECT_TRUE(app_.CancelOperation(id).ok);
  ASSERT_EQ(preview.wait_for(10s), std::future_status::ready);
  nlohmann::json j = preview.get();
  EXPECT_EQ(j.at("cancelled"), true);
  EXPECT_EQ(j.at("operationId"), id);
  EXPECT_TRUE(str::Contains(j.at("preview").get<std::string>(), "Working"));
  // No command line, error text or cards: the page shows a cancelled preview,
  // not a failure, and a command it did not run.
  for (const auto& [key, value] : j.items()) {
    EXPECT_TRUE(key == "ok" || key == "cancelled" || key == "operationId" || key == "preview" || key == "targets")
        << key << " = " << value.dump();
  }
}

}  // namespace
}  // namespace orvik::guiapp
