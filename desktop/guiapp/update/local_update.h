#pragma once
// Records of the local update operations: the request the Local Update screen
// sends and the firmware list it asks for (also answered by the remote firmware
// query).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "desktop/guiapp/records.h"
#include "internal/infra/base/json_util.h"
#include "internal/model/update_commands.h"

namespace orvik::guiapp {

// The options the local and the remote update requests share, as the command
// records share model::Command.
struct UpdateOptions {
  bool isBundle = false;
  bool forward = false;
  bool skipCurpkgCheck = false;
  bool skipDependCheck = false;
  bool reboot = false;
  std::string rollbackVersion;
  std::string updateTargetVersion;
  std::map<std::string, bool> firmwareList;
  std::string firmwareCfg;
  std::string rcFile;
};
// Lenient as the requests' from_json; a firmware list entry that is not a boolean
// is left out.
void readUpdateOptions(const json& j, UpdateOptions& v);
void fillCommandOptions(const UpdateOptions& v, model::Command& c);

struct LocalUpdateRequest : UpdateOptions {
  std::string localInterface;  // "Inband" or "Redfish Host Interface"
  std::string action;          // "--force_init" or "--continue"
  std::string bmcUsername;
  std::string bmcPassword;
  bool poweroff = false;
};
// Lenient: missing keys, and members of another type, give zero values; a
// firmware list entry that is not a boolean is left out. There is deliberately no
// to_json: the request carries a password.
void from_json(const json& j, LocalUpdateRequest& v);

struct FirmwareListResponse {
  bool ok = false;
  bool cancelled = false;
  uint64_t operationId = 0;
  std::string error;
  std::vector<OperationError> errors;
  std::string output;
  std::string ppm;
  std::vector<std::string> firmwareTypes;
  std::vector<std::string> bundleIds;
};
void to_json(json& j, const FirmwareListResponse& v);

// The members the firmware list and the bundle list answers share.
template <class Response>
void putQueryFields(json& j, const Response& v) {
  j = json{{"ok", v.ok}};
  jsonutil::PutIfNotEmpty(j, "cancelled", v.cancelled);
  jsonutil::PutIfNotEmpty(j, "operationId", v.operationId);
  jsonutil::PutIfNotEmpty(j, "error", v.error);
  jsonutil::PutIfNotEmpty(j, "errors", v.errors);
  jsonutil::PutIfNotEmpty(j, "output", v.output);
  jsonutil::PutIfNotEmpty(j, "ppm", v.ppm);
}

// The command record of a request; `IsContinue` exactly when the action is
// "--continue".
model::LocalUpdateCommand toLocalUpdateCommand(const LocalUpdateRequest& req);

}  // namespace orvik::guiapp
