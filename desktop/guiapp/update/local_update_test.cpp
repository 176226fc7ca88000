#include "desktop/guiapp/update/local_update.h"

#include <gtest/gtest.h>

namespace orvik::guiapp {
namespace {

TEST(LocalUpdateRecords, RequestIsReadLenientlyAndMapsToTheCommand) {
  auto j = json::parse(R"({
    "localInterface": "Redfish Host Interface", "action": "--continue",
    "bmcUsername": "admin", "bmcPassword": "pw", "isBundle": "yes", "forward": true,
    "skipCurpkgCheck": true, "skipDependCheck": false, "reboot": true, "poweroff": true,
    "rollbackVersion": "B0", "updateTargetVersion": 7, "firmwareCfg": "fw.json", "rcFile": "rc.xml",
    "firmwareList": {"BIOS": true, "BMC": false, "CPLD": "yes"},
    "updateType": "individual", "bundleIds": ["ignored"]
  })");
  auto req = j.get<LocalUpdateRequest>();
  EXPECT_FALSE(req.isBundle);              // wrong type: zero value
  EXPECT_EQ(req.updateTargetVersion, "");  // wrong type: zero value
  EXPECT_EQ(req.firmwareList, (std::map<std::string, bool>{{"BIOS", true}, {"BMC", false}}));

  auto cmd = toLocalUpdateCommand(req);
  EXPECT_TRUE(cmd.IsContinue);
  EXPECT_EQ(cmd.Action, "--continue");
  EXPECT_EQ(cmd.LocalInterface, "Redfish Host Interface");
  EXPECT_EQ(cmd.BMC_Username, "admin");
  EXPECT_EQ(cmd.BMC_Password, "pw");
  EXPECT_TRUE(cmd.Forward && cmd.SkipCurpkgCheck && cmd.Reboot && cmd.Poweroff);
  EXPECT_FALSE(cmd.SkipDependCheck);
  EXPECT_EQ(cmd.RollbackVersion, "B0");
  EXPECT_EQ(cmd.FirmwareCfg, "fw.json");
  EXPECT_EQ(cmd.RcFile, "rc.xml");
  EXPECT_EQ(cmd.FirmwareList, req.firmwareList);
  EXPECT_TRUE(cmd.RackCfg.empty() && cmd.PPM.empty() && cmd.Cmd.empty());

  // Not an object, or no list at all: zero values, never a throw.
  EXPECT_TRUE(json::parse("[]").get<LocalUpdateRequest>().action.empty());
  auto bare = json::parse(R"({"action": "--force_init", "firmwareList": null})").get<LocalUpdateRequest>();
  EXPECT_TRUE(bare.firmwareList.empty());
  EXPECT_FALSE(toLocalUpdateCommand(bare).IsContinue);
}

TEST(LocalUpdateRecords, FirmwareListResponseOmitsEmptyMembers) {
  FirmwareListResponse cancelled;
  cancelled.cancelled = true;
  cancelled.operationId = 4;
  EXPECT_EQ(json(cancelled), json::parse(R"({"ok": false, "cancelled": true, "operationId": 4})"));

  FirmwareListResponse done;
  done.ok = true;
  done.operationId = 5;
  done.ppm = "P";
  done.firmwareTypes = {"BIOS"};
  done.bundleIds = {"B1", "B1"};
  EXPECT_EQ(json(done), json::parse(R"({"ok": true, "operationId": 5, "ppm": "P", "firmwareTypes": ["BIOS"],
                                        "bundleIds": ["B1", "B1"]})"));
  EXPECT_EQ(json(FirmwareListResponse{}), json::parse(R"({"ok": false})"));
}

}  // namespace
}  // namespace orvik::guiapp
