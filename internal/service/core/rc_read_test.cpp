#include "internal/service/core/rc_read.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace orvik::core {
namespace {

class RcReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("rc_read_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& sourceId, const std::string& options) {
    auto path = (dir_ / name).string();
    std::ofstream(path) << "<OrvikServiceConfig><CommandCfg><UpdateCommon><RepositorySourceId>" << sourceId
                        << "</RepositorySourceId></UpdateCommon></CommandCfg><RepositoryCfg><Source>" << options
                        << "</Source></RepositoryCfg></OrvikServiceConfig>";
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(RcReadTest, RepoModeBySourceId) {
  struct Case {
    std::string sourceId;
    std::string mode;  // empty: an error is expected
    std::string error;
  };
  const Case cases[] = {
      {"0", "Online", ""}, {"", "Offline", ""}, {" \n ", "Offline", ""},  {" 1 ", "OnPrem", ""},
      {"2", "Offline", ""}, {"3", "", "unknown RepositorySourceId: 3"},
      {"-1", "", "unknown RepositorySourceId: -1"},
  };
  for (const auto& c : cases) {
    auto path = write("mode.xml", c.sourceId, "");
    auto mode = GetRepoMode("  " + path + "  ");
    if (c.mode.empty()) {
      ASSERT_FALSE(mode.ok()) << c.sourceId;
      EXPECT_EQ(mode.error().message, c.error);
    } else {
      ASSERT_TRUE(mode.ok()) << c.sourceId << ": " << mode.error().message;
      EXPECT_EQ(*mode, c.mode);
    }
    EXPECT_EQ(IsRepoSourceProxy(path), c.mode == "OnPrem") << c.sourceId;
  }
  EXPECT_EQ(GetRepoMode("   ").error().message, "RC path is required");
  auto missing = GetRepoMode((dir_ / "nope.xml").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message.rfind("Error reading xml file(", 0), 0u);
  EXPECT_FALSE(IsRepoSourceProxy((dir_ / "nope.xml").string()));
}

TEST_F(RcReadTest, GatewayUrlTakesFirstProxyOptionWithUrl) {
  struct Case {
    const char* name;
    std::string options;
    std::string url;
  };
  const Case cases[] = {
      {"first option of ID 1 has no URL",
       "<Option ID='1'/><Option ID='1'><URL> https://gw.test:8443/// </URL><URL>https://other</URL></Option>",
       "https://gw.test:8443"},
      {"other IDs are ignored", "<Option ID='0'><URL>https://git</URL></Option>", ""},
      {"lone slash stays", "<Option ID='1'><URL>/</URL></Option>", "/"},
      {"only slashes keep one", "<Option ID='1'><URL>///</URL></Option>", "/"},
      {"empty URL element counts as present", "<Option ID='1'><URL></URL></Option><Option ID='1'><URL>x</URL></Option>",
       ""},
  };
  for (const auto& c : cases) {
    auto path = write("gw.xml", "1", c.options);
    EXPECT_EQ(GetGatewayURL(path), c.url) << c.name;
  }
  auto bad = (dir_ / "bad.xml").string();
  std::ofstream(bad) << "not xml";
  EXPECT_EQ(GetGatewayURL(bad), "");
}

}  // namespace
}  // namespace orvik::core
