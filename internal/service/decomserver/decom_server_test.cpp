#include "internal/service/decomserver/decom_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvik::decomserver {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

TEST(DecomServerCombineCommand, Vectors) {
  DecomServerCommand single;
  single.IsSingle = true;
  single.IsDecom = true;
  single.BMC_IP = "10.0.0.5";
  single.BMC_Username = "admin";
  single.BMC_Password = "";
  single.DiskListFile = "disks.json";
  DecomServerCommand multi;
  multi.IsDecom = true;
  multi.SystemList = "systems.txt";
  multi.DiskListFile = "disks.json";
  multi.EnableBiosPwd = true;
  multi.BiosPasswordFile = "bios.txt";
  multi.RcFile = "rc.xml";
  DecomServerCommand genSingle = single;
  genSingle.IsDecom = false;
  DecomServerCommand genMulti = multi;
  genMulti.IsDecom = false;
  DecomServerCommand dashed = multi;
  dashed.DiskListFile = "-f";
  dashed.SystemList = "--reboot";

  struct Case {
    const char* name;
    DecomServerCommand cmd;
    Argv want;
  } cases[] = {
      {"decommission single: targets after the disk list", single,
       {"-c", "DecomServer", "--no_banner", "--reboot", "--erase_file", "disks.json", "-i", "10.0.0.5", "-u",
        "admin", "-p", ""}},
      {"decommission multiple", multi,
       {"-c", "DecomServer", "--no_banner", "--reboot", "--erase_file", "disks.json", "-l", "systems.txt",
        "--cur_pw_file", "bios.txt", "--rc_path", "rc.xml"}},
      {"generate single, never --overwrite", genSingle,
       {"-c", "SecureErase", "--no_banner", "--list", "--file", "disks.json", "-i", "10.0.0.5", "-u", "admin", "-p",
        ""}},
      {"generate multiple", genMulti,
       {"-c", "SecureErase", "--no_banner", "--list", "--file", "disks.json", "-l", "systems.txt", "--cur_pw_file",
        "bios.txt", "--rc_path", "rc.xml"}},
      {"option-like paths", dashed,
       {"-c", "DecomServer", "--no_banner", "--reboot", "--erase_file", "./-f", "-l", "./--reboot",
        "--cur_pw_file", "bios.txt", "--rc_path", "rc.xml"}},
  };
  for (auto c : cases) {
    DecomServerCombineCommand(c.cmd);
    EXPECT_EQ(c.cmd.Cmd, c.want) << c.name;
  }
}

TEST(BuildDecomServerPreview, EveryFileErrorGoesToSystemInformation) {
  const fs::path dir = fs::temp_directory_path() / ("decom-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  DecomServerCommand cmd;
  cmd.IsDecom = false;
  cmd.SystemList = (dir / "missing.txt").string();
  cmd.DiskListFile = "disks.json";
  auto gen = BuildDecomServerPreview(cmd, nullptr, milliseconds(0));
  ASSERT_FALSE(gen.ok());
  EXPECT_EQ(gen.failure->NameOfTargetTab, "System Information");

  // Decommission with per-target files that do not exist: reported, not an empty table.
  std::ofstream(dir / "systems.txt") << "10.0.0.1 u p\n";
  cmd.IsDecom = true;
  cmd.SystemList = (dir / "systems.txt").string();
  cmd.DiskListFile = (dir / "disks.json").string();
  auto decom = BuildDecomServerPreview(cmd, nullptr, milliseconds(0));
  ASSERT_FALSE(decom.ok());
  EXPECT_EQ(decom.failure->NameOfTargetTab, "System Information");
  EXPECT_NE(decom.failure->Detail[0].ErrorMessage.find("disks.json.10.0.0.1"), std::string::npos)
      << decom.failure->Detail[0].ErrorMessage;

  std::ofstream(dir / "disks.json.10.0.0.1")
      << R"({"Disk":{"system_list":[{"bmc_ip":"10.0.0.1","disk_list":[{"DiskName":"/dev/sda","SN":"A"}]}]}})";
  auto ok = BuildDecomServerPreview(cmd, nullptr, milliseconds(0));
  ASSERT_TRUE(ok.ok());
  EXPECT_TRUE(ok.value.IsDecom);
  EXPECT_EQ(ok.value.IPText, "10.0.0.1\n");
  EXPECT_NE(ok.value.DetailText.find("/dev/sda"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvik::decomserver
