#include "desktop/guiapp/exclusive_targets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>

#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"
#include "internal/service/core/erase_files.h"

namespace orvik::guiapp {

namespace {

constexpr const char* kAppFolder = "orvik-service-gui";
constexpr const char* kFolderLock = "folder.lock";
constexpr const char* kClaimPrefix = "run-";
constexpr size_t kMaxClaimBytes = 16 * 1024 * 1024;

std::string sysError(const std::string& what, const std::string& path, int err) {
  return "cannot " + what + " " + path + ": " + std::strerror(err);
}

MaybeError makePrivateDirs(const std::string& dir) {
  std::string path;
  for (const auto& part : str::Split(dir, "/")) {
    if (part.empty()) continue;
    path += "/" + part;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Error{sysError("create folder", path, errno)};
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return Error{sysError("examine", dir, errno)};
  if (!S_ISDIR(st.st_mode)) return Error{dir + " is not a folder"};
  if (st.st_uid != ::geteuid()) return Error{dir + " belongs to another user"};
  return std::nullopt;
}

int flockRetrying(int fd, int op) {
  int rc;
  do {
    rc = ::flock(fd, op);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// Holds the folder lock for the lifetime of the object.
class FolderLock {
 public:
  static Result<FolderLock> Take(const std::string& dir) {
    if (auto bad = makePrivateDirs(dir)) return *bad;
    const std::string path = dir + "/" + kFolderLock;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Error{sysError("open", path, errno)};
    if (flockRetrying(fd, LOCK_EX) != 0) {
      int err = errno;
      ::close(fd);
      return Error{sysError("lock", path, err)};
    }
    return FolderLock(fd);
  }
  FolderLock(FolderLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FolderLock(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

std::string readAll(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > kMaxClaimBytes) break;
  }
  return out;
}

// Reads the claims under the folder lock; a claim file whose lock can be taken
// has no living holder and is removed.
std::vector<ActiveRunClaim> readClaims(const std::string& dir) {
  std::vector<ActiveRunClaim> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, kClaimPrefix, std::strlen(kClaimPrefix)) == 0) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  for (const auto& name : names) {
    const std::string path = dir + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      continue;
    }
    if (flockRetrying(fd, LOCK_SH | LOCK_NB) == 0) {
      ::unlink(path.c_str());
      ::close(fd);
      continue;
    }
    nlohmann::json j = nlohmann::json::parse(readAll(fd), nullptr, false);
    ::close(fd);
    ActiveRunClaim c;
    if (j.is_object()) {
      c.operation = j.value("operation", "");
      c.pid = j.value("pid", 0L);
      if (auto t = j.find("targets"); t != j.end() && t->is_array()) {
        for (const auto& v : *t) {
          if (v.is_string()) c.targets.push_back(v.get<std::string>());
        }
      }
    }
    // A held claim that cannot be read still belongs to a living run; without
    // its systems it cannot conflict, which is the best that can be done.
    out.push_back(std::move(c));
  }
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string conflictAmong(const std::vector<ActiveRunClaim>& claims, const std::vector<std::string>& wanted) {
  std::set<std::string> want;
  for (const auto& t : wanted) want.insert(lower(t));
  for (const auto& c : claims) {
    std::vector<std::string> shared;
    for (const auto& t : c.targets) {
      if (want.count(lower(t))) shared.push_back(t);
    }
    if (!shared.empty()) return TargetConflictMessage(c, shared);
  }
  return "";
}

MaybeError writeAll(int fd, const std::string& data, const std::string& path) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{sysError("write", path, errno)};
    }
    done += static_cast<size_t>(n);
  }
  return std::nullopt;
}

std::atomic<unsigned> claimCounter{0};

}  // namespace

std::vector<std::string> RunSystems(std::vector<std::string> addresses, const std::vector<std::string>& listFiles) {
  for (const auto& path : listFiles) {
    if (str::Trim(path).empty()) continue;
    auto content = fileio::ReadRegularFile(path);
    if (!content.ok()) continue;
    for (auto& t : core::SystemListTargets(content.value())) addresses.push_back(std::move(t));
  }
  return NormalizeTargets(addresses);
}

std::vector<std::string> NormalizeTargets(const std::vector<std::string>& targets) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& t : targets) {
    std::string v = str::Trim(t);
    if (v.empty() || !seen.insert(lower(v)).second) continue;
    out.push_back(std::move(v));
  }
  return out;
}

std::string TargetConflictMessage(const ActiveRunClaim& running, const std::vector<std::string>& shared) {
  constexpr size_t kNamed = 5;
  std::string systems;
  const size_t named = std::min(shared.size(), kNamed);
  for (size_t i = 0; i < named; ++i) {
    if (i > 0) systems += (i + 1 == named && shared.size() <= kNamed) ? " and " : ", ";
    systems += shared[i];
  }
  if (shared.size() > kNamed) systems += " and " + std::to_string(shared.size() - kNamed) + " more systems";
  std::string op = running.operation.empty() ? "run" : running.operation;
  const char* article = std::strchr("aeiou", std::tolower(static_cast<unsigned char>(op[0]))) ? "An " : "A ";
  return article + op + " is running on " + systems + ". Wait for it to end before starting another run on " +
         (shared.size() == 1 ? "this system." : "these systems.");
}

ExclusiveTargets::ExclusiveTargets(std::string dir) : dir_(std::move(dir)) {}

Result<std::string> ExclusiveTargets::DefaultDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/" + kAppFolder + "/runs";
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/" + kAppFolder + "/runs";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/" + kAppFolder + "/runs";
  return Error{"no folder for the runs in progress: neither XDG_RUNTIME_DIR, XDG_STATE_HOME nor HOME is set"};
}

ExclusiveTargets::Claim::Claim(std::string dir, std::string path, int fd)
    : dir_(std::move(dir)), path_(std::move(path)), fd_(fd) {}

ExclusiveTargets::Claim::~Claim() {
  // Under the folder lock, so that a check never reads a half-removed claim. If
  // the lock cannot be had, closing still releases the claim: the next check
  // removes the file as stale.
  auto lock = FolderLock::Take(dir_);
  ::unlink(path_.c_str());
  ::close(fd_);
}

Result<std::unique_ptr<ExclusiveTargets::Claim>> ExclusiveTargets::Acquire(const std::string& operation,
                                                                           const std::vector<std::string>& targets) {
  auto lock = FolderLock::Take(dir_);
  if (!lock.ok()) return Error{"Cannot check which systems are in use: " + lock.error().message};
  const std::vector<std::string> wanted = NormalizeTargets(targets);
  if (std::string busy = conflictAmong(readClaims(dir_), wanted); !busy.empty()) return Error{busy};

  const std::string path = dir_ + "/" + kClaimPrefix + std::to_string(::getpid()) + "-" +
                           std::to_string(++claimCounter);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Error{"Cannot record the systems of the run: " + sysError("create", path, errno)};
  // Locked before the folder lock is released: a claim is never seen unheld.
  if (flockRetrying(fd, LOCK_EX) != 0) {
    int err = errno;
    ::unlink(path.c_str());
    ::close(fd);
    return Error{"Cannot record the systems of the run: " + sysError("lock", path, err)};
  }
  nlohmann::json j = {{"operation", operation}, {"pid", static_cast<long>(::getpid())}, {"targets", wanted}};
  if (auto bad = writeAll(fd, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), path)) {
    ::unlink(path.c_str());
    ::close(fd);
    return Error{"Cannot record the systems of the run: " + bad->message};
  }
  return std::make_unique<Claim>(dir_, path, fd);
}

Result<std::string> ExclusiveTargets::Conflict(const std::vector<std::string>& targets) {
  auto lock = FolderLock::Take(dir_);
  if (!lock.ok()) return Error{"Cannot check which systems are in use: " + lock.error().message};
  return conflictAmong(readClaims(dir_), NormalizeTargets(targets));
}

Result<std::vector<ActiveRunClaim>> ExclusiveTargets::Active() {
  auto lock = FolderLock::Take(dir_);
  if (!lock.ok()) return Error{"Cannot check which systems are in use: " + lock.error().message};
  return readClaims(dir_);
}

}  // namespace orvik::guiapp
