#pragma once
// The disk work shared by the simulated "SecureErase" and "DecomServer" commands.

#include "tools/ridorivo-sim/sim.h"

namespace sim {

// Erases the disks named by the disk-list files (SecureErase "--erase_file", or
// DecomServer which also resets and retires the servers).
int RunDiskErase(const Args& args, bool decommission);

}  // namespace sim
