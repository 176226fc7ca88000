#include "internal/service/secureerase/secure_erase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvik::secureerase {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

TEST(CombineSecureEraseCmd, Vectors) {
  struct Case {
    const char* name;
    SecureEraseCommand cmd;
    Argv want;
  };
  SecureEraseCommand single;
  single.IsSingle = true;
  single.BMC_IP = "10.0.0.5";
  single.BMC_Username = "admin";
  single.BMC_Password = "pw";
  single.DiskListFile = "disks.json";
  single.SystemList = "leftover.txt";  // the other mode's field is not passed

  SecureEraseCommand multi;
  multi.SystemList = "systems.txt";
  multi.BMC_IP = "10.9.9.9";  // not passed either
  multi.DiskListFile = "out/disks.json";

  auto with = [](SecureEraseCommand c, auto&& edit) {
    edit(c);
    return c;
  };
  const Case cases[] = {
      {"generate single", single,
       {"-c", "SecureErase", "--no_banner", "-i", "10.0.0.5", "-u", "admin", "-p", "pw", "--list", "--file",
        "disks.json"}},
      {"generate single, empty password still passed",
       with(single, [](auto& c) { c.BMC_Password = ""; }),
       {"-c", "SecureErase", "--no_banner", "-i", "10.0.0.5", "-u", "admin", "-p", "", "--list", "--file",
        "disks.json"}},
      {"generate multiple with everything",
       with(multi,
            [](auto& c) {
              c.EnableBiosPwd = true;
              c.BiosPasswordFile = "bios.txt";
              c.RcFile = "orviksvcrc.xml";
              c.IsOverwrite = true;
            }),
       {"-c", "SecureErase", "--no_banner", "-l", "systems.txt", "--cur_pw_file", "bios.txt", "--list", "--file",
        "out/disks.json", "--rc_path", "orviksvcrc.xml", "--overwrite"}},
      {"erase single", with(single, [](auto& c) { c.IsEraseAction = true; }),
       {"-c", "SecureErase", "--no_banner", "-i", "10.0.0.5", "-u", "admin", "-p", "pw", "--erase_file",
        "disks.json", "--reboot"}},
      {"erase multiple keeps overwrite",
       with(multi,
            [](auto& c) {
              c.IsEraseAction = true;
              c.IsOverwrite = true;
              c.RcFile = "rc.xml";
            }),
       {"-c", "SecureErase", "--no_banner", "-l", "systems.txt", "--erase_file", "out/disks.json", "--reboot",
        "--rc_path", "rc.xml", "--overwrite"}},
      {"bios file not passed when switched off", with(multi, [](auto& c) { c.BiosPasswordFile = "bios.txt"; }),
       {"-c", "SecureErase", "--no_banner", "-l", "systems.txt", "--list", "--file", "out/disks.json"}},
      {"paths starting with - stay values",
       with(multi,
            [](auto& c) {
              c.SystemList = "-l";
              c.DiskListFile = "--reboot";
              c.EnableBiosPwd = true;
              c.BiosPasswordFile = "-x";
              c.RcFile = "--overwrite";
            }),
       {"-c", "SecureErase", "--no_banner", "-l", "./-l", "--cur_pw_file", "./-x", "--list", "--file",
        "./--reboot", "--rc_path", "./--overwrite"}},
  };
  for (auto c : cases) {
    c.cmd.Cmd = {"stale"};
    CombineSecureEraseCmd(c.cmd);
    EXPECT_EQ(c.cmd.Cmd, c.want) << c.name;
  }
}

TEST(ValidateSanitizeTarget, RefusesMissingAndOptionLikeTargets) {
  const struct {
    bool single;
    const char* ip;
    const char* user;
    const char* list;
    const char* disks;
    const char* message;  // empty: accepted
  } cases[] = {
      {true, "10.0.0.5", "admin", "", "d.json", ""},
      {true, "", "admin", "systems.txt", "d.json", "BMC IP is required."},
      {true, "  ", "admin", "", "d.json", "BMC IP is required."},
      {true, "10.0.0.5", " ", "", "d.json", "BMC username is required."},
      {true, "10.0.0.5", "admin", "", " ", "Disk list file is required."},
      {true, "--list", "admin", "", "d.json", "BMC IP must not start with \"-\"."},
      {true, "10.0.0.5", "-u", "", "d.json", "BMC username must not start with \"-\"."},
      {true, "10.0.0.5\tadmin pw", "admin", "", "d.json", "BMC IP must not contain white space."},
      // Multiple targets pass neither single-target field to the tool.
      {false, "--list", "-u", "systems.txt", "d.json", ""},
      {false, "10.0.0.5", "admin", " ", "d.json", "System list file is required."},
      {false, "", "", "systems.txt", "", "Disk list file is required."},
  };
  for (const auto& c : cases) {
    auto bad = ValidateSanitizeTarget(c.single, c.ip, c.user, c.list, c.disks);
    EXPECT_EQ(bad ? bad->message : "", c.message) << c.ip << "|" << c.user << "|" << c.list << "|" << c.disks;
  }
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("secure-erase-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name) << content;
    return (dir_ / name).string();
  }
  std::string path(const std::string& name) { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(PreviewTest, GenerateNamesTheFilesTheToolWrites) {
  SecureEraseCommand cmd;
  cmd.SystemList = write("systems.txt", "10.0.0.1\tadmin\tsecret\n10.0.0.2 admin secret\n10.0.0.3 a b\n");
  cmd.DiskListFile = "out/disks";
  auto p = BuildSecureErasePreview(cmd, nullptr, milliseconds(0));
  ASSERT_TRUE(p.ok());
  EXPECT_FALSE(p.value.IsEraseAction);
  EXPECT_EQ(p.value.IPText, "10.0.0.1\n10.0.0.2\n10.0.0.3\n");
  EXPECT_EQ(p.value.DetailText, "out/disks.json.10.0.0.1\nout/disks.json.10.0.0.2\nout/disks.json.10.0.0.3\n");

  cmd.SystemList = path("missing.txt");
  auto bad = BuildSecureErasePreview(cmd, nullptr, milliseconds(0));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.failure->NameOfTargetTab, "Login Information");
}

TEST_F(PreviewTest, EraseShowsTheTargetsDisksFromThePerTargetFiles) {
  write("disks.json.10.0.0.1",
        R"({"Disk":{"system_list":[{"bmc_ip":"10.0.0.1","disk_list":[{"DiskName":"/dev/sda","SN":"A"}]},)"
        R"({"bmc_ip":"10.7.7.7","disk_list":[{"DiskName":"/dev/sdz","SN":"Z"}]}]}})");
  SecureEraseCommand cmd;
  cmd.IsEraseAction = true;
  cmd.SystemList = write("systems.txt", "10.0.0.1 u p\n");
  cmd.DiskListFile = path("disks.json");
  auto p = BuildSecureErasePreview(cmd, nullptr, milliseconds(0));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.value.DetailText,
            "Non-RAID disk(s) of system(10.0.0.1):\n  (1)\tDisk name: /dev/sda\n  \t\tSN: A\n\n");

  // A disk list that cannot be read stops the preview before anything is erased.
  cmd.DiskListFile = path("other.json");
  auto bad = BuildSecureErasePreview(cmd, nullptr, milliseconds(0));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.failure->NameOfTargetTab, "System Information");
  EXPECT_EQ(bad.failure->Detail[0].Description, "Read file failed");
}

TEST_F(PreviewTest, SingleModeIgnoresALeftOverSystemList) {
  write("systems.txt", "10.0.0.1 u p\n10.0.0.2 u p\n");
  SecureEraseCommand cmd;
  cmd.IsSingle = true;
  cmd.BMC_IP = "10.0.0.9";
  cmd.SystemList = path("systems.txt");
  cmd.DiskListFile = "disks.json";
  auto p = BuildSecureErasePreview(cmd, nullptr, milliseconds(0));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.value.IPText, "10.0.0.9\n");
  EXPECT_EQ(p.value.DetailText, "disks.json\n");
}

TEST_F(PreviewTest, LoadDiskListEntriesFailsWithoutPartialRows) {
  write("d.json.10.0.0.1", R"({"Disk":{"system_list":[{"bmc_ip":"10.0.0.1","disk_list":[{"SN":"A"}]}]}})");
  core::DiskListSource src{false, "", write("systems.txt", "10.0.0.1\n10.0.0.2\n"), path("d.json")};
  auto rows = LoadDiskListEntries(src);
  ASSERT_FALSE(rows.ok());
  EXPECT_TRUE(rows.value.empty());
  write("d.json.10.0.0.2", R"({"Disk":{"system_list":[{"bmc_ip":"10.0.0.2","disk_list":[{"SN":"B"}]}]}})");
  rows = LoadDiskListEntries(src);
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows.value.size(), 2u);
  EXPECT_EQ(rows.value[1].SerialNumber, "B");
}

TEST(BuildSecureErasePreview, WaitsTheMinimumUnlessCancelled) {
  auto [ctx, cancel] = Context::WithCancel(nullptr);
  cancel();
  SecureEraseCommand cmd;
  cmd.IsSingle = true;
  auto start = std::chrono::steady_clock::now();
  auto p = BuildSecureErasePreview(cmd, ctx, std::chrono::seconds(30));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(p.ok());
}

}  // namespace
}  // namespace orvik::secureerase
