#pragma once
// Fixtures that several of the facade's tests share: a temporary folder, whole-file
// reads, and a host whose file dialogs answer what the test says.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "desktop/guiapp/host_services.h"

namespace orvik::guiapp::testsupport {

// A fresh folder under the system's temporary folder, removed with all it holds.
// Throws when the folder cannot be made, which fails the test that wanted it.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot create a folder from " + tmpl);
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Permission bits of a file (0 when it cannot be read).
inline mode_t FileMode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// A host whose file dialogs answer `answer` and remember the options they were given.
class DialogHost : public HostServices {
 public:
  Result<std::string> answer = std::string();
  std::optional<FileDialogOptions> seen;
  Result<std::string> OpenFileDialog(const FileDialogOptions& o) override {
    seen = o;
    return answer;
  }
  Result<std::string> SaveFileDialog(const FileDialogOptions& o) override {
    seen = o;
    return answer;
  }
  void WarningDialog(const std::string&, const std::string&, const std::string&) override {}
  void Quit() override {}
  void Publish(const std::string&, const nlohmann::json&) override {}
};

}  // namespace orvik::guiapp::testsupport
