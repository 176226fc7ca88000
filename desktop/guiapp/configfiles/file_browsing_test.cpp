#include "desktop/guiapp/configfiles/file_browsing.h"

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/test_support.h"
#include "internal/infra/base/json_util.h"

namespace orvik::guiapp {
namespace {

namespace fs = std::filesystem;

class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("orvik-browse") {}
  void File(const std::string& name) { std::ofstream(path() / name) << "x"; }
};

// Restores the process's working directory and HOME after a test changed them.
class ProcessState {
 public:
  ProcessState() : cwd_(fs::current_path()) {
    if (const char* h = std::getenv("HOME")) home_ = h;
  }
  ~ProcessState() {
    fs::current_path(cwd_);
    if (home_) setenv("HOME", home_->c_str(), 1);
    else unsetenv("HOME");
  }

 private:
  fs::path cwd_;
  std::optional<std::string> home_;
};

std::vector<std::string> Names(const ListDirResponse& r) {
  std::vector<std::string> names;
  for (const auto& e : r.entries) names.push_back(e.name + (e.isDir ? "/" : ""));
  return names;
}

TEST(ListDirectory, DirectoriesFirstThenNamesIgnoringCaseWithoutHiddenEntries) {
  TempDir t;
  t.File("b.txt");
  t.File("A.txt");
  t.File(".hidden");
  fs::create_directory(t.path() / "zeta");
  fs::create_directory(t.path() / "Alpha");
  App app;
  auto r = app.ListDirectory(t.path().string());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(Names(r), (std::vector<std::string>{"Alpha/", "zeta/", "A.txt", "b.txt"}));
  EXPECT_EQ(r.path, t.path().string());
  EXPECT_EQ(r.parent, t.path().parent_path().string());
  EXPECT_EQ(r.entries[0].path, (t.path() / "Alpha").string());
}

TEST(ListDirectory, SymbolicLinksAreNeverDirectories) {
  TempDir t;
  fs::create_directory(t.path() / "real");
  fs::create_directory_symlink(t.path() / "real", t.path() / "link-to-dir");
  fs::create_symlink(t.path() / "missing", t.path() / "dangling");
  App app;
  auto r = app.ListDirectory(t.path().string());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(Names(r), (std::vector<std::string>{"real/", "dangling", "link-to-dir"}));
}

TEST(ListDirectory, NamesThatAreNotUtf8StillMakeValidJson) {
  TempDir t;
  t.File("caf\xE9.txt");  // Latin-1 name
  t.File("ok-\xC3\xA9.txt");
  App app;
  auto r = app.ListDirectory(t.path().string());
  ASSERT_TRUE(r.ok) << r.error;
  json j = r;
  std::string wire = j.dump();  // throws on invalid UTF-8
  auto back = json::parse(wire);
  EXPECT_EQ(back["entries"][0]["name"], "caf\xEF\xBF\xBD.txt");
  EXPECT_EQ(back["entries"][1]["name"], "ok-\xC3\xA9.txt");
}

TEST(ListDirectory, NamesThatAreNotUtf8AreListedAsUnusableAndNeverShareAPath) {
  TempDir t;
  t.File("a\xFF.txt");
  t.File("a\xFE.txt");
  t.File("b.txt");
  fs::create_directory(t.path() / "dir\xFF");
  App app;
  auto r = app.ListDirectory(t.path().string());
  ASSERT_TRUE(r.ok) << r.error;
  // As the page gets it.
  const json entries = json::parse(json(r).dump())["entries"];
  ASSERT_EQ(entries.size(), 4u);
  std::set<std::string> paths;
  for (const auto& e : entries) {
    const std::string name = e["name"], path = e["path"], unusable = e.value("unusable", "");
    SCOPED_TRACE(name);
    if (name == "b.txt") {
      EXPECT_EQ(path, (t.path() / "b.txt").string());
      EXPECT_EQ(unusable, "");
    } else {
      // Shown, but never as a path that names some other file, or none.
      EXPECT_NE(name.find("\xEF\xBF\xBD"), std::string::npos);
      EXPECT_EQ(path, "");
      EXPECT_NE(unusable.find("not valid UTF-8"), std::string::npos);
    }
    if (!path.empty()) {
      EXPECT_TRUE(paths.insert(path).second) << path;
    }
  }
  // Inside a folder whose own name is not UTF-8 every path would be lossy.
  auto inside = app.ListDirectory((t.path() / "dir\xFF").string());
  EXPECT_FALSE(inside.ok);
  EXPECT_NE(inside.error.find("not valid UTF-8"), std::string::npos) << inside.error;
  EXPECT_NO_THROW(json(inside).dump());
}

TEST(ListDirectory, CleansPathsAndReportsFailures) {
  TempDir t;
  t.File("plain.txt");
  fs::create_directory(t.path() / "sub");
  const std::string base = t.path().string();
  App app;
  struct Case {
    std::string in;
    bool ok;
    std::string path;    // expected cleaned path when ok
    std::string error;   // expected error prefix when not ok
  };
  const Case cases[] = {
      {base + "/", true, base, ""},
      {base + "//sub/../sub/./", true, base + "/sub", ""},
      {"  " + base + "/sub  ", true, base + "/sub", ""},
      {base + "/plain.txt", false, "", "not a directory: " + base + "/plain.txt"},
      {base + "/sub/../plain.txt/", false, "", "not a directory: " + base + "/plain.txt"},
      {base + "/missing", false, "", base + "/missing: "},
  };
  for (const auto& c : cases) {
    auto r = app.ListDirectory(c.in);
    EXPECT_EQ(r.ok, c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(r.path, c.path) << c.in;
    } else {
      EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.in << " gave " << r.error;
      EXPECT_TRUE(r.path.empty());
    }
  }
}

TEST(ListDirectory, RootHasNoParentAndEmptyPathListsTheWorkingDirectory) {
  App app;
  auto root = app.ListDirectory("/");
  ASSERT_TRUE(root.ok);
  EXPECT_EQ(root.path, "/");
  EXPECT_EQ(root.parent, "");
  EXPECT_FALSE(json(root).contains("parent"));

  ProcessState keep;
  TempDir t;
  t.File("here.txt");
  fs::current_path(t.path());
  auto r = app.ListDirectory("   ");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.path, fs::current_path().string());
  EXPECT_EQ(Names(r), (std::vector<std::string>{"here.txt"}));
}

TEST(ListDirectory, UnreadableDirectoryIsAnAnswerNotACrash) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  TempDir t;
  fs::create_directory(t.path() / "locked");
  fs::permissions(t.path() / "locked", fs::perms::none);
  App app;
  auto r = app.ListDirectory((t.path() / "locked").string());
  fs::permissions(t.path() / "locked", fs::perms::owner_all);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("locked"), std::string::npos);
}

TEST(GetFilePickerRoots, DownloadsOnlyWhenItExists) {
  ProcessState keep;
  TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  App app;
  auto labels = [](const FilePickerRootsResponse& r) {
    std::vector<std::string> out;
    for (const auto& root : r.roots) out.push_back(root.label + "=" + root.path);
    return out;
  };
  const std::string cwd = fs::current_path().string();
  const std::string h = home.path().string();

  auto without = app.GetFilePickerRoots();
  EXPECT_TRUE(without.ok);
  EXPECT_EQ(without.cwd, cwd);
  EXPECT_EQ(without.home, h);
  EXPECT_EQ(labels(without),
            (std::vector<std::string>{"Working directory=" + cwd, "Home=" + h, "Root /=/"}));

  fs::create_directory(home.path() / "Downloads");
  EXPECT_EQ(labels(app.GetFilePickerRoots()),
            (std::vector<std::string>{"Working directory=" + cwd, "Home=" + h,
                                      "Downloads=" + h + "/Downloads", "Root /=/"}));

  unsetenv("HOME");
  auto noHome = app.GetFilePickerRoots();
  EXPECT_EQ(labels(noHome), (std::vector<std::string>{"Working directory=" + cwd, "Root /=/"}));
  EXPECT_FALSE(json(noHome).contains("home"));
}

using FakeHost = testsupport::DialogHost;

TEST(PickOpenFile, NotReadyBeforeStartup) {
  App app;
  auto r = app.PickOpenFile("json");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "application not ready");
}

TEST(PickOpenFile, UsesTheKindsFilterAndReportsTheChoice) {
  ProcessState keep;
  App app;
  auto host = std::make_shared<FakeHost>();
  app.Startup(host);
  const std::string cwd = fs::current_path().string();

  struct Case {
    std::string kind;
    std::string filter;  // "" for none
    std::string pattern;
  };
  const Case cases[] = {{" JSON ", "JSON files", "*.json"}, {"txt", "Text files", "*.txt"},
                        {"Xml", "XML files", "*.xml"},      {"zip", "ZIP files", "*.zip"},
                        {"html", "HTML files", "*.html"},
                        {"any", "", ""},                    {"", "", ""}};
  for (const auto& c : cases) {
    host->answer = std::string("/data/chosen.file");
    auto r = app.PickOpenFile(c.kind);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.path, "/data/chosen.file");
    ASSERT_TRUE(host->seen);
    EXPECT_EQ(host->seen->title, "Select file");
    EXPECT_EQ(host->seen->defaultDirectory, cwd);
    if (c.filter.empty()) {
      EXPECT_TRUE(host->seen->filters.empty()) << c.kind;
    } else {
      ASSERT_EQ(host->seen->filters.size(), 1u) << c.kind;
      EXPECT_EQ(host->seen->filters[0].displayName, c.filter);
      EXPECT_EQ(host->seen->filters[0].patterns, std::vector<std::string>{c.pattern});
    }
  }

  host->answer = std::string("  ");
  auto cancelled = app.PickOpenFile("xml");
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(json(cancelled), json::parse(R"({"ok":false})"));

  host->answer = Error{"native file dialogs are not available"};
  auto failed = app.PickOpenFile("xml");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "native file dialogs are not available");
}

TEST(ValidUtf8, ReplacesOnlyWhatIsNotText) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string R = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xC3", R},                           // truncated
      {"\xC0\xAF", R + R},                   // overlong "/"
      {"\xED\xA0\x80", R + R + R},           // surrogate
      {"\xE2\x82", R + R},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out);
}

}  // namespace
}  // namespace orvik::guiapp
