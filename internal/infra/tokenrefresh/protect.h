#pragma once
// The data-protection seam: binds the token file to the current user, the role
// the Windows data-protection service plays there. On Linux the secret is a
// random per-user key kept in a private file; the blob is authenticated, so a
// wrong key or a damaged file is a read error, never garbage.

#include <string>

#include "internal/infra/base/result.h"

namespace orvik::tokenrefresh {

// Encrypts `plain` for the current user, creating the user's key on first use.
Result<std::string> Protect(const std::string& plain);
// Decrypts a blob made by Protect. Fails (never crashes) on an empty, truncated,
// foreign or tampered blob, a missing key, or a key file that other users could
// read or replace.
Result<std::string> Unprotect(const std::string& blob);

// Where the key lives: with APPDATA set, "<APPDATA>/ridorivo/token.key"; otherwise
// under the user's data directory ($XDG_DATA_HOME or ~/.local/share), apart from
// the token itself, so a copied configuration folder does not carry its key.
Result<std::string> KeyFilePath();

}  // namespace orvik::tokenrefresh
