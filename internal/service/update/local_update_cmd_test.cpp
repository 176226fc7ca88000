#include "internal/service/update/local_update_cmd.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvik::update {
namespace {

using model::LocalUpdateCommand;

LocalUpdateCommand base(const std::string& action) {
  LocalUpdateCommand c;
  c.Action = action;
  c.LocalInterface = "Inband";
  return c;
}

struct Case {
  const char* name;
  std::function<LocalUpdateCommand()> make;
  Argv preview;
  Argv run;
};

TEST(LocalUpdateCmd, PreviewAndRunVectors) {
  const Case cases[] = {
      {"two components with RC file",
       [] {
         auto c = base("--force_init");
         c.FirmwareList = {{"BIOS", true}, {"BMC", true}, {"CPLD", false}};
         c.RcFile = "/work/orviksvcrc.xml";
         return c;
       },
       {"-c", "LocalUpdate", "--no_banner", "--dry-run", "--firmware", "BIOS;BMC", "--rc_path",
        "/work/orviksvcrc.xml"},
       {"-c", "LocalUpdate", "--no_banner", "--force_init", "--firmware", "BIOS;BMC", "--rc_path",
        "/work/orviksvcrc.xml"}},
      {"nothing selected still passes an empty list",
       [] { return base("--force_init"); },
       {"-c", "LocalUpdate", "--no_banner", "--dry-run", "--firmware", ""},
       {"-c", "LocalUpdate", "--no_banner", "--force_init", "--firmware", ""}},
      {"firmware config wins over the list",
       [] {
         auto c = base("--force_init");
         c.FirmwareList = {{"BIOS", true}};
         c.FirmwareCfg = "fw.json";
         return c;
       },
       {"-c", "LocalUpdate", "--no_banner", "--dry-run", "--firmware_cfg", "fw.json"},
       {"-c", "LocalUpdate", "--no_banner", "--force_init", "--firmware_cfg", "fw.json"}},
      {"bundle passes no selection; new session drops reboot and power-off",
       [] {
         auto c = base("--force_init");
         c.IsBundle = true;
         c.FirmwareList = {{"BIOS", true}};
         c.FirmwareCfg = "fw.json";
         c.Reboot = true;
         c.Poweroff = true;
         return c;
       },
       {"-c", "LocalUpdate", "--no_banner", "--dry-run"},
       {"-c", "LocalUpdate", "--no_banner", "--force_init"}},
      {"inband ignores BMC credentials",
       [] {
         auto c = base("--force_init");
         c.IsBundle = true;
         c.BMC_Username = "admin";
         c.BMC_Password = "secret";
         return c;
       },
       {"-c", "LocalUpdate", "--no_banner", "--dry-run"},
       {"-c", "LocalUpdate", "--no_banner", "--force_init"}},
      {"redfish without user passes only the password",
       [] {
         auto c = base("--force_init");
         c.IsBundle = true;
         c.LocalInterface = "Redfish Host Interface";
         c.BMC_Password = "secret";
         return c;
       },
       {"-c", "LocalUpdate", "--no_banner", "--dry-run", "-I", "Redfish_HI", "-p", "secret"},
       {"-c", "LocalUpdate", "--no_banner", "--force_init", "-I", "Redfish_HI", "-p", "secret"}},
      {"every option of a new session, in order",
       [] {
         auto c = base("--force_init");
         c.FirmwareList = {{"BIOS", true}};
         c.LocalInterface = "Redfish Host Interface";
         c.BMC_Username = "admin";
         c.BMC_Password = "pw";
         c.SkipCurpkgCheck = c.SkipDependCheck = c.Forward = true;
         c.RollbackVersion = "B0";
         c.UpdateTargetVersion = "B2";
         c.RcFile = "rc.xml";
         return c;
       },
       {"-c", "LocalUpdate", "--no_banner", "--dry-run", "--firmware", "BIOS", "-I", "Redfish_HI", "-u",
        "admin", "-p", "pw", "--skip_curpkg_check", "--skip_depend_check", "--forward", "--rollback", "B0",
        "--update_target", "B2", "--rc_path", "rc.xml"},
       {"-c", "LocalUpdate", "--no_banner", "--force_init", "--firmware", "BIOS", "-I", "Redfish_HI", "-u",
        "admin", "-p", "pw", "--skip_curpkg_check", "--skip_depend_check", "--forward", "--rollback", "B0",
        "--update_target", "B2", "--rc_path", "rc.xml"}},
      {"continue run carries only interface, reboot, power-off and RC file",
       [] {
         auto c = base("--continue");
         c.IsContinue = true;
         c.FirmwareList = {{"BIOS", true}};
         c.LocalInterface = "Redfish Host Interface";
         c.BMC_Username = "admin";
         c.BMC_Password = "pw";
         c.SkipCurpkgCheck = c.SkipDependCheck = c.Forward = c.Poweroff = true;
         c.RollbackVersion = "B0";
         c.UpdateTargetVersion = "B2";
         c.RcFile = "rc.xml";
         return c;
       },
       {"-c", "LocalUpdate", "--no_banner", "--dry-run", "--firmware", "BIOS", "-I", "Redfish_HI", "-u",
        "admin", "-p", "pw", "--skip_curpkg_check", "--skip_depend_check", "--forward", "--rollback", "B0",
        "--update_target", "B2", "--rc_path", "rc.xml"},
       {"-c", "LocalUpdate", "--no_banner", "--continue", "-I", "Redfish_HI", "-u", "admin", "-p", "pw",
        "--reboot", "--poweroff", "--rc_path", "rc.xml"}},
      {"paths that look like options are made relative",
       [] {
         auto c = base("--force_init");
         c.FirmwareCfg = "-fw.json";
         c.RcFile = "--rc.xml";
         return c;
       },
       {"-c", "LocalUpdate", "--no_banner", "--dry-run", "--firmware_cfg", "./-fw.json", "--rc_path",
        "./--rc.xml"},
       {"-c", "LocalUpdate", "--no_banner", "--force_init", "--firmware_cfg", "./-fw.json", "--rc_path",
        "./--rc.xml"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const LocalUpdateCommand cmd = tc.make();
    auto preview = localUpdateDryRunArgv(cmd);
    ASSERT_TRUE(preview.ok()) << preview.error().message;
    EXPECT_EQ(preview.value(), tc.preview);
    auto run = localUpdateRunArgv(cmd);
    ASSERT_TRUE(run.ok()) << run.error().message;
    EXPECT_EQ(run.value(), tc.run);
    // The variants work on copies.
    EXPECT_TRUE(cmd.Cmd.empty());
  }
}

TEST(LocalUpdateCmd, CombineKeepsEmptyActionAndSetsRebootForContinue) {
  LocalUpdateCommand c;
  c.IsBundle = true;
  CombineLocalUpdateCmd(c);
  EXPECT_EQ(c.Cmd, (Argv{"-c", "LocalUpdate", "--no_banner", ""}));

  LocalUpdateCommand cont;
  cont.IsBundle = true;
  cont.Action = "--continue";
  cont.IsContinue = true;
  CombineLocalUpdateCmd(cont);
  EXPECT_TRUE(cont.Reboot);
  EXPECT_EQ(cont.Cmd, (Argv{"-c", "LocalUpdate", "--no_banner", "--continue", "--reboot"}));
  const Argv first = cont.Cmd;
  CombineLocalUpdateCmd(cont);
  EXPECT_EQ(cont.Cmd, first);
}

TEST(LocalUpdateCmd, RefusesValuesTheToolWouldReadAsOptions) {
  struct Bad {
    const char* name;
    std::function<void(LocalUpdateCommand&)> edit;
    std::string message;
  };
  const Bad cases[] = {
      {"empty action", [](auto& c) { c.Action = ""; }, "Action must be \"--force_init\" or \"--continue\"."},
      {"dry run as action", [](auto& c) { c.Action = "--dry-run"; },
       "Action must be \"--force_init\" or \"--continue\"."},
      {"injected option as action", [](auto& c) { c.Action = "--rc_path"; },
       "Action must be \"--force_init\" or \"--continue\"."},
      {"redfish user", [](auto& c) {
         c.LocalInterface = "Redfish Host Interface";
         c.BMC_Username = "-p";
       }, "BMC username must not start with \"-\"."},
      {"rollback id", [](auto& c) { c.RollbackVersion = "--forward"; },
       "Rollback version must not start with \"-\"."},
      {"update target id", [](auto& c) { c.UpdateTargetVersion = "-x"; },
       "Update target version must not start with \"-\"."},
      {"firmware name", [](auto& c) { c.FirmwareList = {{"--reboot", true}}; },
       "Firmware name must not start with \"-\"."},
      {"firmware name with separator", [](auto& c) { c.FirmwareList = {{"BIOS;BMC", true}}; },
       "Firmware name must not contain \";\"."},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto c = base("--force_init");
    tc.edit(c);
    auto preview = localUpdateDryRunArgv(c);
    ASSERT_FALSE(preview.ok());
    EXPECT_EQ(preview.error().message, tc.message);
    EXPECT_FALSE(localUpdateRunArgv(c).ok());
  }

  // Values that do not reach the tool are not judged.
  auto c = base("--force_init");
  c.BMC_Username = "-inband-ignores-it";
  c.FirmwareList = {{"-unselected", false}};
  EXPECT_TRUE(localUpdateRunArgv(c).ok());
  c.IsBundle = true;
  c.FirmwareList = {{"-bundle-ignores-it", true}};
  EXPECT_TRUE(localUpdateRunArgv(c).ok());
  // A password is a value the tool always takes after "-p".
  c.LocalInterface = "Redfish Host Interface";
  c.BMC_Username = "admin";
  c.BMC_Password = "-starts-with-dash";
  auto run = localUpdateRunArgv(c);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.value().back(), "-starts-with-dash");
}

TEST(LocalUpdateCmd, IdentityAndBundleQueries) {
  EXPECT_EQ(BuildLocalSystemIdentityArgv(""), (Argv{"-c", "GetSystemIdentity"}));
  EXPECT_EQ(BuildLocalSystemIdentityArgv("rc.xml"), (Argv{"-c", "GetSystemIdentity", "--rc_Path", "rc.xml"}));
  EXPECT_EQ(BuildLocalSystemIdentityArgv("-rc.xml"),
            (Argv{"-c", "GetSystemIdentity", "--rc_Path", "./-rc.xml"}));
  auto bundles = BuildBundleInfoArgv("PPM-1", "");
  ASSERT_TRUE(bundles.ok());
  EXPECT_EQ(bundles.value(), (Argv{"-c", "getbundleinfo", "--ppm", "PPM-1", "--all"}));
  bundles = BuildBundleInfoArgv("PPM-1", "rc.xml");
  ASSERT_TRUE(bundles.ok());
  EXPECT_EQ(bundles.value(), (Argv{"-c", "getbundleinfo", "--ppm", "PPM-1", "--all", "--rc_Path", "rc.xml"}));
  auto bad = BuildBundleInfoArgv("--all", "");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "PPM must not start with \"-\".");
}

}  // namespace
}  // namespace orvik::update
