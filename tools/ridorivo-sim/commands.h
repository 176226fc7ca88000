#pragma once
// The simulator's command table: one entry per tool command, each implemented in
// its own cmd_<command>.cpp.

#include <functional>
#include <map>
#include <string>

#include "tools/ridorivo-sim/sim.h"

namespace sim {

using CommandFn = std::function<int(const Args&)>;
const std::map<std::string, CommandFn>& Commands();

}  // namespace sim
