#include "desktop/guiapp/update/remote_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <fstream>

#include "desktop/guiapp/app.h"
#include "internal/service/update/remote_update_cmd.h"

namespace orvik::guiapp {
namespace {

using Strings = std::vector<std::string>;

// The page's request as JSON: every key present, as the screen sends it.
json pageRequest(const std::string& iface) {
  return json{{"remoteInterface", iface}, {"bmcIp", "10.0.0.2"},    {"bmcUsername", "admin"},
              {"bmcPassword", "bpw"},     {"osIp", "10.0.0.3"},     {"osUsername", "root"},
              {"osPassword", "opw"},      {"systemList", "s.txt"},  {"bladeList", "b.txt"},
              {"reboot", true},           {"powerOnCheck", true},   {"isBundle", false},
              {"forward", false},         {"skipCurpkgCheck", true}, {"skipDependCheck", false},
              {"rollbackVersion", ""},    {"updateTargetVersion", "B1"}, {"rackCfg", "rack.json"},
              {"backendUsername", ""},    {"backendPassword", ""},  {"firmwareList", {{"BIOS", true}, {"BMC", false}, {"CPLD", true}}},
              {"firmwareCfg", ""},        {"rcFile", "rc.xml"}};
}

TEST(RemoteUpdateRequest, PageRequestsGiveTheRunVectorOfTheirInterface) {
  const Strings tail = {"--reboot", "--update_target", "B1", "--skip_curpkg_check", "--poweron_check",
                        "--firmware", "BIOS;CPLD", "--rc_path", "rc.xml"};
  struct Case {
    std::string iface;
    Strings part;  // the interface part
    bool rack;     // the rack configuration is passed
  };
  const std::vector<Case> cases = {
      {"OOB", {"-i", "10.0.0.2", "-u", "admin", "-p", "bpw"}, true},
      {"Remote-INB", {"-I", "Remote_INB", "--oi", "10.0.0.3", "--ou", "root", "--op", "opw"}, false},
      {"Remote-RHI", {"-I", "Remote_RHI", "--oi", "10.0.0.3", "--ou", "root", "--op", "opw", "-u", "admin", "-p", "bpw"}, false},
      {"No specific interface",
       {"--oi", "10.0.0.3", "--ou", "root", "--op", "opw", "-i", "10.0.0.2", "-u", "admin", "-p", "bpw"}, false},
      {"(Multi) OOB", {"-I", "OOB", "-l", "s.txt"}, true},
      {"(Multi) Remote-INB", {"-I", "Remote_INB", "-l", "s.txt"}, false},
      {"(Multi) Remote-RHI", {"-I", "Remote_RHI", "-l", "s.txt"}, false},
      {"(Multi) No specific interface", {"-l", "s.txt"}, false},
      {"(Multi) OOB with Blade", {"-I", "OOB", "-l", "s.txt", "--blade_list", "b.txt"}, false},
      {"(Multi) No specific interface with Blade", {"-l", "s.txt", "--blade_list", "b.txt"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iface);
    RemoteUpdateRequest req = pageRequest(c.iface).get<RemoteUpdateRequest>();
    auto run = update::BuildRemoteUpdateRunArgv(toRemoteUpdateCommand(scopedToInterface(req)));
    ASSERT_TRUE(run.ok()) << run.error().message;
    Strings want = {"-c", "RemoteUpdate", "--no_banner"};
    want.insert(want.end(), c.part.begin(), c.part.end());
    want.insert(want.end(), tail.begin(), tail.end());
    if (c.rack) want.insert(want.end(), {"--rack_cfg", "rack.json"});
    EXPECT_EQ(run.value(), want);
  }
}

TEST(RemoteUpdateRequest, ListsAreKeptOnlyForTheInterfacesThatUseThem) {
  struct Case {
    std::string iface;
    std::string systemList, bladeList;
  };
  const std::vector<Case> cases = {
      {"OOB", "", ""},
      {" Remote-INB ", "", ""},
      {"No specific interface", "", ""},
      {"(Multi) OOB", "s.txt", ""},
      {"(Multi) Remote-RHI", "s.txt", ""},
      {"(Multi) OOB with Blade", "s.txt", "b.txt"},
      {" (Multi) No specific interface with Blade", "s.txt", "b.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iface);
    RemoteUpdateRequest req;
    req.remoteInterface = c.iface;
    req.systemList = "s.txt";
    req.bladeList = "b.txt";
    auto scoped = scopedToInterface(req);
    EXPECT_EQ(scoped.systemList, c.systemList);
    EXPECT_EQ(scoped.bladeList, c.bladeList);
  }
}

TEST(RemoteUpdateRequest, LenientReadingAndMapping) {
  RemoteUpdateRequest req = json{{"remoteInterface", 5},
                                 {"bmcIp", "10.0.0.2"},
                                 {"reboot", "yes"},
                                 {"firmwareList", {{"BIOS", true}, {"BMC", "on"}}}}
                                .get<RemoteUpdateRequest>();
  EXPECT_EQ(req.remoteInterface, "");
  EXPECT_EQ(req.bmcIp, "10.0.0.2");
  EXPECT_FALSE(req.reboot);
  EXPECT_EQ(req.firmwareList, (std::map<std::string, bool>{{"BIOS", true}}));
  RemoteUpdateRequest none = json::array().get<RemoteUpdateRequest>();
  EXPECT_TRUE(none.firmwareList.empty());

  auto cmd = toRemoteUpdateCommand(pageRequest("OOB").get<RemoteUpdateRequest>());
  EXPECT_FALSE(cmd.Poweroff);
  EXPECT_TRUE(cmd.PPM.empty());
  EXPECT_TRUE(cmd.PowerOnCheck);
  EXPECT_EQ(cmd.RackCfg, "rack.json");
  EXPECT_EQ(cmd.SystemList, "s.txt");
  EXPECT_EQ(cmd.BladeList, "b.txt");
}

TEST(RemoteUpdateRequest, SessionBackendCredentials) {
  const BackendCredentials session{"operator", "op-pw"};
  struct Case {
    std::string name;
    std::string iface;
    std::string bu, bp, rc;
    bool loggedIn;
    bool proxy;
    std::string wantUser, wantPassword;
  };
  const std::vector<Case> cases = {
      {"in-band, on-premises", "Remote-INB", "", "", "rc.xml", true, true, "operator", "op-pw"},
      {"redfish host interface", "Remote-RHI", "", "", " rc.xml ", true, true, "operator", "op-pw"},
      {"list in-band", "(Multi) Remote-INB", "", "", "rc.xml", true, true, "operator", "op-pw"},
      {"list redfish host interface", "(Multi) Remote-RHI", "", "", "rc.xml", true, true, "operator", "op-pw"},
      {"out of band", "OOB", "", "", "rc.xml", true, true, "", ""},
      {"no specific interface", "No specific interface", "", "", "rc.xml", true, true, "", ""},
      {"interface not exact", " Remote-INB", "", "", "rc.xml", true, true, "", ""},
      {"not on-premises", "Remote-INB", "", "", "rc.xml", true, false, "", ""},
      {"no RC file", "Remote-INB", "", "", "  ", true, true, "", ""},
      {"not logged in", "Remote-INB", "", "", "rc.xml", false, true, "", ""},
      {"user given", "Remote-INB", "me", "", "rc.xml", true, true, "me", ""},
      {"password given", "Remote-INB", "", "mine", "rc.xml", true, true, "", "mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteUpdateRequest req;
    req.remoteInterface = c.iface;
    req.backendUsername = c.bu;
    req.backendPassword = c.bp;
    req.rcFile = c.rc;
    std::string asked;
    auto out = withSessionBackendCreds(req, c.loggedIn ? std::optional(session) : std::nullopt,
                                       [&](const std::string& rc) {
                                         asked = rc;
                                         return c.proxy;
                                       });
    EXPECT_EQ(out.backendUsername, c.wantUser);
    EXPECT_EQ(out.backendPassword, c.wantPassword);
    if (!c.wantPassword.empty() && c.bp.empty()) {
      EXPECT_EQ(asked, "rc.xml");
    }
  }
}

TargetOutcome outcome(const std::string& id) {
  TargetOutcome o;
  o.targetId = id;
  o.severity = "success";
  return o;
}

Strings ids(const std::vector<TargetOutcome>& v) {
  Strings s;
  for (const auto& o : v) s.push_back(o.targetId);
  return s;
}

TEST(RemoteUpdateTargets, InbandAndRhiIdentifiersAreRepaired) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("orvik-remote-ids-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string two = (dir / "two.txt").string(), one = (dir / "one.txt").string();
  std::ofstream(two) << "10.1.0.1 u p\n# x\n10.1.0.2 u p\n";
  std::ofstream(one) << "10.1.0.7 u p\n";

  struct Case {
    std::string name, iface, list, osIp;
    Strings in, want;
  };
  const std::vector<Case> cases = {
      {"placeholders from a two-target list", "Remote-INB", two, "", {"default", "10.0.0.9"}, {"10.1.0.1", "10.0.0.9"}},
      {"past the end of the list", "(Multi) Remote-RHI", two, "", {"a", "b", "localhost"}, {"a", "b", "10.1.0.1"}},
      {"OS address wins over a one-line list", "Remote-RHI", one, " 10.0.0.3 ", {"10.0.0.9"}, {"10.0.0.3"}},
      {"one-line list without OS address", "Remote-INB", one, "", {"default", "x"}, {"10.1.0.7", "10.1.0.7"}},
      {"nothing to repair with", "Remote-INB", "", "", {"default"}, {"default"}},
      {"other interfaces unchanged", "OOB", one, "10.0.0.3", {"default"}, {"default"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteUpdateRequest req;
    req.remoteInterface = c.iface;
    req.systemList = c.list;
    req.osIp = c.osIp;
    std::vector<TargetOutcome> in;
    for (const auto& id : c.in) in.push_back(outcome(id));
    auto out = applyRemoteINBRHITargetIDs(in, req);
    EXPECT_EQ(ids(out), c.want);
    EXPECT_EQ(ids(in), c.in);  // the input is not changed
  }
  RemoteUpdateRequest bare;
  bare.remoteInterface = "Remote-INB";
  bare.osIp = "1.2.3.4";
  EXPECT_TRUE(applyRemoteINBRHITargetIDs({}, bare).empty());
  fs::remove_all(dir);
}

TEST(RemoteUpdateHelpers, RoutingAndInterfaceChoice) {
  App app;
  const std::pair<std::string, std::string> kinds[] = {
      {"Local", "local"}, {"local", "local"},   {"In-Band", "local"},   {" In-Band ", "local"},
      {"in-band", "remote"}, {"LOCAL", "remote"}, {"", "remote"},      {"Remote", "remote"},
  };
  for (const auto& [kind, want] : kinds) EXPECT_EQ(app.RouteUpdateRequestKind(kind), want) << kind;

  for (bool first : {false, true}) {
    EXPECT_EQ(app.PickNoSpecificInterface(first, false, false), "No specific interface");
    EXPECT_EQ(app.PickNoSpecificInterface(first, true, false), "(Multi) No specific interface");
    EXPECT_EQ(app.PickNoSpecificInterface(first, false, true), "(Multi) No specific interface with Blade");
    EXPECT_EQ(app.PickNoSpecificInterface(first, true, true), "(Multi) No specific interface with Blade");
  }
  EXPECT_TRUE(app.ShouldShowComponentSelect(true));
  EXPECT_FALSE(app.ShouldShowComponentSelect(false));

  EXPECT_EQ(app.GetRemoteUpdateInterfaces(),
            (Strings{"OOB", "Remote-INB", "Remote-RHI", "No specific interface", "(Multi) OOB", "(Multi) Remote-INB",
                     "(Multi) Remote-RHI", "(Multi) No specific interface"}));
  json lists = app.GetRemoteUpdateInterfaceLists();
  EXPECT_EQ(lists.at("cmm"), (json{"OOB", "(Multi) OOB", "(Multi) OOB with Blade",
                                   "(Multi) No specific interface with Blade"}));
  json empty = RemoteUpdateInterfaceLists{};
  EXPECT_EQ(empty, (json{{"nonCMM", json::array()}, {"cmm", json::array()}}));
}

}  // namespace
}  // namespace orvik::guiapp
