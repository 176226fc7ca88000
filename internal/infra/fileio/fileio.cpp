#include "internal/infra/fileio/fileio.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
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

// The file a path finally names: a symbolic link at the end is followed (also
// one whose target does not exist yet), so that a save replaces the target and
// leaves the link in place. Links in the folders above are left to the system.
Result<std::string> FollowLinks(const std::string& path) {
  std::filesystem::path p(path);
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) return p.string();
      return SysError("stat", p.string(), errno);
    }
    if (!S_ISLNK(st.st_mode)) return p.string();
    std::error_code ec;
    std::filesystem::path next = std::filesystem::read_symlink(p, ec);
    if (ec) return SysError("read link", p.string(), ec.value());
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return SysError("resolve", path, ELOOP);
}

// Creates a new file named prefix + six random characters in dir, for writing
// only, with `mode` as open() applies it (less the umask).
int CreateTemporary(const std::string& dir, const std::string& prefix, mode_t mode, std::string& name) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    std::string suffix;
    for (unsigned char c : random) suffix += kChars[c % (sizeof kChars - 1)];
    name = (std::filesystem::path(dir) / (prefix + suffix)).string();
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string LimitText(size_t maxBytes) {
  if (maxBytes >= (size_t{1} << 20) && maxBytes % (size_t{1} << 20) == 0) {
    return std::to_string(maxBytes >> 20) + " MiB";
  }
  return std::to_string(maxBytes) + " bytes";
}

Result<std::string> ReadRegularFile(const std::string& path, size_t maxBytes, ErrorText text) {
  const bool withPath = text == ErrorText::WithPath;
  auto fail = [&](const char* op, const std::string& reason) {
    return Error{withPath ? std::string(op) + " " + path + ": " + reason : reason};
  };
  if (HasNul(path)) return fail("open", std::strerror(EINVAL));
  // O_NONBLOCK: opening a FIFO for reading must not wait for a writer; the
  // descriptor's own status then decides, so a link or a file swapped after a
  // check cannot lead the read anywhere else.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return fail("open", std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail("stat", std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("read", std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail("read", "not a regular file");
  // Built only on failure: reading thousands of small logs must not pay for it.
  auto tooLarge = [&] { return fail("read", "file is larger than " + LimitText(maxBytes)); };
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge();
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("read", std::strerror(errno));
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > maxBytes) return tooLarge();  // the file grew while being read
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
  auto resolved = FollowLinks(path);
  if (!resolved.ok()) {
    out.error = resolved.error();
    return out;
  }
  const std::filesystem::path target(*resolved);
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";

  // An existing file keeps its mode; a new one gets the caller's mode with the
  // umask (and a default ACL of the folder) applied, as any new file would.
  mode_t mode = options.mode & ~options.clearBits;
  bool keepMode = false;
  if (options.keepExistingMode) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      mode = (st.st_mode & 07777) & ~options.clearBits;
      keepMode = true;
    }
  }

  std::string tmp;
  Fd fd(CreateTemporary(dir.string(), options.tempPrefix, keepMode ? 0600 : mode, tmp));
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

  if (keepMode && ::fchmod(fd.get(), mode) != 0) {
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
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
      out.error = SysError("rename", target.string(), errno);
      return out;
    }
  } else if (RenameNoReplace(tmp.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) {
      out.exists = true;
    } else {
      out.error = SysError("rename", target.string(), errno);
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
