#pragma once
// Single settings of an RC file that several features need: the repository mode,
// whether the backend proxy is the repository source, and the gateway URL.

#include <string>

#include "internal/infra/base/result.h"

namespace orvik::core {

// "Online" (Gitea server, source 0), "OnPrem" (backend proxy, 1) or "Offline"
// (mirror file, 2; also an empty or absent RepositorySourceId). Fails with "RC path is required" for a blank path, with the
// reader's message for an unreadable file, and "unknown RepositorySourceId: N".
Result<std::string> GetRepoMode(const std::string& rcPath);

// True when the RC file reads and its repository source is the backend proxy (1);
// false on any read error.
bool IsRepoSourceProxy(const std::string& rcPath);

// The first URL of the first repository option with ID 1 that has a URL, trimmed
// and without trailing "/" (a lone "/" stays); empty when the file cannot be read
// or has no such option.
std::string GetGatewayURL(const std::string& rcPath);

// Trims white space and removes trailing "/" while more than one character remains.
std::string NormalizeGatewayURL(const std::string& url);

}  // namespace orvik::core
