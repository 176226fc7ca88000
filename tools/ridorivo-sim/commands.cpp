#include "tools/ridorivo-sim/commands.h"

namespace sim {

// Commands are declared here and defined in their own files.
int CmdLocalUpdate(const Args& args);
int CmdUserManagement(const Args& args);
int CmdSimGateway(const Args& args);
int CmdSystemIdentity(const Args& args);
int CmdBundleInfo(const Args& args);
int CmdBundleSync(const Args& args);
int CmdSecureErase(const Args& args);
int CmdDecomServer(const Args& args);
int CmdRemoteUpdate(const Args& args);

const std::map<std::string, CommandFn>& Commands() {
  static const std::map<std::string, CommandFn> table = {
      {"LocalUpdate", CmdLocalUpdate},
      {"UserManagement", CmdUserManagement},
      {"SimGateway", CmdSimGateway},
      {"GetSystemIdentity", CmdSystemIdentity},
      {"getbundleinfo", CmdBundleInfo},
      {"BundleSync", CmdBundleSync},
      {"SecureErase", CmdSecureErase},
      {"DecomServer", CmdDecomServer},
      {"RemoteUpdate", CmdRemoteUpdate},
  };
  return table;
}

}  // namespace sim
