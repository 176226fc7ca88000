#pragma once
// The disk-list file that the service tool writes when it inventories the disks
// of one system or of a system list. The application only reads it; member names
// are matched without regard to case because the tool's versions differ there.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "internal/infra/base/result.h"

namespace orvik::model {

// A disk attached without a RAID controller.
struct DiskListStruct {
  bool NeedPassword = false;
  std::string DiskName;
  std::string SN;
};

struct SystemListStruct {
  std::vector<DiskListStruct> DiskList;
  std::string BmcIP;
};

struct DiskStruct {
  std::vector<SystemListStruct> SystemList;
};

// A disk behind a RAID controller.
struct RaidDiskListStruct {
  int64_t DiskId = 0;
  int64_t EnclosureId = 0;
  std::string SN;
  std::string VendorName;
};

struct RaidControllerStruct {
  int64_t DeviceId = 0;
  std::string DeviceName;
  std::string VendorName;
  std::vector<RaidDiskListStruct> DiskList;
};

struct RaidSystemListStruct {
  std::vector<RaidControllerStruct> Controller;
  std::string BmcIP;
};

struct RAIDStruct {
  std::vector<RaidSystemListStruct> SystemList;
};

struct EraseFileStruct {
  DiskStruct Disk;
  RAIDStruct RAID;
};

// One row of the disk table shown before and after an erase.
struct DiskListEntry {
  std::string Target;
  std::string DiskName;
  std::string SerialNumber;
  std::string NeedPassword;  // "Yes", "No", or "N/A" for RAID disks
  bool operator==(const DiskListEntry&) const = default;
};

// Decodes a parsed disk-list document. Unknown members are ignored and missing
// ones stay empty; a member of the wrong JSON type fails with a message naming
// its path ("RAID.system_list[0].Controller[1].DeviceId: expected an integer").
Result<EraseFileStruct> DecodeEraseFile(const nlohmann::json& doc);

}  // namespace orvik::model

namespace orvik::model {

// What a secure-erase preview shows: the target addresses, one per line, and for
// an erase the disks that will be erased, for a disk-list generation the files
// that will be written.
struct SecureErasePreview {
  bool IsEraseAction = false;
  std::string IPText;
  std::string DetailText;
};

// The same for a server decommission.
struct DecomServerPreview {
  bool IsDecom = false;
  std::string IPText;
  std::string DetailText;
};

}  // namespace orvik::model
