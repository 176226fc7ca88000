#pragma once
// Reading the expiry of a JWT access token, without verifying it: the backend
// verifies; the application only needs to know when to refresh.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvik::tokenrefresh {

// Decodes unpadded URL-safe base64; absent for any other text (padding included).
std::optional<std::string> DecodeBase64URL(std::string_view text);

// The "exp" claim as Unix seconds; 0 when the token, its payload or the claim
// cannot be read or the claim is not a whole number.
int64_t GetJwtExp(std::string_view token);

// True when the token expires within `seconds` of `nowUnix`, or its expiry cannot
// be read.
bool IsTokenExpiringWithin(std::string_view token, int64_t seconds);
bool IsTokenExpiringWithinAt(std::string_view token, int64_t seconds, int64_t nowUnix);

}  // namespace orvik::tokenrefresh
