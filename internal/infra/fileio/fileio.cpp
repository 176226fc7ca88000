#include "internal/infra/fileio/fileio.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orvik::fileio {

namespace {

Error SysError(const std::string& op, const std::string& path, int err) {
  return Error{op + " " + path + ": " + std::strerror(err)};
}

// A C path ends at its first NUL: a name holding one would name another file.
bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Renames without replacing: EEXIST when the target exists. Falls back to a
// hard link for file systems without RENAME_NOREPLACE.
int RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
#endif
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

}  // namespace

Result<std::string> ReadRegularFile(const std::string& path, size_t maxBytes) {
  if (HasNul(path)) return SysError("open", path, EINVAL);
  // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return SysError("open", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return SysError("stat", path, errno);
  if (S_ISDIR(st.st_mode)) return Error{"read " + path + ": is a directory"};
  if (!S_ISREG(st.st_mode)) return Error{"read " + path + ": not a regular file"};
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    return Error{"read " + path + ": file is larger than " + std::to_string(maxBytes >> 20) + " MB"};
  }
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SysError("read", path, errno);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > maxBytes) {  // the file grew while being read
      return Error{"read " + path + ": file is larger than " + std::to_string(maxBytes >> 20) + " MB"};
    }
  }
  return data;
}

Result<bool> PathExists(const std::string& path) {
  if (HasNul(path)) return SysError("stat", path, EINVAL);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  return SysError("stat", path, errno);
}

ReplaceOutcome ReplaceFile(const std::string& path, const std::string& content, const ReplaceOptions& options) {
  ReplaceOutcome out;
  if (HasNul(path)) {
    out.error = SysError("create", path, EINVAL);
    return out;
  }
  std::filesystem::path target(path);
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string tmp = (dir / (options.tempPrefix + "XXXXXX")).string();

  // mkstemp creates the file with mode 0600, so nobody else can read it while
  // it is being filled.
  Fd fd(::mkstemp(tmp.data()));
  if (fd.get() < 0) {
    out.error = SysError("create temporary file in", dir.string(), errno);
    return out;
  }
  bool renamed = false;
  struct Cleanup {
    const std::string& tmp;
    bool& renamed;
    ~Cleanup() {
      if (!renamed) ::unlink(tmp.c_str());
    }
  } cleanup{tmp, renamed};

  mode_t mode = options.mode;
  if (options.keepExistingMode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  }
  mode &= ~options.clearBits;
  if (::fchmod(fd.get(), mode) != 0) {
    out.error = SysError("chmod", tmp, errno);
    return out;
  }

  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.error = SysError("write", tmp, errno);
      return out;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) {
    out.error = SysError("sync", tmp, errno);
    return out;
  }
  if (::close(fd.release()) != 0) {
    out.error = SysError("close", tmp, errno);
    return out;
  }

  if (options.overwrite) {
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
      out.error = SysError("rename", path, errno);
      return out;
    }
  } else if (RenameNoReplace(tmp.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) {
      out.exists = true;
    } else {
      out.error = SysError("rename", path, errno);
    }
    return out;
  }
  renamed = true;

  // Make the rename itself durable; a failure here leaves a complete file.
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
  return out;
}

}  // namespace orvik::fileio
