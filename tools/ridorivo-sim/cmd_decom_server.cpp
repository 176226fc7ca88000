// "DecomServer": erases the disks that the disk-list files name, resets the BIOS
// and BMC settings and retires the servers. Shares the disk work with SecureErase.
#include "tools/ridorivo-sim/commands.h"
#include "tools/ridorivo-sim/disk_erase.h"

namespace sim {

int CmdDecomServer(const Args& args) {
  if (!HasFlag(args, "--no_banner")) PrintBanner();
  if (!OptionValue(args, "--erase_file")) {
    ErrorBlock b;
    b.exitCode = 5;
    b.description = "Missing option";
    b.programErrorCode = "5.7";
    b.messages = {"--erase_file needs a disk-list file."};
    b.instructions = {"Generate the disk list with SecureErase --list first."};
    Out(FormatErrorBlock(b));
    return 5;
  }
  return RunDiskErase(args, true);
}

}  // namespace sim
