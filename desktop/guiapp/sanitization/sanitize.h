#pragma once
// Secure erase and server decommission through the facade: requests, the previews
// built from the disk-list files without running the tool, and the runs with their
// streamed output, disk rows and per-target cards.

#include <string>
#include <vector>

#include "desktop/guiapp/records.h"
#include "internal/model/erase_file.h"
#include "internal/service/decomserver/decom_server.h"
#include "internal/service/secureerase/secure_erase.h"

namespace orvik::guiapp {

struct SecureEraseRequest {
  bool isSingle = false;
  bool isEraseAction = false;
  bool enableBiosPwd = false;
  bool isOverwrite = false;
  std::string bmcIp;
  std::string bmcUsername;
  std::string bmcPassword;
  std::string systemList;
  std::string biosPasswordFile;
  std::string diskListFile;
  std::string rcFile;
};
// No to_json: the request carries a password.
void from_json(const json& j, SecureEraseRequest& v);

struct DecomServerRequest {
  bool isSingle = false;
  bool isDecom = false;
  bool enableBiosPwd = false;
  std::string bmcIp;
  std::string bmcUsername;
  std::string bmcPassword;
  std::string systemList;
  std::string biosPasswordFile;
  std::string diskListFile;
  std::string rcFile;
};
void from_json(const json& j, DecomServerRequest& v);

// The command records of a request. Only the fields of the chosen target mode are
// kept: a single target drops the system list, a system list drops the BMC
// address and credentials, so a value left over from the other mode can never
// change which systems a destructive run names.
secureerase::SecureEraseCommand toSecureEraseCommand(const SecureEraseRequest& req);
decomserver::DecomServerCommand toDecomServerCommand(const DecomServerRequest& req);

std::vector<DiskListEntry> toDiskListEntries(const std::vector<model::DiskListEntry>& rows);

// "Action: Erase" or "Action: Generate disk list", the targets and the details.
std::string formatSecureErasePreview(const model::SecureErasePreview& p);
std::string formatDecomServerPreview(const model::DecomServerPreview& p);

// The disk-list file each target of a generation writes, and whether it exists
// now. Targets are the trimmed, non-empty lines of `ipText`.
std::vector<DiskListPlanEntry> buildDiskListPlan(const secureerase::SecureEraseCommand& cmd,
                                                 const std::string& ipText);

}  // namespace orvik::guiapp
