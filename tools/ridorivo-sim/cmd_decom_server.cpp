// "DecomServer": erases the disks that the disk-list files name, resets the BIOS
// and BMC settings and retires the servers. Shares the disk work with SecureErase.
#include "tools/ridorivo-sim/commands.h"
#include "tools/ridorivo-sim/disk_erase.h"
#include "tools/ridorivo-sim/error_exit.h"

namespace sim {

int CmdDecomServer(const Args& args) {
  if (!HasFlag(args, "--no_banner")) PrintBanner();
  if (!OptionValue(args, "--erase_file")) {
    return FailWith(5, "Missing option", "5.7", "--erase_file needs a disk-list file.",
                    "Generate the disk list with SecureErase --list first.");
  }
  return RunDiskErase(args, true);
}

}  // namespace sim
