#include "desktop/guiapp/sanitization/sanitize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "desktop/guiapp/app.h"

namespace orvik::guiapp {
namespace {

namespace fs = std::filesystem;

TEST(ToSecureEraseCommand, KeepsOnlyTheChosenTargetMode) {
  SecureEraseRequest req;
  req.bmcIp = "10.0.0.5";
  req.bmcUsername = "admin";
  req.bmcPassword = "pw";
  req.systemList = "systems.txt";
  req.biosPasswordFile = "bios.txt";
  req.diskListFile = "d.json";

  req.isSingle = true;
  auto single = toSecureEraseCommand(req);
  EXPECT_EQ(single.BMC_IP, "10.0.0.5");
  EXPECT_EQ(single.BMC_Password, "pw");
  EXPECT_EQ(single.SystemList, "");
  EXPECT_EQ(single.BiosPasswordFile, "");  // switched off

  req.isSingle = false;
  req.enableBiosPwd = true;
  auto multi = toSecureEraseCommand(req);
  EXPECT_EQ(multi.SystemList, "systems.txt");
  EXPECT_EQ(multi.BMC_IP, "");
  EXPECT_EQ(multi.BMC_Username, "");
  EXPECT_EQ(multi.BMC_Password, "");
  EXPECT_EQ(multi.BiosPasswordFile, "bios.txt");

  DecomServerRequest d;
  d.isSingle = false;
  d.bmcIp = "10.0.0.5";
  d.bmcPassword = "pw";
  d.systemList = "systems.txt";
  auto decom = toDecomServerCommand(d);
  EXPECT_EQ(decom.BMC_IP, "");
  EXPECT_EQ(decom.BMC_Password, "");
  EXPECT_EQ(decom.SystemList, "systems.txt");
}

TEST(RequestsFromJson, LenientAndTyped) {
  SecureEraseRequest r = json{{"isSingle", true},
                              {"isEraseAction", "yes"},  // wrong type: stays false
                              {"bmcIp", "10.0.0.5"},
                              {"diskListFile", "d.json"},
                              {"unknown", 1}}
                             .get<SecureEraseRequest>();
  EXPECT_TRUE(r.isSingle);
  EXPECT_FALSE(r.isEraseAction);
  EXPECT_EQ(r.bmcIp, "10.0.0.5");
  EXPECT_EQ(r.diskListFile, "d.json");
  DecomServerRequest d = json{{"isDecom", true}, {"systemList", "s.txt"}}.get<DecomServerRequest>();
  EXPECT_TRUE(d.isDecom);
  EXPECT_EQ(d.systemList, "s.txt");
}

TEST(PreviewTexts, Layout) {
  EXPECT_EQ(formatSecureErasePreview({true, "10.0.0.1\n", "Non-RAID disk(s) of system(10.0.0.1):\n"}),
            "Action: Erase\n\nTarget systems:\n10.0.0.1\n\nNon-RAID disk(s) of system(10.0.0.1):\n");
  EXPECT_EQ(formatSecureErasePreview({false, "", ""}), "Action: Generate disk list\n");
  EXPECT_EQ(formatDecomServerPreview({true, "10.0.0.1\n", ""}),
            "Action: Decommission server\n\nTarget systems:\n10.0.0.1\n");
  EXPECT_EQ(formatDecomServerPreview({false, "", "d.json\n"}), "Action: Generate disk list\n\nd.json\n");
}

TEST(BuildDiskListPlan, NamesAndExistence) {
  const fs::path dir = fs::temp_directory_path() / ("plan-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "disks.json.10.0.0.2") << "{}";
  secureerase::SecureEraseCommand cmd;
  cmd.DiskListFile = (dir / "disks").string();
  auto plan = buildDiskListPlan(cmd, " 10.0.0.1 \n\n10.0.0.2\n");
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].target, "10.0.0.1");
  EXPECT_EQ(plan[0].file, (dir / "disks.json.10.0.0.1").string());
  EXPECT_FALSE(plan[0].exists);
  EXPECT_TRUE(plan[1].exists);

  cmd.IsSingle = true;
  cmd.DiskListFile = (dir / "disks.json.10.0.0.2").string();
  plan = buildDiskListPlan(cmd, "10.0.0.9\n");
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].file, cmd.DiskListFile);
  EXPECT_TRUE(plan[0].exists);
  EXPECT_FALSE(plan[0].folderMissing);

  // A folder that is not there (or is a file) cannot receive the lists; a bare name goes to the working folder.
  for (const auto& [file, missing] : std::vector<std::pair<fs::path, bool>>{
           {dir / "absent" / "disks.json", true}, {dir / "disks.json.10.0.0.2" / "d.json", true}, {"disks.json", false}}) {
    SCOPED_TRACE(file.string());
    cmd.DiskListFile = file.string();
    plan = buildDiskListPlan(cmd, "10.0.0.9\n");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].folderMissing, missing);
    EXPECT_FALSE(plan[0].exists);
  }
  fs::remove_all(dir);
}

TEST(BuildSecureErasePreview, ASecondPreviewCancelsTheFirst) {
  App app;
  SecureEraseRequest req;
  req.isSingle = true;
  req.bmcIp = "10.0.0.5";
  req.bmcUsername = "admin";
  req.diskListFile = "d.json";
  auto first = std::async(std::launch::async, [&] { return app.BuildSecureErasePreview(req); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto second = app.BuildSecureErasePreview(req);
  auto firstResp = first.get();
  EXPECT_TRUE(firstResp.cancelled);
  EXPECT_FALSE(firstResp.ok);
  EXPECT_TRUE(firstResp.preview.empty());
  EXPECT_NE(firstResp.operationId, 0u);
  EXPECT_TRUE(second.ok) << second.error;
  EXPECT_FALSE(second.cancelled);
  EXPECT_GT(second.operationId, firstResp.operationId);
  EXPECT_EQ(second.diskListPlan.size(), 1u);
}

}  // namespace
}  // namespace orvik::guiapp
