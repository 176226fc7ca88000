#include "desktop/guiapp/configfiles/file_browsing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/workdir.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"

namespace orvik::guiapp {

namespace fs = std::filesystem;
using jsonutil::PutIfNotEmpty;

void to_json(json& j, const PickFileResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "path", v.path);
  PutIfNotEmpty(j, "error", v.error);
}

void to_json(json& j, const FilePickerRoot& v) { j = json{{"label", v.label}, {"path", v.path}}; }

void to_json(json& j, const FilePickerRootsResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "cwd", v.cwd);
  PutIfNotEmpty(j, "home", v.home);
  PutIfNotEmpty(j, "roots", v.roots);
  PutIfNotEmpty(j, "error", v.error);
}

void to_json(json& j, const DirEntryDTO& v) {
  j = json{{"name", v.name}, {"path", v.path}, {"isDir", v.isDir}};
  PutIfNotEmpty(j, "unusable", v.unusable);
}

void to_json(json& j, const ListDirResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "path", v.path);
  PutIfNotEmpty(j, "parent", v.parent);
  PutIfNotEmpty(j, "entries", v.entries);
  PutIfNotEmpty(j, "error", v.error);
}

std::string ValidUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    uint32_t min = 0;
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000;
    }
    bool valid = len != 0 && i + len <= s.size();
    uint32_t cp = len ? (c & (0xFF >> (len + 1))) : 0;
    for (size_t k = 1; valid && k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text either.
    if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (valid) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::vector<FileFilter> FiltersForKind(const std::string& kind) {
  const std::string k = str::ToLower(str::Trim(kind));
  if (k == "txt") return {{"Text files", {"*.txt"}}};
  if (k == "xml") return {{"XML files", {"*.xml"}}};
  if (k == "zip") return {{"ZIP files", {"*.zip"}}};
  if (k == "json") return {{"JSON files", {"*.json"}}};
  if (k == "html") return {{"HTML files", {"*.html"}}};
  return {};
}

namespace {

std::string workingDirectory() {
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  return ec ? std::string() : cwd.string();
}

constexpr const char* kNotUtf8Name =
    "This name is not valid UTF-8 text, so it cannot be chosen here. Rename it to use it.";
constexpr const char* kNotUtf8Folder =
    "the folder's path is not valid UTF-8 text, so nothing in it can be chosen here. Rename it to use it.";

bool isDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Absolute, with "." and ".." resolved and no doubled or trailing separator.
fs::path cleanPath(const fs::path& p, std::error_code& ec) {
  fs::path abs = fs::absolute(p, ec);
  if (ec) return {};
  fs::path clean = abs.lexically_normal();
  std::string s = clean.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

PickFileResponse runDialog(App& app, const FileDialogOptions& options, bool save) {
  auto host = app.host();
  if (!host) return {false, "", "application not ready"};
  auto chosen = save ? host->SaveFileDialog(options) : host->OpenFileDialog(options);
  if (!chosen.ok()) return {false, "", chosen.error().message};
  if (str::Trim(*chosen).empty()) return {false, "", ""};
  return {true, *chosen, ""};
}

}  // namespace

PickFileResponse RunOpenDialog(App& app, const FileDialogOptions& options) {
  return runDialog(app, options, false);
}

PickFileResponse RunSaveDialog(App& app, const FileDialogOptions& options) {
  return runDialog(app, options, true);
}

PickFileResponse App::PickOpenFile(const std::string& kind) {
  FileDialogOptions options;
  options.title = "Select file";
  options.defaultDirectory = workingDirectory();
  options.filters = FiltersForKind(kind);
  return RunOpenDialog(*this, options);
}

FilePickerRootsResponse App::GetFilePickerRoots() {
  FilePickerRootsResponse r;
  r.ok = true;
  r.cwd = ValidUtf8(workingDirectory());
  r.home = ValidUtf8(workdir::CurrentProbe().home);
  r.roots.push_back({"Working directory", r.cwd});
  if (!r.home.empty()) {
    r.roots.push_back({"Home", r.home});
    fs::path downloads = fs::path(r.home) / "Downloads";
    if (isDirectory(downloads)) r.roots.push_back({"Downloads", downloads.string()});
  }
  r.roots.push_back({"Root /", "/"});
  return r;
}

ListDirResponse App::ListDirectory(const std::string& path) {
  ListDirResponse r;
  std::string wanted = str::Trim(path);
  if (wanted.empty()) wanted = workingDirectory();

  std::error_code ec;
  fs::path dir = cleanPath(wanted, ec);
  if (ec) {
    r.error = ValidUtf8(wanted) + ": " + ec.message();
    return r;
  }
  const std::string shown = ValidUtf8(dir.string());
  if (shown != dir.string()) {
    // Every path below it would come back as another folder's.
    r.error = shown + ": " + kNotUtf8Folder;
    return r;
  }
  fs::file_status st = fs::status(dir, ec);
  if (ec) {
    r.error = shown + ": " + ec.message();
    return r;
  }
  if (!fs::is_directory(st)) {
    r.error = "not a directory: " + shown;
    return r;
  }

  fs::directory_iterator it(dir, ec);
  if (ec) {
    r.error = shown + ": " + ec.message();
    return r;
  }
  std::vector<DirEntryDTO> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // The entry's own type: a symbolic link to a directory is not a directory
    // here, so browsing never wanders through links.
    std::error_code typeEc;
    bool isDir = it->symlink_status(typeEc).type() == fs::file_type::directory;
    const std::string text = ValidUtf8(name);
    if (text != name) {
      entries.push_back({text, "", isDir && !typeEc, kNotUtf8Name});
      continue;
    }
    entries.push_back({name, (dir / name).string(), isDir && !typeEc, ""});
  }
  if (ec) {
    r.error = shown + ": " + ec.message();
    return r;
  }
  std::sort(entries.begin(), entries.end(), [](const DirEntryDTO& a, const DirEntryDTO& b) {
    if (a.isDir != b.isDir) return a.isDir;
    return str::ToLower(a.name) < str::ToLower(b.name);
  });

  r.ok = true;
  r.path = shown;
  fs::path parent = dir.parent_path();
  r.parent = parent == dir ? "" : ValidUtf8(parent.string());
  r.entries = std::move(entries);
  return r;
}

}  // namespace orvik::guiapp
