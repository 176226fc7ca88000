#include "internal/infra/tokenrefresh/jwt.h"

#include <gtest/gtest.h>

#include "internal/infra/tokenrefresh/token_test_env.h"

namespace orvik::tokenrefresh {
namespace {

using testenv::Base64URL;
using testenv::MakeJwt;

TEST(Jwt, ReadsExpiryClaim) {
  const std::string header = Base64URL(R"({"alg":"none"})");
  struct Case {
    const char* name;
    std::string token;
    int64_t exp;
  };
  const Case cases[] = {
      {"whole number", MakeJwt(R"({"exp":1700000000})"), 1700000000},
      {"negative", MakeJwt(R"({"exp":-5})"), -5},
      {"empty token", "", 0},
      {"one dot only", header + "." + Base64URL(R"({"exp":1})"), 0},
      {"padded payload", header + "." + Base64URL(R"({"exp":17})") + "==.sig", 0},
      {"standard alphabet", header + ".ab+/.sig", 0},
      {"fraction", MakeJwt(R"({"exp":1.5})"), 0},
      {"exponent", MakeJwt(R"({"exp":1e9})"), 0},
      {"string claim", MakeJwt(R"({"exp":"1700000000"})"), 0},
      {"beyond 64 bits", MakeJwt(R"({"exp":99999999999999999999})"), 0},
      {"no claim", MakeJwt(R"({"sub":"x"})"), 0},
      {"not an object", MakeJwt("[1,2]"), 0},
      {"not JSON", MakeJwt("exp"), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetJwtExp(c.token), c.exp) << c.name;
}

TEST(Jwt, PaddingMakesAnyWindowExpiring) {
  std::string padded = Base64URL(R"({"alg":"none"})") + "." + Base64URL(R"({"exp":4000000000})") + "=.sig";
  EXPECT_TRUE(IsTokenExpiringWithinAt(padded, 0, 1700000000));
  EXPECT_FALSE(IsTokenExpiringWithinAt(MakeJwt(R"({"exp":4000000000})"), 180, 1700000000));
}

TEST(Jwt, ExpiringWindowIncludesTheBoundary) {
  std::string token = testenv::JwtExpiringAt(1000);
  EXPECT_FALSE(IsTokenExpiringWithinAt(token, 179, 820));
  EXPECT_TRUE(IsTokenExpiringWithinAt(token, 180, 820));
  EXPECT_TRUE(IsTokenExpiringWithinAt(token, 0, 1001));
  EXPECT_TRUE(IsTokenExpiringWithinAt(MakeJwt(R"({"exp":0})"), 0, 0));
}

TEST(Base64Url, DecodesUnpaddedOnly) {
  EXPECT_EQ(DecodeBase64URL("aGk"), std::optional<std::string>("hi"));
  EXPECT_EQ(DecodeBase64URL(""), std::optional<std::string>(""));
  EXPECT_FALSE(DecodeBase64URL("aGk=").has_value());
  EXPECT_FALSE(DecodeBase64URL("a").has_value());
  EXPECT_FALSE(DecodeBase64URL("a b").has_value());
}

TEST(Base64Url, RefusesBytesOutsideTheAlphabet) {
  // Bytes above 0x7F are not base64 characters, wherever they stand.
  for (std::string_view text : {std::string_view("\x98yyJ"), std::string_view("eyJ\xff"), std::string_view("ab\xc3\xa9" "d")}) {
    EXPECT_FALSE(DecodeBase64URL(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace orvik::tokenrefresh
