#include "internal/model/rc_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvik::model {
namespace {

TEST(RcModel, ReadsSourceOptionsAndNamespaceAttribute) {
  auto rc = ParseRcStruct(R"(<?xml version="1.0"?>
<!-- leading comment -->
<OrvikServiceConfig xmlns="http://example.test/rc">
  <CommandCfg><UpdateCommon><RepositorySourceId>
      1
  </RepositorySourceId></UpdateCommon></CommandCfg>
  <RepositoryCfg>
    <Source>
      <Option ID="0" name="Gitea">
        <URL>https://git.example.test</URL>
        <Username>bot</Username>
        <Password>secret</Password>
        <Service>gitea</Service>
      </Option>
      <Option ID="1" name="Proxy">
        <URL><!-- c -->https://gw.example.test/<b>nested text is not the parent's</b></URL>
        <URL>https://second.example.test</URL>
      </Option>
      <Option ID="2" name="Mirror"><FilePath>/srv/mirror.zip</FilePath></Option>
    </Source>
  </RepositoryCfg>
</OrvikServiceConfig>)");
  ASSERT_TRUE(rc.ok()) << rc.error().message;
  EXPECT_EQ(rc->RCType, "http://example.test/rc");
  EXPECT_EQ(rc->RepoSource, 1);
  ASSERT_EQ(rc->RepoSourceOption.size(), 3u);
  const auto& gitea = rc->RepoSourceOption[0];
  EXPECT_EQ(gitea.ID, 0);
  EXPECT_EQ(gitea.Name, "Gitea");
  EXPECT_EQ(gitea.URL, std::vector<std::string>{"https://git.example.test"});
  EXPECT_EQ(gitea.User, std::vector<std::string>{"bot"});
  EXPECT_EQ(gitea.Service, std::vector<std::string>{"gitea"});
  const auto& proxy = rc->RepoSourceOption[1];
  EXPECT_EQ(proxy.URL, (std::vector<std::string>{"https://gw.example.test/", "https://second.example.test"}));
  EXPECT_EQ(rc->RepoSourceOption[2].MirrorPath, std::vector<std::string>{"/srv/mirror.zip"});
}

TEST(RcModel, IntegerFieldsAndRootRules) {
  struct Case {
    const char* name;
    const char* xml;
    bool ok;
    int64_t source;
    const char* errorPart;
  };
  const Case cases[] = {
      {"empty source id reads as the mirror default",
       "<OrvikServiceConfig><CommandCfg><UpdateCommon><RepositorySourceId>  </RepositorySourceId>"
       "</UpdateCommon></CommandCfg></OrvikServiceConfig>",
       true, 2, ""},
      {"explicit zero stays zero",
       "<OrvikServiceConfig><CommandCfg><UpdateCommon><RepositorySourceId> 0 </RepositorySourceId>"
       "</UpdateCommon></CommandCfg></OrvikServiceConfig>",
       true, 0, ""},
      {"absent source id reads as the mirror default", "<OrvikServiceConfig/>", true, 2, ""},
      {"prefixed root is accepted", "<rc:OrvikServiceConfig xmlns:rc='urn:x'/>", true, 2, ""},
      {"source id elsewhere is ignored",
       "<OrvikServiceConfig><UpdateCommon><RepositorySourceId>1</RepositorySourceId></UpdateCommon>"
       "</OrvikServiceConfig>",
       true, 2, ""},
      {"non-numeric source id",
       "<OrvikServiceConfig><CommandCfg><UpdateCommon><RepositorySourceId>two</RepositorySourceId>"
       "</UpdateCommon></CommandCfg></OrvikServiceConfig>",
       false, 0, "invalid integer \"two\""},
      {"non-numeric option id",
       "<OrvikServiceConfig><RepositoryCfg><Source><Option ID='x'/></Source></RepositoryCfg></OrvikServiceConfig>",
       false, 0, "attribute ID"},
      {"wrong root", "<Other/>", false, 0, "expected element type <OrvikServiceConfig> but have <Other>"},
      {"malformed", "<OrvikServiceConfig><a></OrvikServiceConfig>", false, 0, "XML syntax error"},
      {"empty document", "", false, 0, "XML syntax error"},
  };
  for (const auto& c : cases) {
    auto rc = ParseRcStruct(c.xml);
    ASSERT_EQ(rc.ok(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(rc->RepoSource, c.source) << c.name;
    } else {
      EXPECT_NE(rc.error().message.find(c.errorPart), std::string::npos) << c.name << ": " << rc.error().message;
    }
  }
}

TEST(RcModel, FileErrorsNameThePath) {
  auto dir = std::filesystem::temp_directory_path() / ("rc_model_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto missing = (dir / "missing.xml").string();
  auto r = ReadRcStructFromFile(missing);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("Error reading xml file(" + missing + "): \n", 0), 0u) << r.error().message;

  auto dirRead = ReadRcStructFromFile(dir.string());
  ASSERT_FALSE(dirRead.ok());
  EXPECT_EQ(dirRead.error().message.rfind("Error reading xml file(", 0), 0u);

  auto bad = (dir / "bad.xml").string();
  std::ofstream(bad) << "<OrvikServiceConfig>";
  auto b = ReadRepoRcFromFile(bad);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().message.rfind("Error unmarshalling xml file(" + bad + "): \n", 0), 0u) << b.error().message;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvik::model
