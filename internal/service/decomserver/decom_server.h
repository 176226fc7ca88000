#pragma once
// Server decommission through the service tool: erases the disks that the
// disk-list files name and retires the servers. With the decommission flag
// cleared the same request generates the disk lists through SecureErase.

#include <chrono>
#include <string>
#include <vector>

#include "internal/infra/base/context.h"
#include "internal/model/erase_file.h"
#include "internal/service/core/erase_files.h"

namespace orvik::decomserver {

using Argv = std::vector<std::string>;

struct DecomServerCommand {
  bool IsSingle = false;
  bool IsDecom = false;
  bool EnableBiosPwd = false;
  std::string BMC_IP;
  std::string BMC_Username;
  std::string BMC_Password;
  std::string SystemList;
  std::string BiosPasswordFile;
  std::string DiskListFile;
  std::string RcFile;
  Argv Cmd;
};

// Empties `cmd.Cmd` and composes the vector: the action options come before the
// target options; a generation never passes "--overwrite". Paths that begin with
// "-" are written as "./" + path.
void DecomServerCombineCommand(DecomServerCommand& cmd);

core::DiskListSource DiskListSourceOf(const DecomServerCommand& cmd);

// The model preview; every file error is addressed to "System Information".
core::FileResult<model::DecomServerPreview> BuildDecomServerPreview(
    const DecomServerCommand& cmd, const ContextPtr& ctx = nullptr,
    std::chrono::milliseconds minDuration = std::chrono::seconds(1));

}  // namespace orvik::decomserver
