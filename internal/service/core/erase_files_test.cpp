#include "internal/service/core/erase_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace orvik::core {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(ORVIK_FIXTURES) + "/disklists";

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("erase-files-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name, const std::string& content) const {
    auto p = path_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
    return p.string();
  }
  std::string str() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

void expectReadFailure(const cmdexec::OptResult& r, const std::string& tab, const std::string& messageStart) {
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->NameOfTargetTab, tab);
  ASSERT_EQ(r->Detail.size(), 1u);
  const auto& e = r->Detail[0];
  EXPECT_EQ(e.ExitCode, "GUI");
  EXPECT_EQ(e.ProgramErrorCode, "GUI");
  EXPECT_EQ(e.Description, "Read file failed");
  EXPECT_EQ(e.Severity, "error");
  EXPECT_EQ(e.ErrorMessage.rfind(messageStart, 0), 0u) << e.ErrorMessage;
}

TEST(LoadEraseFileObj, FolderMergesFilesInNameOrderIgnoringSubFoldersAndCase) {
  auto loaded = LoadEraseFileObj(kFixtures + "/merge");
  ASSERT_TRUE(loaded.ok()) << loaded.failure->Detail[0].ErrorMessage;
  const auto& f = loaded.value;
  // a.json (written with other letter case) comes before b.json; the same address
  // in both files stays two systems at this stage.
  ASSERT_EQ(f.Disk.SystemList.size(), 2u);
  EXPECT_EQ(f.Disk.SystemList[0].BmcIP, "10.0.0.1");
  ASSERT_EQ(f.Disk.SystemList[0].DiskList.size(), 2u);
  EXPECT_TRUE(f.Disk.SystemList[0].DiskList[0].NeedPassword);
  EXPECT_EQ(f.Disk.SystemList[0].DiskList[0].DiskName, "/dev/nvme0n1");
  EXPECT_EQ(f.Disk.SystemList[1].DiskList[0].SN, "SN-C");
  ASSERT_EQ(f.RAID.SystemList.size(), 1u);
  ASSERT_EQ(f.RAID.SystemList[0].Controller.size(), 2u);
  EXPECT_EQ(f.RAID.SystemList[0].Controller[0].DiskList[1].EnclosureId, 252);

  const std::vector<model::DiskListEntry> want = {
      {"10.0.0.1", "/dev/nvme0n1", "SN-A", "Yes"},
      {"10.0.0.1", "/dev/sdb", "SN-B", "No"},
      {"10.0.0.1", "/dev/sdc", "SN-C", "No"},
      {"10.0.0.2", "Device(0)/Enclosure(252)/Disk(3)", "R-SN-1", "N/A"},
      {"10.0.0.2", "Device(0)/Enclosure(252)/Disk(4)", "R-SN-2", "N/A"},
  };
  EXPECT_EQ(DiskListRows(f), want);
}

TEST(FormatEraseListText, GroupsByAddressAndSkipsEmptyControllers) {
  auto loaded = LoadEraseFileObj(kFixtures + "/merge");
  ASSERT_TRUE(loaded.ok());
  const std::string want =
      "Non-RAID disk(s) of system(10.0.0.1):\n"
      "  (1)\tDisk name: /dev/nvme0n1\n"
      "  \t\tSN: SN-A\n"
      "  (2)\tDisk name: /dev/sdb\n"
      "  \t\tSN: SN-B\n"
      "  (3)\tDisk name: /dev/sdc\n"
      "  \t\tSN: SN-C\n"
      "\n"
      "RAID disk(s) of system(10.0.0.2):\n"
      "  (1)\tDisk index: Device(0)/Enclosure(252)/Disk(3)\n"
      "  \t\tSN: R-SN-1\n"
      "  \t\tIn controller: RAID Ctrl A(Vendia)\n"
      "  (2)\tDisk index: Device(0)/Enclosure(252)/Disk(4)\n"
      "  \t\tSN: R-SN-2\n"
      "  \t\tIn controller: RAID Ctrl A(Vendia)\n"
      "\n";
  EXPECT_EQ(FormatEraseListText(loaded.value.Disk.SystemList, loaded.value.RAID.SystemList), want);
  EXPECT_EQ(FormatEraseListText({}, {}), "");
  // A system without disks gives no heading.
  EXPECT_EQ(FormatEraseListText({model::SystemListStruct{{}, "10.9.9.9"}}, {}), "");
}

TEST(LoadEraseFileObj, FileProblemsBecomeOneReadFailure) {
  TempDir tmp;
  const std::string broken = tmp.file("dir/a.json", "{\"Disk\": [");
  tmp.file("dir/b.json", "{}");

  expectReadFailure(LoadEraseFileObj(kFixtures + "/only_subfolders").failure, "System Information",
                    "No JSON files found in folder(" + kFixtures + "/only_subfolders)");
  expectReadFailure(LoadEraseFileObj(tmp.str() + "/missing.json").failure, "System Information", "");
  expectReadFailure(LoadEraseFileObj(broken).failure, "System Information",
                    "Error unmarshalling json file(" + broken + "): \n");
  // One bad file fails the whole folder, and nothing partial is returned.
  auto folder = LoadEraseFileObj(tmp.str() + "/dir");
  expectReadFailure(folder.failure, "System Information", "Error unmarshalling json file(" + broken + ")");
  EXPECT_TRUE(folder.value.Disk.SystemList.empty());

  auto wrongType = LoadEraseFileObj(kFixtures + "/wrong_type.json");
  expectReadFailure(wrongType.failure, "System Information", "Error unmarshalling json file(");
  EXPECT_NE(wrongType.failure->Detail[0].ErrorMessage.find("Disk.system_list[0].disk_list[0].SN: expected a string"),
            std::string::npos);
}

TEST(FilterEraseFileByIPs, KeepsListedAddressesAndTreatsBlankTextAsNoFilter) {
  std::vector<model::SystemListStruct> nonRaid = {{{}, "10.0.0.1"}, {{}, "10.0.0.2"}, {{}, " 10.0.0.3"}};
  std::vector<model::RaidSystemListStruct> raid = {{{}, "10.0.0.2"}, {{}, "10.0.0.4"}};

  auto all = FilterEraseFileByIPs(nonRaid, raid, "\n  \n\t\n");
  EXPECT_EQ(all.first.size(), 3u);
  EXPECT_EQ(all.second.size(), 2u);

  auto some = FilterEraseFileByIPs(nonRaid, raid, " 10.0.0.2 \n10.0.0.3\n");
  ASSERT_EQ(some.first.size(), 1u);  // the file's " 10.0.0.3" is compared untrimmed
  EXPECT_EQ(some.first[0].BmcIP, "10.0.0.2");
  ASSERT_EQ(some.second.size(), 1u);
  EXPECT_EQ(some.second[0].BmcIP, "10.0.0.2");
}

TEST(DiskListFileForTarget, OneNameForEveryReader) {
  struct Case {
    std::string path, target;
    bool single;
    std::string want;
  } cases[] = {
      {"disks.json", "10.0.0.5", true, "disks.json"},
      {"out/dir", "10.0.0.5", true, "out/dir"},
      {"disks.json", "10.0.0.5", false, "disks.json.10.0.0.5"},
      {"disks", "10.0.0.5", false, "disks.json.10.0.0.5"},
      {"out/disks.json", "fe80::1", false, "out/disks.json.fe80::1"},
      {"a.json.bak", "10.0.0.5", false, "a.json.bak.json.10.0.0.5"},
      {"x.json.json", "h", false, "x.json.json.h"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DiskListFileForTarget(c.path, c.target, c.single), c.want) << c.path;
  }
}

TEST(SystemListTargets, FirstFieldOfEveryLineAtAnyWhiteSpace) {
  const std::string content =
      "10.0.0.1 admin secret\n"
      "10.0.0.2\tadmin\tp@ss word\r\n"
      "\n"
      "   \t\n"
      "  10.0.0.3 admin pw\n"
      "10.0.0.4";
  EXPECT_EQ(SystemListTargets(content),
            (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}));
}

TEST(CollectIPText, SingleAddressAndSystemListTargets) {
  TempDir tmp;
  const std::string list = tmp.file("systems.txt", "10.0.0.1\tadmin\tsecret\n\n10.0.0.2 admin secret\r\n");

  auto ips = CollectIPText("10.9.9.9", list, "Login Information");
  ASSERT_TRUE(ips.ok());
  EXPECT_EQ(ips.value, "10.9.9.9\n10.0.0.1\n10.0.0.2\n");
  EXPECT_EQ(ips.value.find("secret"), std::string::npos);

  auto files = FormatDiskListFileText("", list, "out/disks.json", "Login Information");
  ASSERT_TRUE(files.ok());
  EXPECT_EQ(files.value, "out/disks.json.10.0.0.1\nout/disks.json.10.0.0.2\n");
  EXPECT_EQ(FormatDiskListFileText("10.0.0.5", "", "out/disks", "x").value, "out/disks\n");

  const std::string sneaky = tmp.file("sneaky.txt", "10.0.0.1 u p\n../../etc/x u p\n");
  auto traversal = FormatDiskListFileText("", sneaky, "d.json", "Login Information");
  expectReadFailure(traversal.failure, "Login Information", sneaky + ": the system address \"../../etc/x\"");

  expectReadFailure(CollectIPText("", tmp.str() + "/none.txt", "Login Information").failure,
                    "Login Information", "");
  expectReadFailure(FormatDiskListFileText("", tmp.str() + "/none.txt", "d.json", "System Information").failure,
                    "System Information", "");

  // A list the user picked that is no file: refused at once, neither waiting for
  // a writer nor reading without end.
  const std::string fifo = tmp.str() + "/systems.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& odd : {fifo, std::string("/dev/zero")}) {
    expectReadFailure(CollectIPText("", odd, "Login Information").failure, "Login Information",
                      odd + ": not a regular file");
  }
  const std::string big = tmp.file("big.txt", std::string((16 << 20) + 1, '#'));
  expectReadFailure(CollectIPText("", big, "Login Information").failure, "Login Information",
                    big + ": file is larger than 16 MiB");
}

TEST(LoadEraseFilesForTargets, ReadsThePerTargetFilesOrFailsWhole) {
  TempDir tmp;
  const std::string list = tmp.file("systems.txt", "10.0.0.1 u p\n10.0.0.2 u p\n");
  tmp.file("disks.json.10.0.0.1",
           R"({"Disk":{"system_list":[{"bmc_ip":"10.0.0.1","disk_list":[{"DiskName":"/dev/sda","SN":"A"}]}]}})");
  DiskListSource src{false, "", list, tmp.str() + "/disks.json"};

  auto missing = LoadEraseFilesForTargets(src);
  expectReadFailure(missing.failure, "System Information", "");
  EXPECT_TRUE(missing.value.Disk.SystemList.empty());

  tmp.file("disks.json.10.0.0.2",
           R"({"RAID":{"system_list":[{"bmc_ip":"10.0.0.2","Controller":[{"DeviceId":2,"disk_list":[{"DiskId":1}]}]}]}})");
  src.diskListFile = tmp.str() + "/disks";  // names the same files
  auto both = LoadEraseFilesForTargets(src);
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(DiskListRows(both.value).size(), 2u);

  src.systemList = tmp.str() + "/no-list.txt";
  expectReadFailure(LoadEraseFilesForTargets(src, "System Information").failure, "System Information", "");

  DiskListSource single{true, "10.0.0.1", "", tmp.str() + "/disks.json.10.0.0.1"};
  auto one = LoadEraseFilesForTargets(single);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(DiskListRows(one.value), (std::vector<model::DiskListEntry>{{"10.0.0.1", "/dev/sda", "A", "No"}}));
}

}  // namespace
}  // namespace orvik::core
