#include "desktop/guiapp/configfiles/rc_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/masked_secret.h"
#include "desktop/guiapp/test_support.h"
#include "desktop/host/operation_table.h"
#include "internal/service/rceditor/rc_template.h"

namespace orvik::guiapp {
namespace {

namespace fs = std::filesystem;
using testsupport::FileMode;
using testsupport::ReadFile;

const char* const kUdp = "OrvikServiceConfig->GlobalCfg->UdpTimeout";
const char* const kGiteaPassword = "OrvikServiceConfig->CommandCfg->UpdateCommon->Source->Option[ID=0]->Password";
const char* const kProxyUrl = "OrvikServiceConfig->CommandCfg->UpdateCommon->Source->Option[ID=1]->URL";

class RcFacadeTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static const RcFieldPreview* Field(const RcLoadResponse& r, const std::string& path) {
    for (const auto& s : r.sections) {
      for (const auto& f : s.fields) {
        if (f.path == path) return &f;
      }
    }
    return nullptr;
  }
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  testsupport::TempDir tmp_{"orvik-rc"};
  const fs::path dir_ = tmp_.path();
  App app_;
};

TEST_F(RcFacadeTest, NewFileSavedReopenedEditedAndSavedAgain) {
  const std::string file = Path("orviksvcrc.xml");
  auto loaded = app_.LoadRc({"new", file});
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.mode, "new");
  EXPECT_EQ(loaded.sections.size(), 10u);
  EXPECT_FALSE(app_.IsRcEditorDirty());

  auto saved = app_.SaveRc({""});
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(saved.message, "Saved to " + file);
  rceditor::Editor fresh;
  fresh.LoadNew("", rceditor::kRcTemplate);
  const std::string pristine = fresh.FilteredSaveXML();
  EXPECT_EQ(ReadFile(file), pristine);
  EXPECT_EQ(FileMode(file), 0644u);
  EXPECT_EQ(app_.GetRcConfiguration().mode, "open");
  // The template leaves the repository source empty, which the tool reads as the mirror.
  auto mode = app_.GetRepoMode(file);
  ASSERT_TRUE(mode.ok()) << mode.error().message;
  EXPECT_EQ(*mode, "Offline");

  ASSERT_TRUE(app_.LoadRc({"open", file}).ok);
  auto bad = app_.SetRcField({kUdp, "abc"});
  EXPECT_TRUE(bad.ok);
  EXPECT_EQ(bad.warning, "error: should be integer type");
  EXPECT_TRUE(app_.IsRcEditorDirty());
  EXPECT_EQ(Field(app_.GetRcConfiguration(), kUdp)->value, "abc");  // kept although invalid

  auto refused = app_.SaveRc({""});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error,
            "Please fix the following before saving:\n\nGlobalCfg:\n  \u2022 UdpTimeout: error: should be integer type");
  EXPECT_EQ(ReadFile(file), pristine);
  EXPECT_TRUE(app_.IsRcEditorDirty());

  auto good = app_.SetRcField({kUdp, "30"});
  EXPECT_TRUE(good.ok);
  EXPECT_TRUE(good.warning.empty());
  ASSERT_TRUE(app_.SetRcField({kProxyUrl, "https://gw.example"}).ok);
  ASSERT_TRUE(app_.SaveRc({""}).ok);
  EXPECT_FALSE(app_.IsRcEditorDirty());

  std::string text = ReadFile(file);
  auto expected = pristine;
  expected.replace(expected.find("<UdpTimeout></UdpTimeout>"), 25, "<UdpTimeout>30</UdpTimeout>");
  auto repo = expected.find("<RepositoryCfg>");
  expected.replace(expected.find("<URL></URL>", expected.find("name=\"backend proxy server\"", repo)), 11,
                   "<URL>https://gw.example</URL>");
  EXPECT_EQ(text, expected);  // the template's comments and order, the new values
  auto reopened = app_.LoadRc({"open", file});
  EXPECT_EQ(Field(reopened, kUdp)->value, "30");
  EXPECT_EQ(Field(reopened, kProxyUrl)->value, "https://gw.example");
}

TEST_F(RcFacadeTest, SelectionAndLoadMessages) {
  std::ofstream(Path("a.xml")) << "<OrvikServiceConfig/>";
  struct Case {
    std::string mode, path, want;
  };
  const Case cases[] = {
      {"", "", "Please select New or Open."},
      {"edit", Path("a.xml"), "Please select New or Open."},
      {" OPEN ", "  ", "Please provide RC file path."},
      {"open", Path("missing.xml"), "RC file does not exist: " + Path("missing.xml")},
      {"open", " " + Path("a.xml"), "RC file does not exist:  " + Path("a.xml")},  // checked as given
      {"Open", Path("a.xml"), ""},
      {" new", "", ""},
      {"new", "/no/such/dir/x.xml", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(app_.ValidateRcFileSelection(c.mode, c.path), c.want) << c.mode << "|" << c.path;

  EXPECT_EQ(app_.GetRcConfiguration().error, "Please load RC file first.");
  EXPECT_EQ(app_.SetRcField({kUdp, "1"}).error, "Please load RC configuration first.");
  EXPECT_EQ(app_.SaveRc({""}).error, "Please load RC configuration first.");
  EXPECT_FALSE(app_.IsRcEditorDirty());

  EXPECT_EQ(app_.LoadRc({" new", ""}).error, "unsupported mode");
  EXPECT_EQ(app_.LoadRc({"open", ""}).error, "Please provide RC file path.");
  auto fresh = app_.LoadRc({"NEW", "  "});
  ASSERT_TRUE(fresh.ok);
  EXPECT_EQ(fresh.path, "./orviksvcrc.xml");
  ASSERT_TRUE(app_.SetRcField({kUdp, "7"}).ok);

  // A failed load keeps the editor loaded before, edits included.
  ASSERT_EQ(::mkfifo(Path("pipe.xml").c_str(), 0600), 0);
  auto pipe = app_.LoadRc({"open", Path("pipe.xml")});  // must not wait for a writer
  EXPECT_FALSE(pipe.ok);
  EXPECT_NE(pipe.error.find("not a regular file"), std::string::npos);
  fs::create_directory(Path("dir.xml"));
  EXPECT_FALSE(app_.LoadRc({"open", Path("dir.xml")}).ok);
  EXPECT_EQ(Field(app_.GetRcConfiguration(), kUdp)->value, "7");
  EXPECT_TRUE(app_.IsRcEditorDirty());

  EXPECT_EQ(app_.SetRcField({"OrvikServiceConfig->GlobalCfg-><!--", "x"}).error,
            "field not found: OrvikServiceConfig->GlobalCfg-><!--");
}

TEST_F(RcFacadeTest, SaveTargetsSuffixAndFailures) {
  ASSERT_TRUE(app_.LoadRc({"new", ""}).ok);
  auto conf = app_.SaveRc({" " + Path("conf") + " "});
  ASSERT_TRUE(conf.ok) << conf.error;
  EXPECT_EQ(conf.path, Path("conf.xml"));
  EXPECT_TRUE(fs::exists(Path("conf.xml")));

  auto upper = app_.SaveRc({Path("UP.XML")});
  EXPECT_EQ(upper.path, Path("UP.XML"));
  EXPECT_EQ(app_.GetRcConfiguration().path, Path("UP.XML"));

  // An existing file keeps its mode.
  ::chmod(Path("UP.XML").c_str(), 0640);
  ASSERT_TRUE(app_.SaveRc({""}).ok);
  EXPECT_EQ(FileMode(Path("UP.XML")), 0640u);

  // A failed save leaves path, mode and dirty flag as they were.
  ASSERT_TRUE(app_.SetRcField({kUdp, "9"}).ok);
  auto failed = app_.SaveRc({Path("missing-dir/x.xml")});
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.error.empty());
  EXPECT_TRUE(app_.IsRcEditorDirty());
  EXPECT_EQ(app_.GetRcConfiguration().path, Path("UP.XML"));
  EXPECT_EQ(Entries(), 2u);  // conf.xml and UP.XML, no temporary file left
}

TEST_F(RcFacadeTest, StoredPasswordIsMaskedAndKeptOwnerOnly) {
  ASSERT_TRUE(app_.LoadRc({"new", Path("cred.xml")}).ok);
  EXPECT_EQ(Field(app_.GetRcConfiguration(), kGiteaPassword)->value, "");  // nothing stored, nothing masked
  ASSERT_TRUE(app_.SetRcField({kGiteaPassword, "s3cret"}).ok);
  auto shown = app_.GetRcConfiguration();
  EXPECT_EQ(Field(shown, kGiteaPassword)->value, std::string(kMaskedSecret));
  EXPECT_EQ(json(shown).dump().find("s3cret"), std::string::npos);

  // The placeholder coming back leaves the stored password alone.
  ASSERT_TRUE(app_.SetRcField({kGiteaPassword, std::string(kMaskedSecret)}).ok);
  ASSERT_TRUE(app_.SaveRc({""}).ok);
  EXPECT_NE(ReadFile(Path("cred.xml")).find("<Password>s3cret</Password>"), std::string::npos);
  EXPECT_EQ(FileMode(Path("cred.xml")), 0600u);

  auto reopened = app_.LoadRc({"open", Path("cred.xml")});
  EXPECT_EQ(json(reopened).dump().find("s3cret"), std::string::npos);

  // A proxy URL shows its password masked; edits around the placeholder keep it.
  const std::string proxy = "OrvikServiceConfig->GlobalCfg->Proxy";
  ASSERT_TRUE(app_.SetRcField({proxy, "socks5://u:p%40ss@127.0.0.1:1080"}).ok);
  const std::string masked = "socks5://u:" + std::string(kMaskedSecret) + "@127.0.0.1:1080";
  EXPECT_EQ(Field(app_.GetRcConfiguration(), proxy)->value, masked);
  ASSERT_TRUE(app_.SetRcField({proxy, "socks5://u:" + std::string(kMaskedSecret) + "@10.0.0.1:1081"}).ok);
  ASSERT_TRUE(app_.SaveRc({""}).ok);
  EXPECT_NE(ReadFile(Path("cred.xml")).find("<Proxy>socks5://u:p%40ss@10.0.0.1:1081</Proxy>"), std::string::npos);
  ASSERT_TRUE(app_.SetRcField({proxy, "https://proxy.example:3128"}).ok);
  EXPECT_EQ(Field(app_.GetRcConfiguration(), proxy)->value, "https://proxy.example:3128");
}

TEST_F(RcFacadeTest, RecordsOmitEmptyMembersAndOperationsAreRegistered) {
  EXPECT_EQ(json(RcSetFieldResponse{true, "", ""}).dump(), R"({"ok":true})");
  EXPECT_EQ(json(RcLoadResponse{false, "", "", {}, "x"}).dump(), R"({"error":"x","ok":false})");
  RcFieldPreview f{"p", "l", "", false, "", {}, "", "", ""};
  EXPECT_EQ(json(f).dump(), R"({"label":"l","path":"p","required":false,"value":""})");

  const auto& ops = host::Operations();
  for (const char* name : {"PickRcOpenFile", "PickRcSaveFile", "ValidateRcFileSelection", "LoadRc",
                           "GetRcConfiguration", "SetRcField", "ValidateRcField", "SaveRc", "IsRcEditorDirty"}) {
    EXPECT_TRUE(ops.Has(name)) << name;
  }
  auto call = ops.Call(app_, "ValidateRcField", json::array({"CheckHttpsPort", " 8443"}));
  EXPECT_EQ(call.body, json({{"result", ""}}));
  call = ops.Call(app_, "LoadRc", json::array({{{"mode", "new"}}}));
  EXPECT_EQ(call.body["result"]["ok"], true);
  EXPECT_EQ(call.body["result"]["path"], "./orviksvcrc.xml");
}

using FakeHost = testsupport::DialogHost;

TEST(RcPickers, NativeDialogs) {
  App notReady;
  EXPECT_EQ(notReady.PickRcOpenFile().error, "application not ready");
  EXPECT_EQ(notReady.PickRcSaveFile("x").error, "application not ready");

  const fs::path cwd = fs::current_path();
  App app;
  auto host = std::make_shared<FakeHost>();
  app.Startup(host);
  fs::current_path(cwd);  // start-up may enter a working directory; keep the test's

  host->answer = std::string("/data/my.XML");
  auto open = app.PickRcOpenFile();
  EXPECT_TRUE(open.ok);
  EXPECT_EQ(open.path, "/data/my.XML");
  EXPECT_EQ(host->seen->title, "Select file");
  ASSERT_EQ(host->seen->filters.size(), 1u);
  EXPECT_EQ(host->seen->filters[0].patterns, std::vector<std::string>{"*.xml"});

  struct Case {
    std::string suggested, wantName;
    Result<std::string> answer;
    bool ok;
    std::string path, error;
  };
  const Case cases[] = {
      {"", "orviksvcrc.xml", std::string("/d/a"), true, "/d/a.xml", ""},
      {" cfg ", "cfg.xml", std::string("/d/b.Xml"), true, "/d/b.Xml", ""},
      {"c.XML", "c.XML", std::string("  "), false, "", ""},
      {"d", "d.xml", Error{"dialogs are not available"}, false, "", "dialogs are not available"},
  };
  for (const auto& c : cases) {
    host->answer = c.answer;
    auto r = app.PickRcSaveFile(c.suggested);
    EXPECT_EQ(r.ok, c.ok) << c.suggested;
    EXPECT_EQ(r.path, c.path) << c.suggested;
    EXPECT_EQ(r.error, c.error) << c.suggested;
    EXPECT_EQ(host->seen->title, "Save RC XML file");
    EXPECT_EQ(host->seen->defaultFilename, c.wantName);
    EXPECT_EQ(host->seen->filters[0].displayName, "XML files");
  }
}

}  // namespace
}  // namespace orvik::guiapp
