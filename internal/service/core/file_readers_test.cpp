#include "internal/service/core/file_readers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "internal/infra/base/json_util.h"

namespace orvik::core {
namespace {

namespace fs = std::filesystem;

class FileReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orvik-readers-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& content) {
    auto p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  fs::path dir_;
};

struct Settings {
  std::string xmlns;
  std::string source;
  std::vector<std::string> urls;
};

std::optional<std::string> decodeSettings(const XmlElement& root, Settings& s) {
  if (root.name != "OrvikServiceConfig") return "expected element type <OrvikServiceConfig> but have <" + root.name + ">";
  if (auto* ns = root.Attribute("xmlns")) s.xmlns = *ns;
  if (auto* cmd = root.Child("CommandCfg")) s.source = cmd->text;
  if (auto* repo = root.Child("RepositoryCfg")) {
    for (auto* u : repo->Children("URL")) s.urls.push_back(u->text);
  }
  return std::nullopt;
}

TEST_F(FileReaders, XmlIntoRecord) {
  auto path = write("rc.xml",
                    "<?xml version=\"1.0\"?>\n<OrvikServiceConfig xmlns=\"urn:orvik:rc\">\n"
                    "  <!-- comment -->\n  <CommandCfg> 1 <Nested>x</Nested></CommandCfg>\n"
                    "  <RepositoryCfg><URL>https://a/</URL><URL>b &amp; c</URL></RepositoryCfg>\n"
                    "</OrvikServiceConfig>\n");
  Settings s;
  auto err = ReadXmlStructFromFile(path, [&](const XmlElement& root) { return decodeSettings(root, s); });
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(s.xmlns, "urn:orvik:rc");
  EXPECT_EQ(s.source, " 1 ");  // own text only; the nested element's text is its own
  EXPECT_EQ(s.urls, (std::vector<std::string>{"https://a/", "b & c"}));
}

TEST_F(FileReaders, XmlErrors) {
  auto ignore = [](const XmlElement&) -> std::optional<std::string> { return std::nullopt; };
  std::string missing = (dir_ / "missing.xml").string();
  EXPECT_EQ(ReadXmlStructFromFile(missing, ignore),
            "Error reading xml file(" + missing + "): \nNo such file or directory");
  EXPECT_EQ(ReadXmlStructFromFile(dir_.string(), ignore),
            "Error reading xml file(" + dir_.string() + "): \nIs a directory");

  auto bad = write("bad.xml", "<a>\n<b></a>");
  auto msg = ReadXmlStructFromFile(bad, ignore);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->rfind("Error unmarshalling xml file(" + bad + "): \nXML syntax error on line 2: ", 0), 0u) << *msg;

  auto empty = write("empty.xml", "");
  msg = ReadXmlStructFromFile(empty, ignore);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->rfind("Error unmarshalling xml file(" + empty + "): \n", 0), 0u) << *msg;

  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<a>";
  for (int i = 0; i < 10000; ++i) deep += "</a>";
  auto deepPath = write("deep.xml", deep);
  EXPECT_EQ(ReadXmlStructFromFile(deepPath, ignore),
            "Error unmarshalling xml file(" + deepPath + "): \nelements are nested too deeply");

  auto other = write("other.xml", "<Other/>");
  Settings s;
  EXPECT_EQ(ReadXmlStructFromFile(other, [&](const XmlElement& root) { return decodeSettings(root, s); }),
            "Error unmarshalling xml file(" + other +
                "): \nexpected element type <OrvikServiceConfig> but have <Other>");
}

TEST_F(FileReaders, JsonMembersInAnyCase) {
  auto path = write("disks.json", R"({"TARGET": "10.0.0.5", "disks": [{"DiskName": "sda"}]})");
  std::string target;
  std::vector<std::string> names;
  auto err = ReadJsonStructFromFile(path, [&](const nlohmann::json& doc) -> std::optional<std::string> {
    if (auto* t = jsonutil::FindMemberFold(doc, "Target"); t && t->is_string()) target = t->get<std::string>();
    if (auto* d = jsonutil::FindMemberFold(doc, "Disks"); d && d->is_array()) {
      for (const auto& disk : *d) {
        if (auto* n = jsonutil::FindMemberFold(disk, "diskname")) names.push_back(n->get<std::string>());
      }
    }
    return std::nullopt;
  });
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(target, "10.0.0.5");
  EXPECT_EQ(names, std::vector<std::string>{"sda"});
}

TEST_F(FileReaders, JsonErrors) {
  auto ignore = [](const nlohmann::json&) -> std::optional<std::string> { return std::nullopt; };
  std::string missing = (dir_ / "missing.json").string();
  EXPECT_EQ(ReadJsonStructFromFile(missing, ignore),
            "Error reading json file(" + missing + "): \nNo such file or directory");
  auto bad = write("bad.json", "{\"a\": ");
  auto msg = ReadJsonStructFromFile(bad, ignore);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->rfind("Error unmarshalling json file(" + bad + "): \n", 0), 0u);
  EXPECT_GT(msg->size(), ("Error unmarshalling json file(" + bad + "): \n").size());
  auto ok = write("ok.json", "[]");
  EXPECT_EQ(ReadJsonStructFromFile(ok, [](const nlohmann::json&) { return std::optional<std::string>("not an object"); }),
            "Error unmarshalling json file(" + ok + "): \nnot an object");
}

}  // namespace
}  // namespace orvik::core
