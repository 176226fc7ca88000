#include "internal/infra/tokenrefresh/token_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "internal/infra/tokenrefresh/jwt.h"
#include "internal/infra/tokenrefresh/paths.h"
#include "internal/infra/tokenrefresh/protect.h"
#include "internal/infra/tokenrefresh/token_test_env.h"

namespace orvik::tokenrefresh {
namespace {

constexpr int64_t kNow = 1700000000;

TEST(TokenPayload, DecodesByLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: decodes
    std::string access, refresh;
    int64_t expiresIn;
    double issuedAt;
  };
  const Case cases[] = {
      {"full", "a.b.c\nrefresh\n600\n1690000000.500000", "", "a.b.c", "refresh", 600, 1690000000.5},
      {"access only takes defaults", "tok", "", "tok", "", 900, double(kNow)},
      {"empty refresh line", "tok\n", "", "tok", "", 900, double(kNow)},
      {"no issue time", "tok\nr\n60", "", "tok", "r", 60, double(kNow)},
      {"issue time not a number", "tok\nr\n60\nsoon", "", "tok", "r", 60, double(kNow)},
      {"extra lines belong to the issue time", "tok\nr\n60\n5\n6", "", "tok", "r", 60, double(kNow)},
      {"signed lifetime", "tok\nr\n+60\n5", "", "tok", "r", 60, 5},
      {"empty access line", "\nr\n60\n5", "token payload is malformed (missing access_token)", "", "", 0, 0},
      {"empty payload", "", "token payload is malformed (missing access_token)", "", "", 0, 0},
      {"empty lifetime line", "tok\nr\n\n5", "token payload is malformed (invalid expires_in)", "", "", 0, 0},
      {"lifetime with CR", "tok\nr\n900\r\n5", "token payload is malformed (invalid expires_in)", "", "", 0, 0},
      {"lifetime fraction", "tok\nr\n9.5", "token payload is malformed (invalid expires_in)", "", "", 0, 0},
      {"lifetime overflow", "tok\nr\n99999999999999999999", "token payload is malformed (invalid expires_in)", "", "",
       0, 0},
  };
  for (const auto& c : cases) {
    auto t = DecodeTokenPayload(c.text, kNow);
    if (!c.error.empty()) {
      ASSERT_FALSE(t.ok()) << c.name;
      EXPECT_EQ(t.error().message, c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(t.ok()) << c.name << ": " << t.error().message;
    EXPECT_EQ(t->AccessToken, c.access) << c.name;
    EXPECT_EQ(t->RefreshToken, c.refresh) << c.name;
    EXPECT_EQ(t->ExpiresIn, c.expiresIn) << c.name;
    EXPECT_DOUBLE_EQ(t->IssuedAt, c.issuedAt) << c.name;
  }
}

TEST(TokenPayload, EncodesWithSixDecimalsAndExpiresAtTheBoundary) {
  TokenData t{"a.b.c", "r", 1000, double(kNow - 1000)};
  EXPECT_EQ(EncodeTokenPayload(t), "a.b.c\nr\n1000\n1699999000.000000");
  EXPECT_TRUE(t.IsExpiredAt(kNow));
  EXPECT_FALSE(t.IsExpiredAt(kNow - 1));
  auto fresh = DecodeTokenPayload("only", kNow);
  ASSERT_TRUE(fresh.ok());
  EXPECT_FALSE(fresh->IsExpiredAt(kNow));
}

TEST(TokenText, AcceptsOnlyTheJwtAlphabet) {
  EXPECT_TRUE(IsTokenText("eyJ.abc-_.XYZ09"));
  EXPECT_TRUE(IsTokenText(""));
  for (const char* bad : {"a\nb", "a\r", "a b", "a+b", "a/b", "a=", "tok\"en"}) EXPECT_FALSE(IsTokenText(bad)) << bad;
}

TEST(TokenPaths, FollowAppDataThenXdgThenHome) {
  const char* names[] = {"APPDATA", "XDG_CONFIG_HOME", "HOME"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
  }
  ::setenv("HOME", "/home/op", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  ::setenv("APPDATA", "/appdata", 1);
  EXPECT_EQ(*TokenFilePath(), "/appdata/ridorivo/token.dpapi");
  EXPECT_EQ(*KeyFilePath(), "/appdata/ridorivo/token.key");
  ::setenv("APPDATA", "", 1);
  EXPECT_EQ(*TokenFilePath(), "/cfg/ridorivo/token.dpapi");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(*KeyFilePath(), "/home/op/.local/share/ridorivo/token.key");
  ::unsetenv("APPDATA");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(*TokenFilePath(), "/home/op/.config/ridorivo/token.dpapi");
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      ::setenv(names[i], saved[i].c_str(), 1);
    } else {
      ::unsetenv(names[i]);
    }
  }
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(TokenFile, StoresProtectedPrivateFileAndReadsItBack) {
  testenv::AppDataDir env;
  std::string access = testenv::JwtExpiringAt(kNow + 600);
  ASSERT_FALSE(StoreToken(access, "refresh-token-1", 600));
  EXPECT_EQ(modeOf(env.tokenFile()), 0600u);
  EXPECT_EQ(modeOf(env.tokenFile().parent_path()), 0700u);
  EXPECT_EQ(modeOf(env.keyFile()), 0600u);
  std::string onDisk = slurp(env.tokenFile());
  EXPECT_EQ(onDisk.find("refresh-token-1"), std::string::npos);
  EXPECT_EQ(onDisk.find(access.substr(0, 20)), std::string::npos);

  auto t = ReadToken();
  ASSERT_TRUE(t.ok()) << t.error().message;
  EXPECT_EQ(t->AccessToken, access);
  EXPECT_EQ(t->RefreshToken, "refresh-token-1");
  EXPECT_EQ(t->ExpiresIn, 600);
  EXPECT_NEAR(t->IssuedAt, double(NowUnix()), 5);

  // Tokens that would break the payload's lines are refused, and the file stays.
  ASSERT_TRUE(StoreToken("evil\n0\n0", "", 10).has_value());
  EXPECT_EQ(ReadToken()->AccessToken, access);
}

TEST(TokenFile, DamagedOrForeignFilesAreReadErrors) {
  testenv::AppDataDir env;
  EXPECT_EQ(ReadToken().error().message.rfind("token file not found: ", 0), 0u);
  ASSERT_FALSE(StoreToken("a.b.c", "r", 60));
  const std::string good = slurp(env.tokenFile());
  auto writeBlob = [&](const std::string& bytes) { std::ofstream(env.tokenFile(), std::ios::binary) << bytes; };

  struct Case {
    const char* name;
    std::string blob;
    std::string reason;
  };
  std::string flipped = good;
  flipped.back() ^= 0x01;
  std::string otherVersion = good;
  otherVersion[4] = 2;
  const Case cases[] = {
      {"empty file", "", "token data is empty"},
      {"truncated", good.substr(0, 20), "token data is truncated"},
      {"header only", good.substr(0, 5), "token data is truncated"},
      {"plain text", "a.b.c\nr\n60\n1", "token data is not in the protected format"},
      {"tampered", flipped, "authentication failed"},
      {"other version", otherVersion, "unsupported token format version 2"},
  };
  for (const auto& c : cases) {
    writeBlob(c.blob);
    auto t = ReadToken();
    ASSERT_FALSE(t.ok()) << c.name;
    EXPECT_EQ(t.error().message.rfind("failed to decrypt token: ", 0), 0u) << c.name << ": " << t.error().message;
    EXPECT_NE(t.error().message.find(c.reason), std::string::npos) << c.name << ": " << t.error().message;
  }

  // Another user's key (a different key file) cannot open the blob.
  writeBlob(good);
  std::string key = slurp(env.keyFile());
  key[0] ^= 0x55;
  std::filesystem::remove(env.keyFile());
  {
    std::ofstream(env.keyFile(), std::ios::binary) << key;
  }
  std::filesystem::permissions(env.keyFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_NE(ReadToken().error().message.find("authentication failed"), std::string::npos);

  // A key others could read is refused rather than used.
  std::filesystem::permissions(env.keyFile(), std::filesystem::perms::group_read, std::filesystem::perm_options::add);
  auto loose = ReadToken();
  ASSERT_FALSE(loose.ok());
  EXPECT_NE(loose.error().message.find("accessible by other users"), std::string::npos) << loose.error().message;
  EXPECT_TRUE(StoreToken("a.b.c", "", 60).has_value());

  // So is a key folder others can enter.
  std::filesystem::permissions(env.keyFile(), std::filesystem::perms::group_read, std::filesystem::perm_options::remove);
  std::filesystem::permissions(env.keyFile().parent_path(), std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  EXPECT_NE(ReadToken().error().message.find("key directory"), std::string::npos);
}

TEST(TokenFile, ConditionalStoreKeepsANewerToken) {
  testenv::AppDataDir env;
  ASSERT_FALSE(StoreToken("old.token.a", "r1", 60));
  auto stored = StoreTokenIfUnchanged("old.token.a", "new.token.b", "r2", 120);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*stored, StoreOutcome::Stored);
  auto superseded = StoreTokenIfUnchanged("old.token.a", "late.token.c", "r3", 120);
  ASSERT_TRUE(superseded.ok());
  EXPECT_EQ(*superseded, StoreOutcome::Superseded);
  EXPECT_EQ(ReadToken()->AccessToken, "new.token.b");
  std::filesystem::remove(env.tokenFile());
  EXPECT_EQ(*StoreTokenIfUnchanged("new.token.b", "after.logout.d", "", 60), StoreOutcome::Superseded);
  EXPECT_FALSE(std::filesystem::exists(env.tokenFile()));
}

}  // namespace
}  // namespace orvik::tokenrefresh
