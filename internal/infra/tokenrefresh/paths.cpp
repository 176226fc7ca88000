#include "internal/infra/tokenrefresh/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvik::tokenrefresh {
namespace {

std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

Result<std::string> homeDir() {
  std::string home = envValue("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir) return std::string(pw->pw_dir);
  return MakeError("cannot find the user's home directory");
}

std::string sysError(int err) { return std::strerror(err); }

}  // namespace

Result<std::string> ConfigRoot() {
  if (auto appData = envValue("APPDATA"); !appData.empty()) return appData;
  if (auto xdg = envValue("XDG_CONFIG_HOME"); !xdg.empty() && xdg.front() == '/') return xdg;
  auto home = homeDir();
  if (!home) return MakeError("APPDATA environment variable is not set and " + home.error().message);
  return *home + "/.config";
}

Result<std::string> DataRoot() {
  if (auto xdg = envValue("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') return xdg;
  auto home = homeDir();
  if (!home) return home.error();
  return *home + "/.local/share";
}

Result<std::string> TokenFilePath() {
  auto root = ConfigRoot();
  if (!root) return root.error();
  return *root + "/ridorivo/token.dpapi";
}

MaybeError EnsurePrivateDir(const std::string& dir) {
  if (dir.empty()) return Error{"empty directory path"};
  struct stat st {};
  if (::lstat(dir.c_str(), &st) == 0) return std::nullopt;
  if (errno != ENOENT) return Error{"cannot examine " + dir + ": " + sysError(errno)};
  auto slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (auto err = EnsurePrivateDir(dir.substr(0, slash))) return err;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return Error{"cannot create directory " + dir + ": " + sysError(errno)};
  }
  return std::nullopt;
}

MaybeError CheckPrivateDir(const std::string& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return Error{"cannot examine " + dir + ": " + sysError(errno)};
  if (!S_ISDIR(st.st_mode)) return Error{dir + " is not a directory"};
  if (st.st_uid != ::geteuid()) return Error{dir + " is not owned by the current user"};
  if ((st.st_mode & 077) != 0) return Error{dir + " is accessible by other users (mode must be 0700)"};
  return std::nullopt;
}

MaybeError WriteFileAtomically(const std::string& path, const std::string& data) {
  std::string tmpl = path + ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return Error{"cannot create a temporary file beside " + path + ": " + sysError(errno)};
  auto fail = [&](const std::string& what) {
    int err = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    return Error{what + " " + path + ": " + sysError(err)};
  };
  if (::fchmod(fd, 0600) != 0) return fail("cannot set the mode of");
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("cannot flush");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return Error{"cannot write " + path + ": " + sysError(err)};
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return Error{"cannot replace " + path + ": " + sysError(err)};
  }
  return std::nullopt;
}

}  // namespace orvik::tokenrefresh
