#pragma once
// Records of a firmware update request as the composers in internal/service/update
// read them. Field names follow the tool's own vocabulary so a reader can map each
// one to the option it produces.

#include <map>
#include <string>
#include <vector>

namespace orvik::model {

// The part shared by local and remote updates.
struct Command {
  bool Reboot = false;
  bool Poweroff = false;
  bool Forward = false;
  bool SkipCurpkgCheck = false;
  bool SkipDependCheck = false;
  bool IsBundle = false;  // whole bundle: no component selection is passed
  std::string RcFile;
  std::string RackCfg;  // remote only
  std::string PPM;      // carried along, never composed
  std::string RollbackVersion;
  std::string UpdateTargetVersion;
  std::vector<std::string> Cmd;  // the composed argument vector
  std::map<std::string, bool> MetadataList;
  std::map<std::string, bool> FirmwareList;  // a component counts only when true
  std::string FirmwareCfg;
};

// An update of the machine the application runs on.
struct LocalUpdateCommand : Command {
  bool IsContinue = false;
  std::string Action;          // "--force_init", "--continue" or "--dry-run"
  std::string LocalInterface;  // "Inband" or "Redfish Host Interface"
  std::string BMC_Username;
  std::string BMC_Password;
};

// An update of managed systems reached over the network.
struct RemoteUpdateCommand : Command {
  bool PowerOnCheck = false;
  std::string RemoteInterface;
  std::string BMC_IP;
  std::string BMC_Username;
  std::string BMC_Password;
  std::string OS_IP;
  std::string OS_Username;
  std::string OS_Password;
  std::string BladeList;
  std::string SystemList;
  std::string BackendUsername;
  std::string BackendPassword;
};

}  // namespace orvik::model
