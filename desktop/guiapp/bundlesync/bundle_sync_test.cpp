#include "desktop/guiapp/bundlesync/bundle_sync.h"

#include <gtest/gtest.h>

namespace orvik::guiapp {
namespace {

TEST(BundleSyncRecords, RequestConversionAndResponseShapes) {
  BundleSyncRequest req = json{{"action", "pull"},  {"mirrorFile", "m.zip"}, {"overwriteFile", true},
                               {"ppmFile", "  "},   {"ipFile", "ips.txt"},   {"bmcPassword", "pw"},
                               {"rangeStart", "a"}, {"rangeEnd", "b"},       {"bundleId", 7}}
                              .get<BundleSyncRequest>();
  auto cmd = toBundleSyncCommand(req);
  EXPECT_EQ(cmd.Action, "pull");
  EXPECT_TRUE(cmd.OverwriteFile);
  EXPECT_EQ(cmd.PPMFile, ".txt");  // blank path: no file
  EXPECT_EQ(cmd.IPFile, "ips.txt");
  EXPECT_EQ(cmd.BMC_Password, "pw");
  EXPECT_EQ(cmd.RangeEnd, "b");
  EXPECT_EQ(cmd.BundleID, "");  // a number is not a bundle identifier

  PreviewResponse failed;
  failed.error = "x";
  EXPECT_EQ(json(failed), (json{{"ok", false}, {"error", "x"}}));

  PreviewResponse ok;
  ok.ok = true;
  ok.preview = model::BundleSyncPreview{};
  ok.preview->Action = "push";
  ok.preview->PPM = "P1, P2";
  const json j = ok;
  EXPECT_EQ(j["preview"]["Action"], "push");
  EXPECT_EQ(j["preview"]["PPM"], "P1, P2");
  EXPECT_EQ(j["preview"]["MirrorFileExists"], false);
  EXPECT_TRUE(j["preview"].contains("UploadList"));

  RunResponse run;
  run.ok = true;
  run.fileList = "Nothing.";
  EXPECT_EQ(json(run), (json{{"ok", true}, {"fileList", "Nothing."}}));
}

}  // namespace
}  // namespace orvik::guiapp
