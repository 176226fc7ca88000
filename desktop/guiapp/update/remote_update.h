#pragma once
// Records and helpers of the remote update operations: firmware updates of
// managed systems reached through their BMC, their operating system or a list of
// systems or blades.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/guiapp/backend/backend.h"
#include "desktop/guiapp/update/local_update.h"
#include "desktop/guiapp/records.h"
#include "internal/model/update_commands.h"

namespace orvik::guiapp {

struct RemoteUpdateRequest : UpdateOptions {
  std::string remoteInterface;
  std::string bmcIp;
  std::string bmcUsername;
  std::string bmcPassword;
  std::string osIp;
  std::string osUsername;
  std::string osPassword;
  std::string systemList;
  std::string bladeList;
  bool powerOnCheck = false;
  std::string rackCfg;
  std::string backendUsername;
  std::string backendPassword;
};
// Lenient: missing keys and members of another type give zero values; a firmware
// list entry that is not a boolean is left out. No to_json: the request carries
// passwords.
void from_json(const json& j, RemoteUpdateRequest& v);

struct RemoteUpdateInterfaceLists {
  std::vector<std::string> nonCMM;
  std::vector<std::string> cmm;
};
void to_json(json& j, const RemoteUpdateInterfaceLists& v);  // both keys always present

struct BundleIDsResponse {
  bool ok = false;
  bool cancelled = false;
  uint64_t operationId = 0;
  std::string error;
  std::vector<OperationError> errors;
  std::string output;
  std::string ppm;
  std::vector<std::string> bundleIds;
};
void to_json(json& j, const BundleIDsResponse& v);

// The command record of a request; `Poweroff` and `PPM` stay empty.
model::RemoteUpdateCommand toRemoteUpdateCommand(const RemoteUpdateRequest& req);

// A request reduced to what its interface uses: the system list only for the
// "(Multi)" interfaces, the blade list only for the blade interfaces. A list left
// over from an earlier choice on the screen must not name the targets of a run
// that does not pass it to the tool.
RemoteUpdateRequest scopedToInterface(RemoteUpdateRequest req);

// The backend credentials of the login session, filled in when both backend fields
// are empty, the interface reaches the repository through the managed system's
// operating system, an RC file is named and it selects the on-premises backend.
// `repoIsProxy` is asked only when everything else holds.
RemoteUpdateRequest withSessionBackendCreds(RemoteUpdateRequest req,
                                            const std::optional<BackendCredentials>& session,
                                            const std::function<bool(const std::string&)>& repoIsProxy);

// Target identifiers of in-band and Redfish-host-interface runs repaired from the
// system list or the OS address; other interfaces get the list unchanged.
std::vector<TargetOutcome> applyRemoteINBRHITargetIDs(const std::vector<TargetOutcome>& outcomes,
                                                      const RemoteUpdateRequest& req);

}  // namespace orvik::guiapp
