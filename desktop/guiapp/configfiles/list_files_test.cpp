#include "desktop/guiapp/configfiles/list_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/masked_secret.h"
#include "desktop/guiapp/test_support.h"
#include "desktop/host/operation_table.h"

// The case tables name only the leading fields of rows and tasks.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace orvik::guiapp {
namespace {

namespace fs = std::filesystem;
using testsupport::FileMode;
using testsupport::ReadFile;
const std::string kMask(kMaskedSecret);

class ListFilesTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempDir tmp_{"orvik-lists"};
  const fs::path dir_ = tmp_.path();
  App app_;
};

// ---------------------------------------------------------------- system lists

TEST_F(ListFilesTest, SystemListReading) {
  const std::vector<std::string> os = {"osIp", "osUsername", "osPassword"};
  struct Case {
    std::string content;
    std::vector<std::string> fields;
    std::vector<SystemListRow> rows;  // passwords as the page sees them
    std::string error;
  };
  const Case cases[] = {
      {"10.0.0.1 admin pw1\n\n  10.0.0.2\tadmin  pw2 10.1.0.2 root pw3 \r\n",
       {},
       {{"10.0.0.1", "admin", kMask, "", "", ""}, {"10.0.0.2", "admin", kMask, "10.1.0.2", "root", kMask}},
       ""},
      {"10.0.0.1 admin pw1 extra\n", {}, {},
       "Line 1 must contain BMC IP, BMC username, BMC password, OS IP, OS username, OS password."},
      {"\n10.0.0.1 a b c d e\n", {"bogus"}, {{"10.0.0.1", "a", kMask, "c", "d", kMask}}, ""},
      {"10.1.0.2 root pw\n", os, {{"", "", "", "10.1.0.2", "root", kMask}}, ""},
      {"10.1.0.2 root pw\n\n10.0.0.1 admin pw1 10.1.0.2 root pw3\n", os, {}, "Line 3 must contain OS IP, OS username, OS password."},
      {"10.0.0.1 admin pw\n", {"osIp", "osUsername", "osPassword", "username", "password"}, {},
       "Line 1 must contain OS IP, OS username, OS password, BMC username, BMC password."},
      {"", {}, {{}}, ""},
      {"  \n\t\n", {"bmcIp"}, {{}}, ""},
  };
  for (const auto& c : cases) {
    const std::string p = Write("list.txt", c.content);
    auto r = app_.LoadSystemList({p, c.fields});
    EXPECT_EQ(r.error, c.error) << c.content;
    EXPECT_EQ(r.ok, c.error.empty());
    if (!r.ok) continue;
    EXPECT_EQ(r.path, p);
    EXPECT_EQ(r.rows, c.rows) << c.content;
  }

  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  auto relative = app_.LoadSystemList({" ./sub/../list.txt ", {}});
  fs::current_path(cwd);
  EXPECT_EQ(relative.path, Path("list.txt"));
  auto missing = app_.LoadSystemList({Path("none.txt"), {}});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find(Path("none.txt")), std::string::npos);
}

TEST_F(ListFilesTest, SystemListSavingChecksEveryValue) {
  const std::vector<std::string> all = {"bmcIp", "username", "password", "osIp", "osUsername", "osPassword"};
  struct Case {
    std::string path;
    std::vector<SystemListRow> rows;
    std::vector<std::string> fields;
    std::string error;
    std::string written;  // when saved
  };
  const std::string p = Path("s.txt");
  const Case cases[] = {
      {"  ", {{"10.0.0.1", "a", "b"}}, {}, "System list path is required.", ""},
      {p, {}, {}, "Add at least one system.", ""},
      {p, {{"10.0.0.256", "a", "b"}}, {}, "Row 1 has an invalid BMC IP.", ""},
      {p, {{"host1", "a", "b"}}, {}, "Row 1 has an invalid BMC IP.", ""},
      {p, {{"010.0.0.1", "a", "b"}}, {}, "Row 1 has an invalid BMC IP.", ""},
      {p, {{"fe80::1%eth0", "a", "b"}}, {}, "Row 1 has an invalid BMC IP.", ""},
      {p, {{"", "a", "b"}}, {}, "Row 1 has an invalid BMC IP.", ""},
      {p, {{"10.0.0.1", "a", "b"}, {"10.0.0.2", " ", "b"}}, {}, "Row 2 requires BMC username.", ""},
      {p, {{"10.0.0.1", "a", "p w"}}, {}, "Row 1 BMC password must not contain whitespace.", ""},
      {p, {{"10.0.0.1", "a", "p\vw"}}, {}, "Row 1 BMC password must not contain whitespace.", ""},
      {p, {{"10.0.0.1", "a", "b", "10.0.0.9", "", "c"}}, all, "Row 1 requires OS username.", ""},
      {p, {{"10.0.0.1", "a", "b", "", "u", "c"}}, all, "Row 1 has an invalid OS IP.", ""},
      {p, {{" fe80::1 ", " admin ", " p&w<\"x\" "}}, {}, "", "fe80::1 admin p&w<\"x\"\n"},
      {p, {{"10.0.0.1", "a", "b", "10.0.0.9", "u", "c"}, {"10.0.0.2", "d", "e", "::1", "v", "f"}}, all, "",
       "10.0.0.1 a b 10.0.0.9 u c\n10.0.0.2 d e ::1 v f\n"},
      {p, {{"", "x", "y", "10.0.0.9", "u", "c"}}, {"osIp", "osUsername", "osPassword"}, "", "10.0.0.9 u c\n"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    fs::remove(p, ec);
    auto r = app_.SaveSystemList({c.path, c.rows, true, c.fields});
    EXPECT_EQ(r.error, c.error) << c.written;
    EXPECT_EQ(r.ok, c.error.empty());
    if (!r.ok) {
      EXPECT_FALSE(fs::exists(p));
      continue;
    }
    EXPECT_EQ(r.path, p);
    EXPECT_EQ(ReadFile(p), c.written);
    EXPECT_EQ(FileMode(p), 0600u);
    // What saves also loads, value for value.
    auto back = app_.LoadSystemList({p, c.fields});
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.rows.size(), c.rows.size());
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"s.txt"});  // no temporary file left
}

TEST_F(ListFilesTest, SystemListOverwriteProtocol) {
  const std::string p = Write("s.txt", "keep me\n");
  auto first = app_.SaveSystemList({"  " + p, {{"10.0.0.1", "a", "b"}}, false, {}});
  EXPECT_FALSE(first.ok);
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(first.path, p);
  EXPECT_EQ(first.error, "File already exists.");
  EXPECT_EQ(ReadFile(p), "keep me\n");
  EXPECT_EQ(json(first).dump(), R"({"error":"File already exists.","exists":true,"ok":false,"path":")" + p + "\"}");

  auto second = app_.SaveSystemList({p, {{"10.0.0.1", "a", "b"}}, true, {}});
  EXPECT_TRUE(second.ok);
  EXPECT_FALSE(second.exists);
  EXPECT_EQ(ReadFile(p), "10.0.0.1 a b\n");
  EXPECT_EQ(json(second).dump(), R"({"ok":true,"path":")" + p + "\"}");
  EXPECT_EQ(Entries(), std::vector<std::string>{"s.txt"});

  auto noDir = app_.SaveSystemList({Path("no/dir/s.txt"), {{"10.0.0.1", "a", "b"}}, false, {}});
  EXPECT_FALSE(noDir.ok);
  EXPECT_FALSE(noDir.exists);
  EXPECT_FALSE(noDir.error.empty());
}

TEST_F(ListFilesTest, SystemListPasswordsNeverLeaveInClear) {
  const std::vector<std::string> all = {"bmcIp", "username", "password", "osIp", "osUsername", "osPassword"};
  const std::string p = Path("s.txt");
  ASSERT_TRUE(app_.SaveSystemList({p, {{"10.0.0.1", "a", "pw1", "10.1.0.1", "r", "os1"},
                                       {"10.0.0.2", "b", "pw2", "10.1.0.2", "r", "os2"}}, false, all}).ok);

  auto loaded = app_.LoadSystemList({p, all});
  ASSERT_TRUE(loaded.ok);
  std::string shown = json(loaded).dump();
  for (const char* secret : {"pw1", "pw2", "os1", "os2"}) EXPECT_EQ(shown.find(secret), std::string::npos);

  // Saved back as loaded, with rows reordered: the stored passwords stay.
  std::vector<SystemListRow> rows = {loaded.rows[1], loaded.rows[0]};
  ASSERT_TRUE(app_.SaveSystemList({p, rows, true, all}).ok);
  EXPECT_EQ(ReadFile(p), "10.0.0.2 b pw2 10.1.0.2 r os2\n10.0.0.1 a pw1 10.1.0.1 r os1\n");

  // A placeholder whose address changed cannot be matched: it must be typed.
  rows[0].bmcIp = "10.0.0.3";
  auto moved = app_.SaveSystemList({p, rows, true, all});
  EXPECT_EQ(moved.error, "Row 1 BMC password must be entered again.");
  rows[0].bmcIp = "10.0.0.2";
  rows[0].password = "typed";
  ASSERT_TRUE(app_.SaveSystemList({p, rows, true, all}).ok);
  EXPECT_EQ(ReadFile(p), "10.0.0.2 b typed 10.1.0.2 r os2\n10.0.0.1 a pw1 10.1.0.1 r os1\n");

  // A new file has nothing to restore from.
  auto elsewhere = app_.SaveSystemList({Path("new.txt"), {loaded.rows[0]}, false, all});
  EXPECT_EQ(elsewhere.error, "Row 1 BMC password must be entered again.");
  EXPECT_FALSE(fs::exists(Path("new.txt")));
}

// ---------------------------------------------------------------- firmware configs

TEST_F(ListFilesTest, FirmwareConfigReading) {
  struct Case {
    std::string content;
    std::vector<FirmwareConfigTask> rows;
    std::string error;  // prefix of the message
  };
  const Case cases[] = {
      {R"({"TASK": []})", {}, "TASK must be a non-empty array"},
      {R"({"Other": 1})", {}, "TASK must be a non-empty array"},
      {R"({"TASK": null})", {}, "TASK must be a non-empty array"},
      {"null", {}, "TASK must be a non-empty array"},
      {R"({"task": [{"firmwaretype": " BIOS ", "PCBREVISION": "A1", "extra": true}]})", {{"BIOS", "", "", "A1"}}, ""},
      {R"({"TASK": [{"FirmwareType": "BMC", "FirmwareIndex": 1}]})", {}, "invalid JSON: "},
      {R"({"TASK": {"FirmwareType": "BMC"}})", {}, "invalid JSON: "},
      {R"({"TASK": [{"FirmwareType": "BMC"}, )", {}, "invalid JSON: "},
      {"[]", {}, "invalid JSON: "},
      // A number beyond the range of a double is malformed too, not an exception.
      {R"({"TASK": [{"FirmwareType": "BMC", "FirmwareIndex": 1e999}]})", {}, "invalid JSON: "},
      {R"({"TASK": [{"FirmwareType": "BMC"}], "Spare": -1e999})", {}, "invalid JSON: "},
      {R"({"TASK": [{"FirmwareType": "BMC"}, {"FirmwareIndex": "2"}]})", {}, "Row 2 requires FirmwareType."},
      {R"({"TASK": [{"FirmwareType": "A\u0026B", "ProductPartNumber": "P<1>"}]})", {{"A&B", "", "P<1>", ""}}, ""},
  };
  for (const auto& c : cases) {
    const std::string p = Write("fw.json", c.content);
    auto r = app_.LoadFirmwareConfig(" " + p);
    EXPECT_EQ(r.ok, c.error.empty()) << c.content;
    EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.content << " -> " << r.error;
    if (r.ok) {
      EXPECT_EQ(r.rows, c.rows) << c.content;
      EXPECT_EQ(r.path, p);
    }
  }
}

TEST_F(ListFilesTest, FirmwareConfigWriting) {
  const std::string p = Path("fw.json");
  struct Case {
    std::string path;
    std::vector<FirmwareConfigTask> rows;
    std::string error;
  };
  const Case refused[] = {
      {" ", {{"BIOS"}}, "Firmware config path is required."},
      {p, {}, "Add at least one firmware task."},
      {p, {{"BIOS"}, {"  ", "1"}}, "Row 2 requires FirmwareType."},
  };
  for (const auto& c : refused) EXPECT_EQ(app_.SaveFirmwareConfig({c.path, c.rows, true}).error, c.error);
  EXPECT_FALSE(fs::exists(p));

  auto saved = app_.SaveFirmwareConfig({p, {{" BIOS "}, {"A&B", "2", "<P>", "r1"}}, false});
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(ReadFile(p),
            "{\n"
            "  \"TASK\": [\n"
            "    {\n"
            "      \"FirmwareType\": \"BIOS\",\n"
            "      \"FirmwareIndex\": \"\",\n"
            "      \"ProductPartNumber\": \"\",\n"
            "      \"PcbRevision\": \"\"\n"
            "    },\n"
            "    {\n"
            "      \"FirmwareType\": \"A\\u0026B\",\n"
            "      \"FirmwareIndex\": \"2\",\n"
            "      \"ProductPartNumber\": \"\\u003cP\\u003e\",\n"
            "      \"PcbRevision\": \"r1\"\n"
            "    }\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(FileMode(p), 0644u);
  auto back = app_.LoadFirmwareConfig(p);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.rows[1].firmwareType, "A&B");

  auto again = app_.SaveFirmwareConfig({p, {{"BMC"}}, false});
  EXPECT_TRUE(again.exists);
  EXPECT_EQ(again.path, p);
  EXPECT_EQ(again.error, "File already exists.");
  EXPECT_EQ(app_.LoadFirmwareConfig(p).rows.size(), 2u);
  EXPECT_TRUE(app_.SaveFirmwareConfig({p, {{"BMC"}}, true}).ok);
  EXPECT_EQ(app_.LoadFirmwareConfig(p).rows.size(), 1u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"fw.json"});
}

// ---------------------------------------------------------------- rack configs

TEST_F(ListFilesTest, RackConfigReading) {
  auto load = [&](const std::string& content) { return app_.LoadRackConfig(Write("rack.json", content)); };
  auto empty = load(R"({"RACK": []})");
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.racks, std::vector<RackConfigRack>{RackConfigRack{}});
  EXPECT_EQ(json(empty.racks[0]).dump(), R"({"chassis":[],"computeTray":[],"rackName":""})");
  EXPECT_EQ(load(R"({"Racks": []})").error, "RACK must be an array");
  EXPECT_EQ(load(R"({"RACK": null})").error, "RACK must be an array");
  EXPECT_EQ(load(R"({"RACK": [{"RackName": 5}]})").error.rfind("invalid JSON: ", 0), 0u);
  EXPECT_EQ(load(R"({"RACK": [{"ComputeTray": {"Node": {}}}]})").error.rfind("invalid JSON: ", 0), 0u);
  EXPECT_EQ(load(R"({"RACK": [{"RackName": "R", "Size": 1e999}]})").error.rfind("invalid JSON: ", 0), 0u);
  // A malformed file never shows its passwords in the message.
  auto broken = load("{\"RACK\": [{\"Chassis\": {\"Node\": [{\"Password\": \"hunter2\n\"}]}}]}");
  EXPECT_EQ(broken.error.rfind("invalid JSON: ", 0), 0u);
  EXPECT_EQ(broken.error.find("hunter2"), std::string::npos) << broken.error;

  auto full = load(R"({"rack": [{"rackname": " R1 ", "Chassis": {"node": [{"ip": " 10.0.0.1 ", "USERNAME": "u", "password": "pw"}]}}]})");
  ASSERT_TRUE(full.ok) << full.error;
  ASSERT_EQ(full.racks.size(), 1u);
  EXPECT_EQ(full.racks[0].rackName, "R1");
  EXPECT_TRUE(full.racks[0].computeTray.empty());
  EXPECT_EQ(full.racks[0].chassis, (std::vector<RackConfigNode>{{"10.0.0.1", "u", kMask}}));
}

TEST_F(ListFilesTest, RackConfigWritingChecksEveryRackAndNode) {
  const std::string p = Path("rack.json");
  const RackConfigNode ok{"10.0.0.1", "admin", "pw"};
  struct Case {
    std::vector<RackConfigRack> racks;
    std::string error;
  };
  const Case cases[] = {
      {{}, "Add at least one rack."},
      {{{" ", {ok}, {}}}, "Rack 1 requires RackName."},
      {{{" R1 ", {ok}, {}}, {"R1 ", {}, {ok}}}, "Rack name R1 is duplicated."},
      {{{"R1", {ok}, {}}, {"r1", {}, {}}}, "Rack 2 needs a compute tray or chassis node."},
      {{{"R1", {}, {{"10.1.1", "a", "b"}}}}, "Rack 1 chassis node 1 has an invalid IP."},
      {{{"R1", {ok, {"010.1.1.1", "a", "b"}}, {}}}, "Rack 1 compute tray node 2 has an invalid IP."},
      {{{"R1", {{"::1", " ", "b"}}, {}}}, "Rack 1 compute tray node 1 requires Username."},
      {{{"R1", {{"::1", "a b", "b"}}, {}}}, "Rack 1 compute tray node 1 Username must not contain whitespace."},
      {{{"R1", {{"::1", "a", ""}}, {}}}, "Rack 1 compute tray node 1 requires Password."},
      {{{"R1", {}, {ok, {"::1", "a", "b\tc"}}}}, "Rack 1 chassis node 2 Password must not contain whitespace."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app_.SaveRackConfig({p, c.racks, true}).error, c.error);
  }
  EXPECT_EQ(app_.SaveRackConfig({"", {{"R1", {ok}, {}}}, true}).error, "Rack config path is required.");
  EXPECT_FALSE(fs::exists(p));

  auto saved = app_.SaveRackConfig({p, {{" R1 ", {}, {{" 10.0.0.1 ", "admin", "pw"}}}, {"r1", {ok}, {}}}, false});
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(ReadFile(p),
            "{\n  \"RACK\": [\n    {\n      \"RackName\": \"R1\",\n      \"ComputeTray\": {\n        \"Node\": []\n"
            "      },\n      \"Chassis\": {\n        \"Node\": [\n          {\n            \"IP\": \"10.0.0.1\",\n"
            "            \"Username\": \"admin\",\n            \"Password\": \"pw\"\n          }\n        ]\n      }\n"
            "    },\n    {\n      \"RackName\": \"r1\",\n      \"ComputeTray\": {\n        \"Node\": [\n          {\n"
            "            \"IP\": \"10.0.0.1\",\n            \"Username\": \"admin\",\n            \"Password\": \"pw\"\n"
            "          }\n        ]\n      },\n      \"Chassis\": {\n        \"Node\": []\n      }\n    }\n  ]\n}\n");
  EXPECT_EQ(FileMode(p), 0600u);  // BMC passwords in clear

  auto again = app_.SaveRackConfig({p, {{"X", {ok}, {}}}, false});
  EXPECT_TRUE(again.exists);
  EXPECT_EQ(again.path, p);
  EXPECT_NE(ReadFile(p).find("\"R1\""), std::string::npos);

  // Loaded racks come back with placeholders and save unchanged.
  auto loaded = app_.LoadRackConfig(p);
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(json(loaded).dump().find("\"pw\""), std::string::npos);
  const std::string before = ReadFile(p);
  ASSERT_TRUE(app_.SaveRackConfig({p, loaded.racks, true}).ok);
  EXPECT_EQ(ReadFile(p), before);
  loaded.racks[0].chassis[0].username = "other";
  EXPECT_EQ(app_.SaveRackConfig({p, loaded.racks, true}).error,
            "Rack 1 chassis node 1 Password must be entered again.");
  EXPECT_EQ(Entries(), std::vector<std::string>{"rack.json"});

  // A save with placeholders reads the old file for its passwords: one that does
  // not parse gives no password back, and the save says so instead of throwing.
  Write("rack.json", R"({"RACK": [{"RackName": "R1", "Size": 1e999}]})");
  loaded.racks[0].chassis[0].username = "admin";
  EXPECT_EQ(app_.SaveRackConfig({p, loaded.racks, true}).error,
            "Rack 1 chassis node 1 Password must be entered again.");
}

TEST(ListFileOperations, RegisteredAndLenientRequests) {
  App app;
  const auto& ops = host::Operations();
  for (const char* name : {"LoadSystemList", "SaveSystemList", "LoadFirmwareConfig", "SaveFirmwareConfig",
                           "LoadRackConfig", "SaveRackConfig"}) {
    EXPECT_TRUE(ops.Has(name)) << name;
  }
  auto call = ops.Call(app, "SaveRackConfig", json::array({{{"path", "/tmp/x.json"}, {"racks", {{{"rackName", "R"}}}}}}));
  EXPECT_EQ(call.body["result"]["error"], "Rack 1 needs a compute tray or chassis node.");
  call = ops.Call(app, "SaveSystemList", json::array({json::object()}));
  EXPECT_EQ(call.body["result"]["error"], "System list path is required.");
}

}  // namespace
}  // namespace orvik::guiapp

namespace orvik::guiapp {
namespace {

TEST(DemoWorkspace, SampleFilesLoad) {
  App app;
  const std::string demo = std::string(ORVIK_SOURCE_DIR) + "/demo/";
  auto list = app.LoadSystemList({demo + "system_list.txt", {}});
  ASSERT_TRUE(list.ok) << list.error;
  EXPECT_EQ(list.rows.size(), 3u);
  auto fw = app.LoadFirmwareConfig(demo + "fwCfg.json");
  ASSERT_TRUE(fw.ok) << fw.error;
  EXPECT_EQ(fw.rows.size(), 2u);
  auto racks = app.LoadRackConfig(demo + "rackCfg.json");
  ASSERT_TRUE(racks.ok) << racks.error;
  EXPECT_EQ(racks.racks[0].computeTray.size(), 2u);
}

}  // namespace
}  // namespace orvik::guiapp
