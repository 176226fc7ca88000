#pragma once
// The backend token file shared with the service tool: its payload, its expiry
// rule, and reading and replacing it under the user's data protection.

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/infra/base/result.h"

namespace orvik::tokenrefresh {

inline constexpr int64_t kDefaultLifetimeSeconds = 900;

struct TokenData {
  std::string AccessToken;
  std::string RefreshToken;
  int64_t ExpiresIn = 0;  // lifetime in seconds
  double IssuedAt = 0;    // Unix seconds

  // True when the lifetime has run out at `nowUnix` (whole seconds); the
  // boundary itself counts as expired.
  bool IsExpiredAt(int64_t nowUnix) const;
  bool IsExpired() const;
};

int64_t NowUnix();

// Payload text: access token, refresh token, lifetime, issue time, one per line.
// Missing lines take defaults (empty, 900, `nowUnix`); an empty first line or a
// lifetime that is not a decimal integer is an error.
Result<TokenData> DecodeTokenPayload(std::string_view text, int64_t nowUnix);
std::string EncodeTokenPayload(const TokenData& token);

// Tokens are JWTs or opaque strings of the same alphabet (letters, digits, "-",
// "_", "."); anything else could break the payload's lines or an HTTP header.
bool IsTokenText(std::string_view token);

// Reads and decodes the token file. Errors: the path's, "token file not found: ...",
// "failed to decrypt token: ...", or the payload's.
Result<TokenData> ReadToken();

// Replaces the token file with a new payload issued now.
MaybeError StoreToken(const std::string& accessToken, const std::string& refreshToken, int64_t expiresIn);

enum class StoreOutcome { Stored, Superseded };
// Like StoreToken, but only while the file still holds `expectedAccessToken`
// (checked and replaced under the file's lock). Superseded means the tool or
// another refresh wrote a newer token meanwhile, which is kept, or that the file
// was removed, which is respected.
Result<StoreOutcome> StoreTokenIfUnchanged(const std::string& expectedAccessToken, const std::string& accessToken,
                                           const std::string& refreshToken, int64_t expiresIn);

}  // namespace orvik::tokenrefresh
