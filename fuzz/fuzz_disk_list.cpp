// Disk-list files that the tool writes for the erase and decommission passes:
// loading (member names in any case), filtering by address and the texts and rows
// that previews show. Input: the file's content.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_file.h"
#include "internal/service/core/erase_files.h"

using namespace orvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteScratch("disks.json", content);

  const auto loaded = core::LoadEraseFileObj(path);
  if (!loaded.ok()) {
    if (loaded.failure->Detail.size() != 1) fuzz::Fail("a file problem is exactly one error", "1", "");
    return 0;
  }
  const auto& file = loaded.value;
  core::DiskListRows(file);
  core::FormatEraseListText(file.Disk.SystemList, file.RAID.SystemList);
  // The first address of the file as the filter text.
  std::string ip;
  if (!file.Disk.SystemList.empty()) ip = file.Disk.SystemList.front().BmcIP;
  auto [nonRaid, raid] = core::FilterEraseFileByIPs(file.Disk.SystemList, file.RAID.SystemList, ip);
  if (nonRaid.size() > file.Disk.SystemList.size() || raid.size() > file.RAID.SystemList.size()) {
    fuzz::Fail("filtering adds systems", "", "");
  }
  return 0;
}
