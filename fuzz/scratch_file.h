#pragma once
// Helpers shared by the fuzz targets: a private folder for the files that the
// readers under test insist on opening by path, and a way to fail loudly.

#include <stdlib.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace orvik::fuzz {

// A folder of this process under the system's temporary folder, removed when
// the process exits normally. The folder's path lives in the object that removes
// it: a clean-up registered apart from the path could outlive it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvik-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = tmpl;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline const std::filesystem::path& ScratchDir() {
  static const ScratchFolder folder;
  return folder.path();
}

// Replaces the file `name` in the scratch folder with `content`; returns its path.
inline std::string WriteScratch(const std::string& name, std::string_view content) {
  const std::string path = (ScratchDir() / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
  return path;
}

// Splits an input at its first NUL byte: the parts a reader takes from two sources
// (console text and a file it names, a document and its template). Seeds without
// a NUL give the whole text and an empty second part.
inline std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view in) {
  const size_t nul = in.find('\0');
  if (nul == std::string_view::npos) return {in, {}};
  return {in.substr(0, nul), in.substr(nul + 1)};
}

// Bytes printable on a terminal, others as \xNN.
inline std::string Escaped(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// Reports a broken property with the texts involved around their first
// difference, then aborts so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, std::string_view expected, std::string_view got) {
  size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  const size_t from = at > 120 ? at - 120 : 0;
  std::fprintf(stderr, "%s\nfirst difference at byte %zu (expected %zu bytes, got %zu)\n--- expected\n%s\n--- got\n%s\n",
               what, at, expected.size(), got.size(), Escaped(expected.substr(from, 240)).c_str(),
               Escaped(got.substr(std::min(from, got.size()), 240)).c_str());
  std::abort();
}

}  // namespace orvik::fuzz
