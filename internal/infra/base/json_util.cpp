#include "internal/infra/base/json_util.h"

#include "internal/infra/base/strings.h"

namespace orvik::jsonutil {

const json* FindMemberFold(const json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto exact = obj.find(std::string(key));
  if (exact != obj.end()) return &*exact;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (str::EqualFold(it.key(), key)) return &it.value();
  }
  return nullptr;
}

std::string Dump(const json& j, int indent) {
  return j.dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace orvik::jsonutil
