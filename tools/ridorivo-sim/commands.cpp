#include "tools/ridorivo-sim/commands.h"

namespace sim {

// Commands are declared here and defined in their own files.

const std::map<std::string, CommandFn>& Commands() {
  static const std::map<std::string, CommandFn> table = {};
  return table;
}

}  // namespace sim
