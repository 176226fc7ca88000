#pragma once
// JSON conventions of the application: records omit empty members, files the
// tool writes are matched without regard to case, and every text sent out
// survives invalid UTF-8.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvik::jsonutil {

using json = nlohmann::json;

// Sets j[key] = value unless value is empty: "", false, 0 or an empty list.
template <class T>
void PutIfNotEmpty(json& j, const char* key, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    if (value) j[key] = value;
  } else if constexpr (std::is_arithmetic_v<T>) {
    if (value != 0) j[key] = value;
  } else {
    if (!value.empty()) j[key] = value;
  }
}

// Lenient reading of requests: a missing or null key, or a value of another
// type, leaves `out` unchanged (the zero value).
template <class T>
void GetIfPresent(const json& j, const char* key, T& out) {
  if (!j.is_object()) return;
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  try {
    it->get_to(out);
  } catch (const json::exception&) {
  }
}

// Finds a member whose name equals `key` ignoring ASCII case; exact match wins.
const json* FindMemberFold(const json& obj, std::string_view key);

// Serialises with invalid UTF-8 replaced by U+FFFD instead of failing.
std::string Dump(const json& j, int indent = -1);

}  // namespace orvik::jsonutil
