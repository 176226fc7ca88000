#include "tools/ridorivo-sim/commands.h"

namespace sim {

// Commands are declared here and defined in their own files.
int CmdLocalUpdate(const Args& args);
int CmdSystemIdentity(const Args& args);
int CmdBundleInfo(const Args& args);

const std::map<std::string, CommandFn>& Commands() {
  static const std::map<std::string, CommandFn> table = {
      {"LocalUpdate", CmdLocalUpdate},
      {"GetSystemIdentity", CmdSystemIdentity},
      {"getbundleinfo", CmdBundleInfo},
  };
  return table;
}

}  // namespace sim
