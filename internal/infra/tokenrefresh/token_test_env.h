#pragma once
// Test helpers: a private APPDATA folder per test, and unsigned JWTs with a
// chosen payload.

#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace orvik::tokenrefresh::testenv {

// Points APPDATA at a fresh temporary folder for the life of the object.
class AppDataDir {
 public:
  AppDataDir() {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("orvik_token_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (const char* old = std::getenv("APPDATA")) saved_ = old, hadOld_ = true;
    ::setenv("APPDATA", dir_.c_str(), 1);
  }
  ~AppDataDir() {
    if (hadOld_) {
      ::setenv("APPDATA", saved_.c_str(), 1);
    } else {
      ::unsetenv("APPDATA");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path tokenFile() const { return dir_ / "ridorivo" / "token.dpapi"; }
  std::filesystem::path keyFile() const { return dir_ / "ridorivo" / "token.key"; }

 private:
  std::filesystem::path dir_;
  std::string saved_;
  bool hadOld_ = false;
};

inline std::string Base64URL(const std::string& bytes) {
  if (sodium_init() < 0) return {};
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// "header.payload.signature" with the given JSON payload text.
inline std::string MakeJwt(const std::string& payloadJson) {
  return Base64URL(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64URL(payloadJson) + ".c2lnbmF0dXJl";
}

inline std::string JwtExpiringAt(int64_t exp) { return MakeJwt("{\"sub\":\"admin\",\"exp\":" + std::to_string(exp) + "}"); }

}  // namespace orvik::tokenrefresh::testenv
