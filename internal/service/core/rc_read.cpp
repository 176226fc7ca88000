#include "internal/service/core/rc_read.h"

#include "internal/infra/base/strings.h"
#include "internal/model/rc_model.h"

namespace orvik::core {

Result<std::string> GetRepoMode(const std::string& rcPath) {
  std::string path = str::Trim(rcPath);
  if (path.empty()) return MakeError("RC path is required");
  auto rc = model::ReadRcStructFromFile(path);
  if (!rc) return rc.error();
  switch (rc->RepoSource) {
    case 0: return std::string("Online");
    case 1: return std::string("OnPrem");
    case 2: return std::string("Offline");
    default: return MakeError("unknown RepositorySourceId: " + std::to_string(rc->RepoSource));
  }
}

bool IsRepoSourceProxy(const std::string& rcPath) {
  auto rc = model::ReadRcStructFromFile(rcPath);
  return rc && rc->RepoSource == 1;
}

std::string NormalizeGatewayURL(const std::string& url) {
  std::string u = str::Trim(url);
  while (u.size() > 1 && u.back() == '/') u.pop_back();
  return u;
}

std::string GetGatewayURL(const std::string& rcPath) {
  auto rc = model::ReadRcStructFromFile(rcPath);
  if (!rc) return "";
  for (const auto& opt : rc->RepoSourceOption) {
    if (opt.ID == 1 && !opt.URL.empty()) return NormalizeGatewayURL(opt.URL.front());
  }
  return "";
}

}  // namespace orvik::core
