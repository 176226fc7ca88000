// Reading a JWT's expiry without verifying it, and the unpadded URL-safe base64
// it is written in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/scratch_file.h"
#include "internal/infra/tokenrefresh/jwt.h"

using namespace orvik;
using namespace orvik::tokenrefresh;

namespace {

bool IsBase64URL(std::string_view s) {
  for (char c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return s.size() % 4 != 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto decoded = DecodeBase64URL(in);
  // Non-canonical final characters may be refused; other alphabets never pass.
  if (decoded && !IsBase64URL(in)) fuzz::Fail("base64url accepts text outside its alphabet", "", in);
  if (decoded && decoded->size() != in.size() * 3 / 4) {
    fuzz::Fail("base64url decodes to a wrong length", std::to_string(in.size() * 3 / 4), std::to_string(decoded->size()));
  }

  const int64_t exp = GetJwtExp(in);
  // An unreadable expiry (0) counts as expiring; a readable one compares with now.
  if (exp == 0 && !IsTokenExpiringWithinAt(in, 0, 0)) fuzz::Fail("unreadable expiry is not expiring", "", in);
  IsTokenExpiringWithinAt(in, 60, 1700000000);
  IsTokenExpiringWithin(in, 600);
  return 0;
}
