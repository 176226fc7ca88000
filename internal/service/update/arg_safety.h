#pragma once
// The tool reads its command line option by option: a value that begins with "-"
// would be taken as an option of its own and could change what the command does.
// These helpers keep outside values in the value position.

#include <map>
#include <string>

#include "internal/infra/base/result.h"

namespace orvik::update {

// Refuses a value that the tool would read as an option. `label` names the field
// in the message ("BMC username" gives `BMC username must not start with "-".`).
MaybeError CheckOptionValue(const std::string& value, const std::string& label);

// A path that begins with "-" is relative, so "./" in front names the same file
// without looking like an option. Other paths are returned unchanged.
std::string SafePathArg(const std::string& path);

// The selected firmware names are joined with ";" into one value: a name must
// neither look like an option nor contain the separator.
MaybeError CheckFirmwareNames(const std::map<std::string, bool>& firmwareList);

}  // namespace orvik::update
