#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "internal/infra/base/strings.h"
#include "internal/service/rceditor/editor.h"
#include "internal/service/rceditor/rc_template.h"

namespace orvik::rceditor {
namespace {

using xmlparser::Node;

std::string Fixture(const std::string& name) { return std::string(ORVIK_FIXTURES) + "/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const FieldPreview* FindField(const std::vector<SectionPreview>& sections, const std::string& section,
                              const std::string& label) {
  for (const auto& s : sections) {
    if (s.Name != section) continue;
    for (const auto& f : s.Fields) {
      if (f.Label == label) return &f;
    }
  }
  return nullptr;
}

const char* const kGlobal = "OrvikServiceConfig->GlobalCfg->";
const char* const kProxyUrl = "OrvikServiceConfig->CommandCfg->UpdateCommon->Source->Option[ID=1]->URL";

TEST(Template, EverySettingIsDocumentedAndCommentsAreWellFormed) {
  xmlparser::Tree t = xmlparser::ParseXML(kRcTemplate);
  ASSERT_EQ(t.root->name.local, "OrvikServiceConfig");
  ASSERT_EQ(t.root->Attrs().size(), 1u);
  EXPECT_EQ(*t.root->FindAttr("xmlns"), "ridorivo");
  EXPECT_EQ(kRcTemplate.substr(0, 38), R"(<?xml version="1.0" encoding="UTF-8"?>)");

  int settings = 0;
  std::vector<Node*> stack{t.root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    for (size_t i = 0; i < n->children.size(); ++i) {
      Node* c = n->children[i];
      if (c->IsComment()) {
        EXPECT_EQ(c->text.find("--"), std::string::npos) << c->text;
        continue;
      }
      stack.push_back(c);
      if (!c->children.empty()) continue;
      ++settings;
      ASSERT_LT(i + 1, n->children.size()) << c->name.local << " has no documentation after it";
      EXPECT_TRUE(n->children[i + 1]->IsComment()) << c->name.local;
      EXPECT_NE(c->FindAttr("type"), nullptr) << c->name.local;
    }
  }
  EXPECT_EQ(settings, 24);
  // One comment per line, each written after the setting it documents.
  for (const auto& line : str::Split(kRcTemplate, "\n")) {
    EXPECT_LE(str::Split(line, "<!--").size(), 2u) << line;
  }
}

TEST(Editor, NewFileSectionsInOrderWithTheMovedSourceBlock) {
  Editor ed;
  ed.LoadNew("  ", kRcTemplate);
  EXPECT_EQ(ed.Mode, "new");
  EXPECT_EQ(ed.Path, "./orviksvcrc.xml");
  EXPECT_FALSE(ed.Dirty);
  EXPECT_NE(ed.TreeString.find("OrvikServiceConfig->CommandCfg->UpdateCommon->Source->Option->URL\n"),
            std::string::npos);
  EXPECT_EQ(ed.TreeString.find("RepositoryCfg"), std::string::npos);

  auto sections = ed.Sections();
  std::vector<std::string> names;
  for (const auto& s : sections) names.push_back(s.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"BmcCfg", "LocalUpdate", "RemoteUpdate", "SecureErase", "UpdateCommon",
                                             "GlobalCfg", "RecordTargetCfg", "Source - gitea",
                                             "Source - backend proxy server", "Source - mirror"}));

  const FieldPreview* level = FindField(sections, "GlobalCfg", "JournalLevel");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->Path, "OrvikServiceConfig->GlobalCfg->JournalLevel");
  EXPECT_EQ(level->FieldType, "int");
  EXPECT_EQ(level->Options, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(level->DefaultVal, "0");
  EXPECT_EQ(level->Hint,
            "Journal level of the tool; empty means 0. Levels: 0 silent, 1 fatal, 2 error, 3 warning, "
            "4 information, 5 debug, 6 verbose.");

  // The comments after RepositorySourceId follow the moved Source block in the
  // editing tree and still document the setting.
  const FieldPreview* source = FindField(sections, "UpdateCommon", "RepositorySourceId");
  ASSERT_NE(source, nullptr);
  EXPECT_NE(source->Hint.find("0 Kelmaran Gitea Server"), std::string::npos);
  EXPECT_NE(source->Hint.find("empty means 2."), std::string::npos);
  EXPECT_EQ(sections[4].Fields.back().Label, "RepositorySourceId");

  const FieldPreview* rerun = FindField(sections, "LocalUpdate", "MaxRerunCount");
  EXPECT_TRUE(rerun->Required);
  EXPECT_EQ(rerun->Value, "3");

  const FieldPreview* gitea = FindField(sections, "Source - gitea", "Username");
  ASSERT_NE(gitea, nullptr);
  EXPECT_EQ(gitea->Path, "OrvikServiceConfig->CommandCfg->UpdateCommon->Source->Option[ID=0]->Username");
  EXPECT_EQ(gitea->FuncName, "CheckUsername");
  EXPECT_EQ(FindField(sections, "Source - mirror", "FilePath")->DefaultVal, "mirror.zip");
  EXPECT_TRUE(FindField(sections, "RecordTargetCfg", "RecordFolderPath")->DefaultVal.empty());
}

TEST(Editor, NewFileSavedTwiceGivesTheSameBytesInTheFileShape) {
  Editor ed;
  ed.LoadNew("", kRcTemplate);
  std::string first = ed.FilteredSaveXML();
  std::string second = ed.FilteredSaveXML();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, ReadFile(Fixture("new_file.xml")));

  EXPECT_EQ(first.rfind("<OrvikServiceConfig xmlns=\"ridorivo\">\n\t<Description>\n\t\t<!--", 0), 0u);
  EXPECT_NE(first.find("\t\t<DestinationFolder>\\\\kelmaran\\\\ridorivo_RemoteFile\\\\</DestinationFolder>\n"),
            std::string::npos);
  EXPECT_NE(first.find("\t\t\t<RebootWaitTime>300</RebootWaitTime>\n"), std::string::npos);
  EXPECT_NE(first.find("\t\t\t<MaxRerunCount>3</MaxRerunCount>\n"), std::string::npos);
  EXPECT_NE(first.find("\t\t\t<PostTimeout>1800</PostTimeout>\n"), std::string::npos);
  EXPECT_NE(first.find("\t\t\t<Option ID=\"1\" name=\"backend proxy server\">\n"), std::string::npos);
  EXPECT_NE(first.find("\t\t<JournalLevel></JournalLevel>\n"), std::string::npos);
  for (const char* gone : {"type=", "maxlength=", "default=", "func=", "ref=", "tag=", "option_path=", "<?xml",
                           "    ", "<!-- "}) {
    EXPECT_EQ(first.find(gone), std::string::npos) << gone;
  }
}

TEST(Editor, UserFileOpensOntoTheTemplate) {
  Editor ed;
  ASSERT_FALSE(ed.LoadOpen(" " + Fixture("user_file.xml") + " ", kRcTemplate).has_value());
  EXPECT_EQ(ed.Mode, "open");
  EXPECT_EQ(ed.Path, Fixture("user_file.xml"));
  auto sections = ed.Sections();
  EXPECT_EQ(FindField(sections, "GlobalCfg", "UdpTimeout")->Value, "30");
  EXPECT_EQ(FindField(sections, "GlobalCfg", "JournalPath")->Value.size(), 512u);  // cut silently
  EXPECT_EQ(FindField(sections, "RemoteUpdate", "RebootWaitTime")->Value, "");    // present but empty
  EXPECT_EQ(FindField(sections, "SecureErase", "PostTimeout")->Value, "1800");    // absent: template text
  EXPECT_EQ(FindField(sections, "Source - backend proxy server", "URL")->Value, "https://proxy.example:8443");
  EXPECT_EQ(FindField(sections, "Source - gitea", "URL")->Value, "");

  std::string saved = ed.FilteredSaveXML();
  EXPECT_EQ(saved.find("Unknown"), std::string::npos);
  EXPECT_EQ(saved.find("my own note"), std::string::npos);
  EXPECT_EQ(saved.find("<?xml"), std::string::npos);
  // Template order: GlobalCfg comes before BmcCfg although the user wrote it after.
  EXPECT_LT(saved.find("<GlobalCfg>"), saved.find("<BmcCfg>"));
  EXPECT_NE(saved.find("\t\t<UdpTimeout>30</UdpTimeout>\n\t\t<!--Timeout in seconds"), std::string::npos);
  EXPECT_NE(saved.find("<URL>https://proxy.example:8443</URL>"), std::string::npos);

  Editor missing;
  auto err = missing.LoadOpen(Fixture("does_not_exist.xml"), kRcTemplate);
  ASSERT_TRUE(err.has_value());
  EXPECT_NE(err->message.find("does_not_exist.xml"), std::string::npos);
  EXPECT_EQ(missing.Root, nullptr);
}

TEST(Editor, SetFieldResolvesOptionsAndOnlySettings) {
  Editor ed;
  ed.LoadNew("", kRcTemplate);
  auto set = ed.SetField(kProxyUrl, "https://gw.example");
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(ed.Dirty);
  std::string saved = ed.FilteredSaveXML();
  auto repo = saved.find("\t<RepositoryCfg>\n");
  auto url = saved.find("<URL>https://gw.example</URL>");
  ASSERT_NE(repo, std::string::npos);
  EXPECT_GT(url, repo);
  EXPECT_LT(url, saved.find("</RepositoryCfg>"));

  // Paths may start below the root; blanks around segments are ignored.
  EXPECT_TRUE(ed.SetField("GlobalCfg-> UdpTimeout ", "12").ok());
  EXPECT_EQ(ed.FindNode(std::string(kGlobal) + "UdpTimeout")->text, "12");

  const std::string refused[] = {
      "OrvikServiceConfig->CommandCfg->UpdateCommon->Source->Option[ID=7]->URL",
      "OrvikServiceConfig->GlobalCfg-><!--",  // a comment
      "OrvikServiceConfig->GlobalCfg",        // a block
      "OrvikServiceConfig",
      "OrvikServiceConfig->GlobalCfg->Udp]Timeout",
      "   ",
  };
  for (const auto& path : refused) {
    auto r = ed.SetField(path, "--><x/>");
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error().message, "field not found: " + path);
  }
  EXPECT_EQ(ed.FilteredSaveXML().find("<x/>"), std::string::npos);

  // Values are stored exactly and escaped when printed.
  ASSERT_TRUE(ed.SetField(std::string(kGlobal) + "Proxy", " a<b&c ").ok());
  EXPECT_EQ(ed.FindNode(std::string(kGlobal) + "Proxy")->text, " a<b&c ");
  EXPECT_NE(ed.FilteredSaveXML().find("<Proxy>a&lt;b&amp;c</Proxy>"), std::string::npos);
}

TEST(Validation, ValuesAgainstTheTemplateSettings) {
  Editor ed;
  ed.LoadNew("", kRcTemplate);
  struct Case {
    std::string path;
    std::string value;
    std::string want;
  };
  const std::string src = "OrvikServiceConfig->CommandCfg->UpdateCommon->Source->";
  const Case cases[] = {
      {"GlobalCfg->UdpTimeout", "abc", "error: should be integer type"},
      {"GlobalCfg->UdpTimeout", "0", "error: value should be greater than or equal to 1"},
      {"GlobalCfg->UdpTimeout", "241", "error: value should be less than or equal to 240"},
      {"GlobalCfg->UdpTimeout", "12345", "error: Input cannot exceed 4 characters"},
      {"GlobalCfg->UdpTimeout", "+240", ""},
      {"GlobalCfg->UdpTimeout", " 24", "error: should be integer type"},
      {"GlobalCfg->UdpTimeout", "", ""},
      {"CommandCfg->LocalUpdate->MaxRerunCount", "  ", "error: Please fill in this field, it is required."},
      {"CommandCfg->LocalUpdate->MaxRerunCount", "", "error: Please fill in this field, it is required."},
      {"BmcCfg->HttpsPort", "100",
       "The port number should be an integer, and the accepted values are 443, 1024~49151."},
      {"BmcCfg->HttpsPort", "443", ""},
      {"BmcCfg->HttpsPort", "1024", ""},
      {"BmcCfg->HttpsPort", "1023",
       "The port number should be an integer, and the accepted values are 443, 1024~49151."},
      {"BmcCfg->HttpsPort", "49152", "error: value should be less than or equal to 49151"},
      {"BmcCfg->HttpsPort", "79", "error: value should be greater than or equal to 80"},
      {"BmcCfg->HttpsPort", " 8443", "error: should be integer type"},
      {"GlobalCfg->JournalPath", "C:\\logs", R"(The file path should not contain illegal characters like /:*?"<>|.)"},
      {"GlobalCfg->JournalPath", "logs", ""},
      {"GlobalCfg->JournalPath", "", ""},
      {"GlobalCfg->JournalPath", std::string(513, 'a'), "error: Input cannot exceed 512 characters"},
      {src + "Option[ID=0]->Username", "svc_script", ""},
      {src + "Option[ID=0]->Username", "svc script_script",
       R"(The user name should contain "_script" string at the end.)"},
      {"GlobalCfg->Proxy", "anything at all", ""},
  };
  for (const auto& c : cases) {
    Node* n = ed.FindNode(c.path);
    ASSERT_NE(n, nullptr) << c.path;
    EXPECT_EQ(validateRcValue(specForNode(n), c.value), c.want) << c.path << " = '" << c.value << "'";
  }
}

TEST(Validation, TypesAndValidatorsByName) {
  struct Case {
    ValidationRule rule;
    std::string value;
    std::string want;
  };
  auto rule = [](std::string type, std::string min, std::string max) {
    ValidationRule s;
    s.type = std::move(type);
    s.min = std::move(min);
    s.max = std::move(max);
    return s;
  };
  const Case cases[] = {
      {rule("float", "0.5", "1e6"), "0.25", "error: value should be greater than or equal to 0.5"},
      {rule("float", "0.5", "1e6"), "2e6", "error: value should be less than or equal to 1e+06"},
      {rule("float", "", "0.00001"), "1", "error: value should be less than or equal to 1e-05"},
      {rule("float", "", "123456"), "123457", "error: value should be less than or equal to 123456"},
      {rule("float", "", ""), "1e999", "error: should be floating point type"},
      {rule("float", "", ""), " 1", "error: should be floating point type"},
      {rule("float", "", ""), "-2.5E3", ""},
      {rule("int", "x", "y"), "-1", "error: value should be greater than or equal to 0"},
      {rule("int", "", ""), "99999999999999999999", "error: should be integer type"},
      {rule("int", "", ""), "+-1", "error: should be integer type"},
      {rule("bool", "", ""), "True", ""},
      {rule("bool", "", ""), "yes", "error: should be boolean type"},
      {rule("string", "", ""), "x", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validateRcValue(c.rule, c.value), c.want) << c.rule.type << " '" << c.value << "'";
  }
  EXPECT_EQ(ValidateRcField("  CheckHttpsPort ", "\t 8443"), "");
  EXPECT_NE(ValidateRcField("CheckHttpsPort", "8443 "), "");
  EXPECT_EQ(ValidateRcField(" ", "x"), "");
  EXPECT_EQ(ValidateRcField(" CheckNothing", "x"), "unknown validator:  CheckNothing");
  EXPECT_NE(ValidateRcField("CheckFilePath", ""), "");
}

TEST(Validation, FilePathTakesSlashSeparatedPathsOnly) {
  const std::string refused = R"(The file path should not contain illegal characters like /:*?"<>|.)";
  struct Case {
    std::string value;
    bool ok;
  };
  const Case cases[] = {
      {"logs", true},
      {"logs/run1", true},
      {"./orvik/journal", true},
      {"/var/log/orvik", true},
      {"/srv/mirror files/mirror.zip", true},
      {"\\kelmaran\\ridorivo_RemoteFile\\", true},
      {"C:\\logs", false},
      {"C:/logs", false},
      {"logs*", false},
      {"what?", false},
      {"a\"b", false},
      {"<x>", false},
      {"a|b", false},
      {"line\nbreak", false},
      {"tab\there", false},
      {std::string("nul\0byte", 8), false},
      {"del\x7f", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidateRcField("CheckFilePath", c.value), c.ok ? "" : refused) << "'" << c.value << "'";
  }
}

TEST(Validation, SaveReportGroupsProblemsBySection) {
  Editor ed;
  ed.LoadNew("", kRcTemplate);
  EXPECT_EQ(validateRcBeforeSave(&ed), "");
  ASSERT_TRUE(ed.SetField("GlobalCfg->UdpTimeout", "abc").ok());
  EXPECT_EQ(validateRcBeforeSave(&ed),
            "Please fix the following before saving:\n\nGlobalCfg:\n  \u2022 UdpTimeout: error: should be integer type");
  ASSERT_TRUE(ed.SetField("BmcCfg->HttpsPort", "100").ok());
  ASSERT_TRUE(ed.SetField("GlobalCfg->JournalPath", "C:\\x").ok());
  EXPECT_EQ(validateRcBeforeSave(&ed),
            "Please fix the following before saving:\n\n"
            "BmcCfg:\n  \u2022 HttpsPort: The port number should be an integer, and the accepted values are 443, "
            "1024~49151.\n\n"
            "GlobalCfg:\n  \u2022 JournalPath: The file path should not contain illegal characters like /:*?\"<>|.\n"
            "  \u2022 UdpTimeout: error: should be integer type");
  EXPECT_EQ(validateRcBeforeSave(nullptr), "Please load RC configuration first.");
}

TEST(Numbers, ShortestFloatFormatting) {
  const std::pair<double, const char*> cases[] = {
      {0.5, "0.5"}, {1e6, "1e+06"}, {123456, "123456"}, {1e-5, "1e-05"}, {0.0001, "0.0001"},
      {-2.5, "-2.5"}, {1e21, "1e+21"}, {1.5e-7, "1.5e-07"}, {100, "100"}, {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(formatFloatShortest(v), want) << v;
}

}  // namespace
}  // namespace orvik::rceditor
