#include "internal/service/update/arg_safety.h"

namespace orvik::update {

MaybeError CheckOptionValue(const std::string& value, const std::string& label) {
  if (!value.empty() && value.front() == '-') return Error{label + " must not start with \"-\"."};
  return std::nullopt;
}

std::string SafePathArg(const std::string& path) {
  if (!path.empty() && path.front() == '-') return "./" + path;
  return path;
}

MaybeError CheckFirmwareNames(const std::map<std::string, bool>& firmwareList) {
  for (const auto& [name, selected] : firmwareList) {
    if (!selected) continue;
    if (auto err = CheckOptionValue(name, "Firmware name")) return err;
    if (name.find(';') != std::string::npos) return Error{"Firmware name must not contain \";\"."};
  }
  return std::nullopt;
}

}  // namespace orvik::update
