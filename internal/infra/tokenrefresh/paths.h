#pragma once
// Per-user locations of the token file and its key, and the file-system checks
// both rely on.

#include <string>

#include "internal/infra/base/result.h"

namespace orvik::tokenrefresh {

// "<root>/ridorivo/token.dpapi" where root is APPDATA when set and non-empty,
// else $XDG_CONFIG_HOME, else ~/.config.
Result<std::string> TokenFilePath();

// The user's configuration root as above (without "ridorivo").
Result<std::string> ConfigRoot();
// $XDG_DATA_HOME or ~/.local/share.
Result<std::string> DataRoot();

// Creates `dir` (and missing parents) with mode 0700 when absent.
MaybeError EnsurePrivateDir(const std::string& dir);
// Fails unless `dir` is a real directory (not a link) owned by the current user
// that neither group nor others can access.
MaybeError CheckPrivateDir(const std::string& dir);

// Replaces `path` whole: writes a temporary file (mode 0600) in the same folder,
// flushes it and renames it over the target, so readers never see a partial file.
MaybeError WriteFileAtomically(const std::string& path, const std::string& data);

}  // namespace orvik::tokenrefresh
