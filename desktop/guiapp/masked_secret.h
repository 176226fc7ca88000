#pragma once
// Passwords read from the files the user edits (RC file, system lists, rack
// configs) never travel to the page in clear. A stored password is sent as this
// placeholder; when the placeholder comes back unchanged, the stored password
// is kept. It holds no white space or ASCII, so no valid typed password is
// mistaken for it in practice, and it passes the page's own field checks.

#include <string>
#include <string_view>

#include "internal/infra/base/strings.h"

namespace orvik::guiapp {

inline constexpr std::string_view kMaskedSecret = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

inline std::string MaskSecret(const std::string& value) {
  return value.empty() ? value : std::string(kMaskedSecret);
}
inline bool IsMaskedSecret(std::string_view value) { return str::TrimView(value) == kMaskedSecret; }

}  // namespace orvik::guiapp
