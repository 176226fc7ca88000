#include "internal/service/bundlesync/bundle_sync.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

namespace orvik::bundlesync {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Argv = std::vector<std::string>;

TEST(CombineBundleSyncCmd, Vectors) {
  model::BundleSyncCommand base;
  base.Action = "pull";
  base.MirrorFile = "mirror.zip";
  base.PPMFile = ".txt";
  base.IPFile = ".txt";

  auto with = [&](auto&& edit) {
    model::BundleSyncCommand c = base;
    edit(c);
    return c;
  };
  struct Case {
    const char* name;
    model::BundleSyncCommand cmd;
    Argv want;
  } cases[] = {
      {"no file markers give no list options", base,
       {"-c", "BundleSync", "--no_banner", "--action", "pull", "--mirror_file", "mirror.zip"}},
      {"empty action and mirror are still passed", with([](auto& c) {
         c.Action = "";
         c.MirrorFile = "";
       }),
       {"-c", "BundleSync", "--no_banner", "--action", "", "--mirror_file", ""}},
      {"everything for a push", with([](auto& c) {
         c.Action = "push";
         c.PPMFile = "ppms.txt";
         c.PPM = "X13DEM";
         c.IPFile = "ips.txt";
         c.BMC_IP = "10.0.0.5";
         c.BMC_Username = "admin";
         c.BMC_Password = "pw";
         c.OverwriteFile = true;
         c.RcFile = "rc.xml";
         c.BundleID = "B1";  // pull only
         c.Tail = "3";
       }),
       {"-c", "BundleSync", "--no_banner", "--action", "push", "--mirror_file", "mirror.zip", "--ppm_list",
        "ppms.txt", "--ppm", "X13DEM", "--ip_list", "ips.txt", "-i", "10.0.0.5", "-u", "admin", "-p", "pw",
        "--overwrite", "--rc_path", "rc.xml"}},
      {"pull with tail and range passes only the tail", with([](auto& c) {
         c.BundleID = "B7";
         c.Tail = "2";
         c.RangeStart = "2026-01-01";
         c.RangeEnd = "2026-02-01";
       }),
       {"-c", "BundleSync", "--no_banner", "--action", "pull", "--mirror_file", "mirror.zip", "--bundle_id", "B7",
        "--tail", "2"}},
      {"pull with a full range", with([](auto& c) {
         c.RangeStart = "2026-01-01";
         c.RangeEnd = "2026-02-01";
       }),
       {"-c", "BundleSync", "--no_banner", "--action", "pull", "--mirror_file", "mirror.zip", "--range",
        "2026-01-01,2026-02-01"}},
      {"a range with only a start is dropped", with([](auto& c) { c.RangeStart = "2026-01-01"; }),
       {"-c", "BundleSync", "--no_banner", "--action", "pull", "--mirror_file", "mirror.zip"}},
      {"pull_all passes no bundle, tail or range", with([](auto& c) {
         c.Action = "pull_all";
         c.BundleID = "B7";
         c.Tail = "2";
       }),
       {"-c", "BundleSync", "--no_banner", "--action", "pull_all", "--mirror_file", "mirror.zip"}},
      {"option-like paths stay values", with([](auto& c) {
         c.MirrorFile = "--overwrite";
         c.PPMFile = "-p";
       }),
       {"-c", "BundleSync", "--no_banner", "--action", "pull", "--mirror_file", "./--overwrite", "--ppm_list",
        "./-p"}},
  };
  for (auto c : cases) {
    CombineBundleSyncCmd(c.cmd);
    EXPECT_EQ(c.cmd.Cmd, c.want) << c.name;
  }
}

TEST(ValidateBundleSyncCommand, RefusesUnknownActionsAndOptionLikeValues) {
  model::BundleSyncCommand c;
  EXPECT_EQ(ValidateBundleSyncCommand(c)->message, "Please select an action.");
  c.Action = "delete";
  EXPECT_TRUE(ValidateBundleSyncCommand(c));
  c.Action = "pull";
  EXPECT_FALSE(ValidateBundleSyncCommand(c));
  c.Tail = "--overwrite";
  EXPECT_EQ(ValidateBundleSyncCommand(c)->message, "Tail must not start with \"-\".");
  c.Tail = "";
  c.PPM = "-x";
  EXPECT_EQ(ValidateBundleSyncCommand(c)->message, "PPM must not start with \"-\".");
}

TEST(ValidateBundleSyncCommand, RefusesADateRangeThatEndsBeforeItStarts) {
  struct Case {
    const char* start;
    const char* end;
    bool refused;
  };
  for (const Case& c : {Case{"2026-09-02", "2026-09-01", true}, Case{"2026-12-31", "2027-01-01", false},
                        Case{"2026-09-01", "2026-09-01", false}, Case{" 2026-10-01", "2026-09-01 ", true},
                        Case{"2026-09-02", "", false}, Case{"02.09.2026", "01.09.2026", false}}) {
    SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
    model::BundleSyncCommand cmd;
    cmd.Action = "pull";
    cmd.RangeStart = c.start;
    cmd.RangeEnd = c.end;
    auto bad = ValidateBundleSyncCommand(cmd);
    EXPECT_EQ(bad.has_value(), c.refused);
    if (bad) {
      EXPECT_EQ(bad->message, "Range start must not be after range end.");
    }
  }
}

class BundleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("bundlesync-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // A zip archive with the given entry names (a name ending in "/" is a folder).
  std::string makeZip(const std::string& name, const std::vector<std::string>& entries) {
    const std::string p = path(name);
    int err = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& e : entries) {
      if (!e.empty() && e.back() == '/') {
        zip_dir_add(z, e.c_str(), ZIP_FL_ENC_UTF_8);
      } else {
        static const char kBody[] = "{}";
        zip_source_t* src = zip_source_buffer(z, kBody, sizeof kBody - 1, 0);
        zip_file_add(z, e.c_str(), src, ZIP_FL_ENC_UTF_8);
      }
    }
    EXPECT_EQ(zip_close(z), 0);
    return p;
  }

  std::string writeRc(const std::string& optionBody, const std::string& id = "0") {
    const std::string p = path("orviksvcrc.xml");
    std::ofstream(p) << "<?xml version=\"1.0\"?>\n<OrvikServiceConfig><RepositoryCfg><Source>"
                     << "<Option ID=\"1\" name=\"Proxy\"><URL>https://proxy.test</URL></Option>"
                     << "<Option ID=\"" << id << "\" name=\"Gitea\">" << optionBody << "</Option>"
                     << "<Option ID=\"0\" name=\"Second\"><URL>https://second.test</URL></Option>"
                     << "</Source></RepositoryCfg></OrvikServiceConfig>\n";
    return p;
  }

  fs::path dir_;
};

TEST_F(BundleFiles, ListingGroupsBundlesByPpmAndChecksThreePartEntries) {
  auto ok = extractBundleInfo(makeZip("m.zip", {
                                                   "README.txt",
                                                   "PPM-A/",
                                                   "PPM-A/B1/",
                                                   "PPM-A/B1/metadata.json",
                                                   "PPM-A/B1/bundle.zip",
                                                   "PPM-A/B2/sub/readme.txt",
                                                   "PPM-B/B1/metadata.json",
                                               }));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value.text,
            "Product Part Model Number (PPM): PPM-A\n"
            "      1. Bundle ID: B1\n"
            "      2. Bundle ID: B2\n"
            "Product Part Model Number (PPM): PPM-B\n"
            "      1. Bundle ID: B1\n");
  EXPECT_EQ(ok.value.ppms, (std::vector<std::string>{"PPM-A", "PPM-B"}));

  const std::string bad = makeZip("bad.zip", {"PPM-A/B1/metadata.json", "PPM-A/B1/readme.txt"});
  auto invalid = extractBundleInfo(bad);
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.failure->NameOfTargetTab, "Open Mirror File");
  EXPECT_EQ(invalid.failure->Detail[0].ErrorMessage,
            "Invalid mirror file " + bad + " because the metadata or bundle file is missing.");

  std::ofstream(path("not-a-zip.zip")) << "plain text";
  for (const auto& p : {path("not-a-zip.zip"), path("absent.zip"), dir_.string()}) {
    auto r = extractBundleInfo(p);
    ASSERT_FALSE(r.ok()) << p;
    EXPECT_EQ(r.failure->Detail[0].ErrorMessage, "Cannot open the mirror file " + p + ".");
    EXPECT_EQ(r.failure->Detail[0].Description, "Error at GUI level");
  }
}

TEST_F(BundleFiles, GiteaOptionChecks) {
  struct Case {
    std::string body, id, want;
  } cases[] = {
      {"<Username>repo_script</Username>", "0", ""},
      {"<Service>svc</Service>", "0", "must end"},
      {"<Username>_script</Username>", "0", "must end"},
      {"<Username>my repo_script</Username>", "0", "must end"},
      {"<Username>repo_script2</Username>", "0", "must end"},
      {"<Username>repo_script</Username>", "3", "missing"},
  };
  for (const auto& c : cases) {
    model::RepoRCStruct rc;
    rc.RepoSourceOption.push_back({});
    rc.RepoSourceOption[0].ID = std::stoi(c.id);
    const std::string rcPath = writeRc(c.body, c.id);
    auto parsed = model::ReadRepoRcFromFile(rcPath);
    ASSERT_TRUE(parsed.ok());
    if (c.id != "0") parsed->RepoSourceOption.pop_back();  // leave no ID 0 at all
    auto r = validateGiteaConfig(rcPath, *parsed);
    if (c.want.empty()) {
      EXPECT_FALSE(r) << c.body;
      continue;
    }
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->NameOfTargetTab, "Action Selection");
    const std::string msg = r->Detail[0].ErrorMessage;
    if (c.want == "must end") {
      EXPECT_EQ(msg, "Gitea Username in " + rcPath + " must end with \"_script\".");
    } else {
      EXPECT_EQ(msg, rcPath +
                         " is missing Gitea configuration (ID=0 option). Please add Gitea option to "
                         "RepositoryCfg section.");
    }
  }
}

TEST_F(BundleFiles, PreviewReadsRcAndArchive) {
  model::BundleSyncCommand cmd;
  cmd.RcFile = writeRc("<Username>team_script</Username><Service>fw</Service>");
  cmd.Action = "pull";
  cmd.MirrorFile = path("pulled.zip");
  cmd.PPM = "  X13  ";
  auto pull = BuildBundleSyncPreview(cmd, milliseconds(0));
  ASSERT_TRUE(pull.ok());
  EXPECT_EQ(pull.value.RepoName, "team");
  EXPECT_EQ(pull.value.ServiceName, "fw");
  EXPECT_EQ(pull.value.PPM, "X13");
  // The first ID 0 option has no URL; the next one with a URL counts.
  EXPECT_EQ(pull.value.ServerURL, "https://second.test");
  EXPECT_FALSE(pull.value.MirrorFileExists);

  cmd.Action = "push";
  cmd.MirrorFile = makeZip("up.zip", {"P1/B9/bundle.zip", "P2/B9/metadata.json"});
  auto push = BuildBundleSyncPreview(cmd, milliseconds(0));
  ASSERT_TRUE(push.ok());
  EXPECT_EQ(push.value.PPM, "P1, P2");
  EXPECT_NE(push.value.UploadList.find("1. Bundle ID: B9"), std::string::npos);
  EXPECT_TRUE(push.value.ServerURL.empty());

  cmd.RcFile = path("none.xml");
  auto unreadable = BuildBundleSyncPreview(cmd, milliseconds(0));
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.failure->Detail[0].Description, "Read file failed");
  EXPECT_EQ(unreadable.failure->NameOfTargetTab, "Action Selection");
}

TEST_F(BundleFiles, ListingAfterPull) {
  model::BundleSyncCommand cmd;
  cmd.Action = "pull_all";
  cmd.MirrorFile = makeZip("sub-dir-is-fine.zip", {"P1/B1/metadata.json"});
  auto listed = PullFileListAfterSuccess(cmd);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.value, "Product Part Model Number (PPM): P1\n      1. Bundle ID: B1\n");

  cmd.MirrorFile = makeZip("empty.zip", {"README.txt"});
  EXPECT_EQ(PullFileListAfterSuccess(cmd).value, "Nothing.");

  cmd.MirrorFile = makeZip("bad.zip", {"P/B/x.txt"});
  EXPECT_FALSE(PullFileListAfterSuccess(cmd).ok());

  cmd.Action = "push";
  EXPECT_EQ(PullFileListAfterSuccess(cmd).value, "");
  cmd.Action = "pull";
  cmd.MirrorFile = path("never-written.zip");
  auto none = PullFileListAfterSuccess(cmd);
  EXPECT_TRUE(none.ok());
  EXPECT_EQ(none.value, "");
}

}  // namespace
}  // namespace orvik::bundlesync
