#include "internal/infra/tokenrefresh/token_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal/infra/fileio/fileio.h"
#include "internal/infra/tokenrefresh/paths.h"
#include "internal/infra/tokenrefresh/protect.h"

namespace orvik::tokenrefresh {
namespace {

// A token file is a few kilobytes; this bounds what a damaged one can cost.
constexpr size_t kMaxTokenFileBytes = 1 << 20;

std::string dirOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// An advisory lock on "token.lock" beside the token, shared by every writer (the
// application and the tool), so a check-then-replace is not interleaved.
class FileLock {
 public:
  explicit FileLock(const std::string& dir) {
    std::string path = dir + "/token.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      error_ = "cannot open lock file " + path + ": " + std::strerror(errno);
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = "cannot lock " + path + ": " + std::strerror(errno);
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

Result<TokenData> readTokenAt(const std::string& path) {
  auto bytes = fileio::ReadRegularFile(path, kMaxTokenFileBytes, fileio::ErrorText::ReasonOnly);
  if (!bytes) return MakeError("token file not found: " + bytes.error().message);
  auto plain = Unprotect(*bytes);
  if (!plain) return MakeError("failed to decrypt token: " + plain.error().message);
  return DecodeTokenPayload(*plain, NowUnix());
}

MaybeError checkTokens(const std::string& access, const std::string& refresh) {
  if (access.empty()) return Error{"access token is empty"};
  if (!IsTokenText(access)) return Error{"access token contains characters that are not allowed"};
  if (!refresh.empty() && !IsTokenText(refresh)) {
    return Error{"refresh token contains characters that are not allowed"};
  }
  return std::nullopt;
}

Result<std::string> protectedPayload(const std::string& access, const std::string& refresh, int64_t expiresIn) {
  if (auto err = checkTokens(access, refresh)) return *err;
  TokenData t{access, refresh, expiresIn, static_cast<double>(NowUnix())};
  auto blob = Protect(EncodeTokenPayload(t));
  if (!blob) return MakeError("token protection failed: " + blob.error().message);
  return blob;
}

}  // namespace

int64_t NowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool TokenData::IsExpiredAt(int64_t nowUnix) const {
  return static_cast<double>(ExpiresIn) + IssuedAt <= static_cast<double>(nowUnix);
}

bool TokenData::IsExpired() const { return IsExpiredAt(NowUnix()); }

bool IsTokenText(std::string_view token) {
  for (char c : token) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.';
    if (!ok) return false;
  }
  return true;
}

Result<TokenData> DecodeTokenPayload(std::string_view text, int64_t nowUnix) {
  std::string_view pieces[4];
  size_t count = 0;
  while (count < 3) {
    auto nl = text.find('\n');
    if (nl == std::string_view::npos) break;
    pieces[count++] = text.substr(0, nl);
    text.remove_prefix(nl + 1);
  }
  pieces[count++] = text;

  TokenData t;
  if (pieces[0].empty()) return MakeError("token payload is malformed (missing access_token)");
  t.AccessToken = std::string(pieces[0]);
  if (count >= 2) t.RefreshToken = std::string(pieces[1]);
  t.ExpiresIn = kDefaultLifetimeSeconds;
  if (count >= 3) {
    std::string_view n = pieces[2];
    if (!n.empty() && n.front() == '+') n.remove_prefix(1);
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
    if (n.empty() || ec != std::errc() || ptr != n.data() + n.size() || (pieces[2].front() == '+' && n.front() == '-')) {
      return MakeError("token payload is malformed (invalid expires_in)");
    }
    t.ExpiresIn = v;
  }
  t.IssuedAt = static_cast<double>(nowUnix);
  if (count >= 4 && !pieces[3].empty()) {
    std::string s(pieces[3]);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // A value that is not a plain finite number counts as absent.
    if (end == s.c_str() + s.size() && std::isfinite(v) && !std::isspace(static_cast<unsigned char>(s.front()))) {
      t.IssuedAt = v;
    }
  }
  return t;
}

std::string EncodeTokenPayload(const TokenData& t) {
  char tail[64];
  std::snprintf(tail, sizeof tail, "%lld\n%f", static_cast<long long>(t.ExpiresIn), t.IssuedAt);
  return t.AccessToken + "\n" + t.RefreshToken + "\n" + tail;
}

Result<TokenData> ReadToken() {
  auto path = TokenFilePath();
  if (!path) return path.error();
  return readTokenAt(*path);
}

MaybeError StoreToken(const std::string& accessToken, const std::string& refreshToken, int64_t expiresIn) {
  auto path = TokenFilePath();
  if (!path) return path.error();
  auto blob = protectedPayload(accessToken, refreshToken, expiresIn);
  if (!blob) return blob.error();
  std::string dir = dirOf(*path);
  if (auto err = EnsurePrivateDir(dir)) return err;
  FileLock lock(dir);
  if (!lock.error().empty()) return Error{lock.error()};
  return WriteFileAtomically(*path, *blob);
}

Result<StoreOutcome> StoreTokenIfUnchanged(const std::string& expectedAccessToken, const std::string& accessToken,
                                           const std::string& refreshToken, int64_t expiresIn) {
  auto path = TokenFilePath();
  if (!path) return path.error();
  auto blob = protectedPayload(accessToken, refreshToken, expiresIn);
  if (!blob) return blob.error();
  std::string dir = dirOf(*path);
  if (auto err = EnsurePrivateDir(dir)) return *err;
  FileLock lock(dir);
  if (!lock.error().empty()) return Error{lock.error()};
  auto current = readTokenAt(*path);
  // A file that is gone or unreadable was replaced or removed (a logout) meanwhile:
  // writing now would bring back a token the user gave up.
  if (!current || current->AccessToken != expectedAccessToken) return StoreOutcome::Superseded;
  if (auto err = WriteFileAtomically(*path, *blob)) return *err;
  return StoreOutcome::Stored;
}

}  // namespace orvik::tokenrefresh
