#pragma once
// Secure erase through the service tool: the argument vector of its two actions
// (inventory the disks into disk-list files, or erase the disks those files name)
// and the preview built from the files, without running the tool.

#include <chrono>
#include <string>
#include <vector>

#include "internal/infra/base/context.h"
#include "internal/infra/base/result.h"
#include "internal/model/erase_file.h"
#include "internal/service/core/erase_files.h"
#include "internal/service/update/arg_safety.h"

namespace orvik::secureerase {

using Argv = std::vector<std::string>;

struct SecureEraseCommand {
  bool IsSingle = false;
  bool IsEraseAction = false;
  bool EnableBiosPwd = false;
  bool IsOverwrite = false;
  std::string BMC_IP;
  std::string BMC_Username;
  std::string BMC_Password;
  std::string SystemList;
  std::string BiosPasswordFile;
  std::string DiskListFile;
  std::string RcFile;
  Argv Cmd;
};

// Empties `cmd.Cmd` and composes the vector. Paths that begin with "-" are written
// as "./" + path so the tool cannot take them for options; other values are not
// checked here (ValidateSanitizeTarget does that).
void CombineSecureEraseCmd(SecureEraseCommand& cmd);

// The target options that secure erase and decommission pass alike: one system
// ("-i", "-u", "-p", all three even when one is empty) or a system list ("-l"),
// then the BIOS password file when it is enabled. `Command` is SecureEraseCommand
// or decomserver::DecomServerCommand.
template <class Command>
void AppendTargetOptions(Argv& v, const Command& cmd) {
  if (cmd.IsSingle) {
    v.insert(v.end(), {"-i", cmd.BMC_IP, "-u", cmd.BMC_Username, "-p", cmd.BMC_Password});
  } else {
    v.insert(v.end(), {"-l", update::SafePathArg(cmd.SystemList)});
  }
  if (cmd.EnableBiosPwd) v.insert(v.end(), {"--cur_pw_file", update::SafePathArg(cmd.BiosPasswordFile)});
}

// Refuses a missing target (BMC address and user name for a single target, the
// system list otherwise) or disk-list path, a BMC address or user name that the
// tool would read as an option, and an address with white space in it; only the
// fields of the chosen target mode are checked, the only ones passed to the tool.
MaybeError ValidateSanitizeTarget(bool isSingle, const std::string& bmcIp, const std::string& bmcUsername,
                                  const std::string& systemList, const std::string& diskListFile);

// The source of the disk lists a request names.
core::DiskListSource DiskListSourceOf(const SecureEraseCommand& cmd);

// The model preview shared by secure erase and decommission. `erase` selects the
// erase (or decommission) form: the disks of the request's per-target disk-list
// files, filtered to the targets; otherwise the disk-list files a generation will
// write. Waits `minDuration` first (cut short when `ctx` is cancelled). System-list
// errors are addressed to `listTab`, disk-list errors to "System Information".
struct PreviewTexts {
  std::string IPText;
  std::string DetailText;
};
core::FileResult<PreviewTexts> BuildPreviewTexts(bool erase, const core::DiskListSource& src,
                                                 const std::string& listTab, const ContextPtr& ctx,
                                                 std::chrono::milliseconds minDuration);

// The secure-erase model preview: system-list errors of a generation go to
// "Login Information", of an erase to "System Information".
core::FileResult<model::SecureErasePreview> BuildSecureErasePreview(
    const SecureEraseCommand& cmd, const ContextPtr& ctx = nullptr,
    std::chrono::milliseconds minDuration = std::chrono::seconds(1));

// The disk rows of a request's per-target files; the targets come from the BMC
// address or the system list. Any file that cannot be loaded fails the call.
core::FileResult<std::vector<model::DiskListEntry>> LoadDiskListEntries(
    const core::DiskListSource& src, const std::string& listTab = core::kTabLoginInformation);

}  // namespace orvik::secureerase
