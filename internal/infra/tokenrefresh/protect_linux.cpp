#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "internal/infra/tokenrefresh/paths.h"
#include "internal/infra/tokenrefresh/protect.h"

namespace orvik::tokenrefresh {
namespace {

// Blob layout: magic "RDTK", one version byte, the nonce, then the ciphertext with
// its tag. The header and the purpose label are authenticated as associated data,
// so a blob cannot be passed off as another version or another kind of secret.
constexpr unsigned char kMagic[4] = {'R', 'D', 'T', 'K'};
constexpr unsigned char kVersion = 1;
constexpr size_t kHeaderBytes = sizeof kMagic + 1;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr const char* kPurpose = "ridorivo_token";

struct Key {
  unsigned char bytes[kKeyBytes];
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

std::string associatedData(unsigned char version) {
  std::string ad(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
  ad += static_cast<char>(version);
  ad += kPurpose;
  return ad;
}

MaybeError initSodium() {
  if (sodium_init() < 0) return Error{"the cryptography library could not be initialised"};
  return std::nullopt;
}

std::string dirOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Reads the key; the file must be a regular file (no link) of the current user,
// private to it, and exactly one key long. Checked on every use: a key another
// account could read or swap is not a per-user key.
// `missing` is set when there is no key yet (neither folder nor file).
MaybeError loadKey(const std::string& path, Key& key, bool* missing = nullptr) {
  const std::string dir = dirOf(path);
  struct stat dst {};
  if (::lstat(dir.c_str(), &dst) != 0 && errno == ENOENT) {
    if (missing) *missing = true;
    return Error{"key file not found: " + path};
  }
  if (auto err = CheckPrivateDir(dir)) return Error{"key directory: " + err->message};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) {
      if (missing) *missing = true;
      return Error{"key file not found: " + path};
    }
    return Error{"cannot open key file " + path + ": " + std::strerror(errno)};
  }
  struct stat st {};
  std::string problem;
  if (::fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    problem = "not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    problem = "not owned by the current user";
  } else if ((st.st_mode & 077) != 0) {
    problem = "accessible by other users (mode must be 0600)";
  } else if (st.st_size != static_cast<off_t>(kKeyBytes)) {
    problem = "has the wrong size";
  } else {
    size_t got = 0;
    while (got < kKeyBytes) {
      ssize_t n = ::read(fd, key.bytes + got, kKeyBytes - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        problem = n < 0 ? std::strerror(errno) : "is truncated";
        break;
      }
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!problem.empty()) return Error{"key file " + path + " " + problem};
  return std::nullopt;
}

// Creates the key once. The new key is written to a private temporary file and
// linked into place, which fails if another process (the tool, another window)
// created the key meanwhile; then that key is used.
MaybeError createKey(const std::string& path) {
  std::string dir = dirOf(path);
  if (auto err = EnsurePrivateDir(dir)) return err;
  if (auto err = CheckPrivateDir(dir)) return Error{"key directory: " + err->message};
  Key key;
  randombytes_buf(key.bytes, sizeof key.bytes);
  std::string tmpl = path + ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return Error{"cannot create key file in " + dir + ": " + std::strerror(errno)};
  bool ok = ::fchmod(fd, 0600) == 0 &&
            ::write(fd, key.bytes, sizeof key.bytes) == static_cast<ssize_t>(sizeof key.bytes) &&
            ::fsync(fd) == 0;
  int err = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(tmpl.c_str());
    return Error{"cannot write key file " + path + ": " + std::strerror(err)};
  }
  if (::link(tmpl.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    err = errno;
    ::unlink(tmpl.c_str());
    return Error{"cannot create key file " + path + ": " + std::strerror(err)};
  }
  ::unlink(tmpl.c_str());
  return std::nullopt;
}

}  // namespace

Result<std::string> KeyFilePath() {
  if (const char* appData = std::getenv("APPDATA"); appData && *appData) {
    return std::string(appData) + "/ridorivo/token.key";
  }
  auto root = DataRoot();
  if (!root) return root.error();
  return *root + "/ridorivo/token.key";
}

Result<std::string> Protect(const std::string& plain) {
  if (auto err = initSodium()) return *err;
  if (plain.empty()) return MakeError("nothing to protect");
  auto path = KeyFilePath();
  if (!path) return path.error();
  Key key;
  bool missing = false;
  auto loaded = loadKey(*path, key, &missing);
  if (loaded && missing) {
    if (auto err = createKey(*path)) return *err;
    loaded = loadKey(*path, key);
  }
  if (loaded) return *loaded;

  std::string ad = associatedData(kVersion);
  std::string blob(kHeaderBytes + kNonceBytes + plain.size() + kTagBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  std::memcpy(out, kMagic, sizeof kMagic);
  out[sizeof kMagic] = kVersion;
  unsigned char* nonce = out + kHeaderBytes;
  randombytes_buf(nonce, kNonceBytes);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      nonce + kNonceBytes, &written, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
      reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr, nonce, key.bytes);
  blob.resize(kHeaderBytes + kNonceBytes + static_cast<size_t>(written));
  return blob;
}

Result<std::string> Unprotect(const std::string& blob) {
  if (auto err = initSodium()) return *err;
  if (blob.empty()) return MakeError("token data is empty");
  if (blob.size() < sizeof kMagic || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0) {
    return MakeError("token data is not in the protected format");
  }
  if (blob.size() < kHeaderBytes) return MakeError("token data is truncated");
  auto version = static_cast<unsigned char>(blob[sizeof kMagic]);
  if (version != kVersion) return MakeError("unsupported token format version " + std::to_string(version));
  if (blob.size() < kHeaderBytes + kNonceBytes + kTagBytes) return MakeError("token data is truncated");

  auto path = KeyFilePath();
  if (!path) return path.error();
  Key key;
  if (auto err = loadKey(*path, key)) return *err;

  std::string ad = associatedData(version);
  const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
  const unsigned char* nonce = in + kHeaderBytes;
  const unsigned char* cipher = nonce + kNonceBytes;
  size_t cipherLen = blob.size() - kHeaderBytes - kNonceBytes;
  std::string plain(cipherLen - kTagBytes, '\0');
  unsigned long long got = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &got, nullptr,
                                                 cipher, cipherLen, reinterpret_cast<const unsigned char*>(ad.data()),
                                                 ad.size(), nonce, key.bytes) != 0) {
    return MakeError("authentication failed (wrong key or damaged data)");
  }
  plain.resize(static_cast<size_t>(got));
  return plain;
}

}  // namespace orvik::tokenrefresh
