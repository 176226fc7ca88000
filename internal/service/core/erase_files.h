#pragma once
// Disk-list files of the two-pass sanitization: the tool inventories the disks of
// one system or of every system in a system list and writes them as JSON; the
// erase and decommission passes read them back. This module loads and merges those
// files, names the per-target files, reads the targets of a system list, and renders
// the texts and rows that previews and results show.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/infra/cmdexec/error_info.h"
#include "internal/model/erase_file.h"

namespace orvik::core {

// Workflow steps a file error sends the user back to.
inline constexpr const char* kTabSystemInformation = "System Information";
inline constexpr const char* kTabLoginInformation = "Login Information";
inline constexpr const char* kReadFileFailed = "Read file failed";

// A value, or the error record of a file problem (exactly one "GUI" error).
template <class T>
struct FileResult {
  T value{};
  cmdexec::OptResult failure;
  bool ok() const { return !failure.has_value(); }
};

// One "Read file failed" error (exit and program error code "GUI", severity
// "error") addressed to `tab`.
cmdexec::CommandResult ReadFileFailure(const std::string& message, const std::string& tab);

// The disk-list file of one target. A single target uses the path as given. For a
// target of a system list the tool writes one file per target: the path without
// one trailing ".json", then ".json." and the address ("disks.json" and "disks"
// both give "disks.json.10.0.0.5"). Reading, the generation plan and the preview
// texts all name files through this function, and so does the simulator's rule.
std::string DiskListFileForTarget(const std::string& diskListPath, const std::string& target,
                                  bool singleTarget);

// The targets of a system list's text: the first white-space separated field of
// every line that has one, in file order. Lines are split at any run of white
// space, as the system-list files themselves are, so a tab between address and
// password can never make the password part of an address.
std::vector<std::string> SystemListTargets(const std::string& content);
// The same for a file; fails with the system's error text, or when a target holds
// a path separator ("/" or "\") and so could not name its disk-list file.
Result<std::vector<std::string>> ReadSystemListTargets(const std::string& path);

// Loads a disk-list file, or every file (not sub-folder) of a folder in byte
// order of their names, merging their systems in that order without combining
// equal addresses. Errors are addressed to "System Information".
FileResult<model::EraseFileStruct> LoadEraseFileObj(const std::string& path);

// Keeps the systems whose bmc_ip (exactly) is one of the trimmed, non-empty lines
// of `ipText`; an `ipText` without such a line keeps everything.
std::pair<std::vector<model::SystemListStruct>, std::vector<model::RaidSystemListStruct>>
FilterEraseFileByIPs(const std::vector<model::SystemListStruct>& nonRaid,
                     const std::vector<model::RaidSystemListStruct>& raid, const std::string& ipText);

// The targets of a preview, one per line ending in "\n": the single address, then
// the targets of the system list. A system list that cannot be read is an error
// addressed to `tab`.
FileResult<std::string> CollectIPText(const std::string& singleAddress, const std::string& systemListPath,
                                      const std::string& tab);

// The disk-list files a "generate" run writes, one per line: the path itself for
// the single address, then the per-target file of each system-list target.
FileResult<std::string> FormatDiskListFileText(const std::string& singleAddress,
                                               const std::string& systemListPath,
                                               const std::string& diskListPath, const std::string& tab);

// The erase preview text: disks grouped by system address (first appearance
// order), non-RAID groups first, then RAID groups; empty input gives "".
std::string FormatEraseListText(const std::vector<model::SystemListStruct>& nonRaid,
                                const std::vector<model::RaidSystemListStruct>& raid);

// Where the disk lists of an erase or decommission request are read from.
struct DiskListSource {
  bool isSingle = false;
  std::string bmcIp;
  std::string systemList;
  std::string diskListFile;
};

// The targets of a request: the BMC address for a single target, else the system
// list's targets (an unreadable list is an error addressed to `listTab`).
FileResult<std::vector<std::string>> DiskListTargets(const DiskListSource& src,
                                                     const std::string& listTab = kTabLoginInformation);

// Loads every per-target disk-list file of a request and merges them in target
// order; the first file that cannot be loaded ends the call with its error
// (disk-list errors go to "System Information", system-list errors to `listTab`).
FileResult<model::EraseFileStruct> LoadEraseFilesForTargets(const DiskListSource& src,
                                                            const std::string& listTab = kTabLoginInformation);

// The table rows of a loaded disk list: non-RAID disks first, then RAID disks;
// `target` is the system's address as the file names it.
std::vector<model::DiskListEntry> DiskListRows(const model::EraseFileStruct& file);

}  // namespace orvik::core
