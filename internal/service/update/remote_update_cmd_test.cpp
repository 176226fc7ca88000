#include "internal/service/update/remote_update_cmd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace orvik::update {
namespace {

using model::RemoteUpdateCommand;

RemoteUpdateCommand filled(const std::string& iface) {
  RemoteUpdateCommand c;
  c.RemoteInterface = iface;
  c.IsBundle = true;
  c.BMC_IP = "10.0.0.2";
  c.BMC_Username = "admin";
  c.BMC_Password = "bpw";
  c.OS_IP = "10.0.0.3";
  c.OS_Username = "root";
  c.OS_Password = "opw";
  c.SystemList = "systems.txt";
  c.BladeList = "blades.txt";
  return c;
}

const Argv kHead = {"-c", "RemoteUpdate", "--no_banner"};

Argv head(std::initializer_list<std::string> rest) {
  Argv v = kHead;
  v.insert(v.end(), rest);
  return v;
}

TEST(RemoteUpdateCmd, InterfacePartOfEachInterface) {
  const std::pair<const char*, Argv> cases[] = {
      {"OOB", head({"-i", "10.0.0.2", "-u", "admin", "-p", "bpw"})},
      {"Remote-INB", head({"-I", "Remote_INB", "--oi", "10.0.0.3", "--ou", "root", "--op", "opw"})},
      {"Remote-RHI",
       head({"-I", "Remote_RHI", "--oi", "10.0.0.3", "--ou", "root", "--op", "opw", "-u", "admin", "-p", "bpw"})},
      {"No specific interface",
       head({"--oi", "10.0.0.3", "--ou", "root", "--op", "opw", "-i", "10.0.0.2", "-u", "admin", "-p", "bpw"})},
      {"(Multi) OOB", head({"-I", "OOB", "-l", "systems.txt"})},
      {"(Multi) Remote-INB", head({"-I", "Remote_INB", "-l", "systems.txt"})},
      {"(Multi) Remote-RHI", head({"-I", "Remote_RHI", "-l", "systems.txt"})},
      {"(Multi) No specific interface", head({"-l", "systems.txt"})},
      {"(Multi) OOB with Blade", head({"-I", "OOB", "-l", "systems.txt", "--blade_list", "blades.txt"})},
      {"(Multi) No specific interface with Blade", head({"-l", "systems.txt", "--blade_list", "blades.txt"})},
      {"oob", head({})},
  };
  for (const auto& [iface, want] : cases) {
    SCOPED_TRACE(iface);
    auto c = filled(iface);
    CombineRemoteUpdateCmd(c);
    EXPECT_EQ(c.Cmd, want);
  }
}

TEST(RemoteUpdateCmd, OptionsRunAndPreview) {
  struct Case {
    const char* name;
    std::function<RemoteUpdateCommand()> make;
    Argv run;
    Argv preview;
  };
  const Case cases[] = {
      {"list, in-band, bundle with reboot",
       [] {
         RemoteUpdateCommand c;
         c.RemoteInterface = "(Multi) Remote-INB";
         c.SystemList = "/lists/systems.txt";
         c.IsBundle = true;
         c.Reboot = true;
         c.Poweroff = true;
         c.RcFile = "/work/orviksvcrc.xml";
         return c;
       },
       head({"-I", "Remote_INB", "-l", "/lists/systems.txt", "--reboot", "--rc_path", "/work/orviksvcrc.xml"}),
       head({"-I", "Remote_INB", "-l", "/lists/systems.txt", "--rc_path", "/work/orviksvcrc.xml", "--dry-run"})},
      {"every option in order; rack config on an OOB interface",
       [] {
         RemoteUpdateCommand c;
         c.RemoteInterface = "OOB";
         c.Reboot = c.SkipCurpkgCheck = c.SkipDependCheck = c.PowerOnCheck = c.Forward = true;
         c.RollbackVersion = "B0";
         c.UpdateTargetVersion = "B2";
         c.FirmwareList = {{"BMC", true}, {"BIOS", true}};
         c.RcFile = "rc.xml";
         c.RackCfg = "rack.json";
         c.BackendUsername = "alice";
         c.BackendPassword = "bk";
         return c;
       },
       head({"-i", "", "-u", "", "-p", "", "--reboot", "--rollback", "B0", "--update_target", "B2",
             "--skip_curpkg_check", "--skip_depend_check", "--poweron_check", "--forward", "--firmware", "BIOS;BMC",
             "--rc_path", "rc.xml", "--rack_cfg", "rack.json", "--bu", "alice", "--bp", "bk"}),
       head({"-i", "", "-u", "", "-p", "", "--rollback", "B0", "--update_target", "B2", "--skip_curpkg_check",
             "--skip_depend_check", "--poweron_check", "--forward", "--firmware", "BIOS;BMC", "--rc_path",
             "rc.xml", "--rack_cfg", "rack.json", "--bu", "alice", "--bp", "bk", "--dry-run"})},
      {"rack config ignored off the OOB interfaces; firmware config wins",
       [] {
         RemoteUpdateCommand c;
         c.RemoteInterface = "(Multi) Remote-INB";
         c.SystemList = "s.txt";
         c.RackCfg = "rack.json";
         c.FirmwareList = {{"BIOS", true}};
         c.FirmwareCfg = "fw.json";
         return c;
       },
       head({"-I", "Remote_INB", "-l", "s.txt", "--firmware_cfg", "fw.json"}),
       head({"-I", "Remote_INB", "-l", "s.txt", "--firmware_cfg", "fw.json", "--dry-run"})},
      {"blade interface with an empty system list",
       [] {
         RemoteUpdateCommand c;
         c.RemoteInterface = "(Multi) OOB with Blade";
         c.BladeList = "blades.txt";
         c.RackCfg = "rack.json";
         c.IsBundle = true;
         return c;
       },
       head({"-I", "OOB", "--blade_list", "blades.txt"}),
       head({"-I", "OOB", "--blade_list", "blades.txt", "--dry-run"})},
      {"paths that look like options are made relative",
       [] {
         RemoteUpdateCommand c;
         c.RemoteInterface = "(Multi) OOB";
         c.SystemList = "-l.txt";
         c.RackCfg = "-rack.json";
         c.FirmwareCfg = "--fw.json";
         c.RcFile = "-rc.xml";
         return c;
       },
       head({"-I", "OOB", "-l", "./-l.txt", "--firmware_cfg", "./--fw.json", "--rc_path", "./-rc.xml",
             "--rack_cfg", "./-rack.json"}),
       head({"-I", "OOB", "-l", "./-l.txt", "--firmware_cfg", "./--fw.json", "--rc_path", "./-rc.xml",
             "--rack_cfg", "./-rack.json", "--dry-run"})},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const auto cmd = tc.make();
    auto run = BuildRemoteUpdateRunArgv(cmd);
    ASSERT_TRUE(run.ok()) << run.error().message;
    EXPECT_EQ(run.value(), tc.run);
    auto preview = BuildRemoteUpdateDryRunArgv(cmd);
    ASSERT_TRUE(preview.ok()) << preview.error().message;
    EXPECT_EQ(preview.value(), tc.preview);
    EXPECT_TRUE(cmd.Cmd.empty());
  }
}

TEST(RemoteUpdateCmd, RefusesValuesTheToolWouldReadAsOptions) {
  struct Bad {
    const char* iface;
    std::function<void(RemoteUpdateCommand&)> edit;
    std::string message;
  };
  const Bad cases[] = {
      {"OOB", [](auto& c) { c.BMC_IP = "-l"; }, "BMC IP must not start with \"-\"."},
      {"OOB", [](auto& c) { c.BMC_Username = "--reboot"; }, "BMC username must not start with \"-\"."},
      {"Remote-INB", [](auto& c) { c.OS_IP = "-x"; }, "OS IP must not start with \"-\"."},
      {"Remote-RHI", [](auto& c) { c.OS_Username = "-x"; }, "OS username must not start with \"-\"."},
      {"Remote-RHI", [](auto& c) { c.BMC_Username = "-x"; }, "BMC username must not start with \"-\"."},
      {"(Multi) OOB", [](auto& c) { c.BackendUsername = "-x"; }, "Backend username must not start with \"-\"."},
      {"(Multi) OOB", [](auto& c) { c.RollbackVersion = "-x"; }, "Rollback version must not start with \"-\"."},
      {"(Multi) OOB", [](auto& c) { c.UpdateTargetVersion = "-x"; },
       "Update target version must not start with \"-\"."},
      {"(Multi) OOB", [](auto& c) {
         c.IsBundle = false;
         c.FirmwareList = {{"-x", true}};
       }, "Firmware name must not start with \"-\"."},
      {"(Multi) OOB", [](auto& c) {
         c.IsBundle = false;
         c.FirmwareList = {{"A;B", true}};
       }, "Firmware name must not contain \";\"."},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.message);
    auto c = filled(tc.iface);
    tc.edit(c);
    auto run = BuildRemoteUpdateRunArgv(c);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().message, tc.message);
    EXPECT_FALSE(BuildRemoteUpdateDryRunArgv(c).ok());
  }
  // Addresses of the other interface do not reach the tool; passwords pass as they are.
  auto c = filled("Remote-INB");
  c.BMC_IP = "-unused";
  c.OS_Password = "-secret";
  auto run = BuildRemoteUpdateRunArgv(c);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.value(), head({"-I", "Remote_INB", "--oi", "10.0.0.3", "--ou", "root", "--op", "-secret"}));
}

TEST(RemoteUpdateCmd, IdentityQuery) {
  struct Case {
    const char* iface;
    std::string systemList;
    Argv want;
  };
  const Case cases[] = {
      {"OOB", "s.txt", {"-c", "GetSystemIdentity", "-i", "b", "-u", "bu", "-p", ""}},
      {"Remote-INB", "", {"-c", "GetSystemIdentity", "-I", "Remote_INB", "--oi", "o", "--ou", "ou", "--op", "op"}},
      {"Remote-RHI", "",
       {"-c", "GetSystemIdentity", "-I", "Remote_RHI", "--oi", "o", "--ou", "ou", "--op", "op", "-u", "bu", "-p", ""}},
      {"No specific interface", "",
       {"-c", "GetSystemIdentity", "--oi", "o", "--ou", "ou", "--op", "op", "-i", "b", "-u", "bu", "-p", ""}},
      {"(Multi) Remote-INB", "s.txt", {"-c", "GetSystemIdentity", "-I", "Remote_INB", "-l", "s.txt"}},
      {"(Multi) Remote-RHI", "s.txt", {"-c", "GetSystemIdentity", "-I", "Remote_RHI", "-l", "s.txt"}},
      {"(Multi) OOB", "-s.txt", {"-c", "GetSystemIdentity", "-l", "./-s.txt"}},
      {"(Multi) No specific interface with Blade", "", {"-c", "GetSystemIdentity"}},
      {"anything else", "", {"-c", "GetSystemIdentity", "-i", "b", "-u", "bu", "-p", ""}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.iface);
    auto v = BuildGetSystemIdentityArgv(tc.iface, "o", "ou", "op", "b", "bu", "", tc.systemList, "blades.txt", "");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value(), tc.want);
  }
  auto withRc = BuildGetSystemIdentityArgv("(Multi) No specific interface with Blade", "", "", "", "", "", "", "",
                                           "blades.txt", "rc.xml");
  ASSERT_TRUE(withRc.ok());
  EXPECT_EQ(withRc.value(), (Argv{"-c", "GetSystemIdentity", "--rc_Path", "rc.xml"}));

  auto bad = BuildGetSystemIdentityArgv("OOB", "", "", "", "-i", "u", "p", "", "", "");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "BMC IP must not start with \"-\".");
  bad = BuildGetSystemIdentityArgv("Remote-INB", "o", "--ou", "p", "", "", "", "", "", "");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "OS username must not start with \"-\".");
  // The OS fields are not passed for OOB, so they are not judged.
  EXPECT_TRUE(BuildGetSystemIdentityArgv("OOB", "-x", "-y", "", "b", "u", "p", "", "", "").ok());
}

class MultiSystemLog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("update_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    auto p = (dir_ / name).string();
    std::ofstream(p) << text;
    return p;
  }
  std::filesystem::path dir_;
};

TEST_F(MultiSystemLog, FindsTheLogOfTheListThenAnyLogToken) {
  const std::string list = (dir_ / "systems.txt").string();
  const std::string listLog = write("systems.txt.log_20250101", "Product PartModel Number: P1\n");
  const std::string otherLog = write("other.log_1", "Product PartModel Number: P2\n");

  auto r = ReadMultiSystemIdentityLog("noise " + otherLog + "\nMulti system log file created: " + listLog + "\n", list);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value(), "Product PartModel Number: P1\n");

  r = ReadMultiSystemIdentityLog("Multi system log file created: " + otherLog + "\n", list);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value(), "Product PartModel Number: P2\n");

  // The list path is taken literally, whatever characters it holds.
  const std::string odd = (dir_ / "sys (1)+[a].txt").string();
  const std::string oddLog = write("sys (1)+[a].txt.log_7", "Product PartModel Number: P3\n");
  r = ReadMultiSystemIdentityLog("first " + otherLog + " then " + oddLog + "\n", odd);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value(), "Product PartModel Number: P3\n");

  r = ReadMultiSystemIdentityLog("nothing here", list);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "No log of multiple system command is found.");

  r = ReadMultiSystemIdentityLog("created: " + (dir_ / "gone.log_2").string(), list);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("Failed to read log of multiple system command:\n", 0), 0u);

  // A pipe named like the log must not hold the query until a writer comes.
  const std::string fifo = (dir_ / "fifo.txt.log_3").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  r = ReadMultiSystemIdentityLog("created: " + fifo + "\n", (dir_ / "fifo.txt").string());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Failed to read log of multiple system command:\n" + fifo + ": not a regular file");
}

}  // namespace
}  // namespace orvik::update
