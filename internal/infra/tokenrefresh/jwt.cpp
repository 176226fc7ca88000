#include "internal/infra/tokenrefresh/jwt.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "internal/infra/tokenrefresh/token_file.h"

namespace orvik::tokenrefresh {

std::optional<std::string> DecodeBase64URL(std::string_view text) {
  // libsodium's decoder lets some bytes above 0x7F through as if they were
  // base64 characters; only the URL-safe alphabet is base64 here.
  for (char c : text) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
    if (!alphabet) return std::nullopt;
  }
  if (sodium_init() < 0) return std::nullopt;
  std::string out(text.size() * 3 / 4 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

int64_t GetJwtExp(std::string_view token) {
  if (token.empty()) return 0;
  auto first = token.find('.');
  if (first == std::string_view::npos) return 0;
  auto second = token.find('.', first + 1);
  if (second == std::string_view::npos) return 0;
  auto payload = DecodeBase64URL(token.substr(first + 1, second - first - 1));
  if (!payload) return 0;
  auto claims = nlohmann::json::parse(*payload, nullptr, false);
  if (!claims.is_object()) return 0;
  auto exp = claims.find("exp");
  if (exp == claims.end()) return 0;
  if (exp->is_number_integer()) {
    if (exp->is_number_unsigned() && exp->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return 0;
    return exp->get<int64_t>();
  }
  return 0;
}

bool IsTokenExpiringWithinAt(std::string_view token, int64_t seconds, int64_t nowUnix) {
  int64_t exp = GetJwtExp(token);
  if (exp <= 0) return true;
  return nowUnix + seconds >= exp;
}

bool IsTokenExpiringWithin(std::string_view token, int64_t seconds) {
  return IsTokenExpiringWithinAt(token, seconds, NowUnix());
}

}  // namespace orvik::tokenrefresh
