#pragma once
// System lists (text, one system per line) and the firmware and rack config
// files (JSON) that the list editors load and save. Saving checks every value,
// never replaces an existing file without the request's `overwrite`, and
// replaces the file whole. Stored passwords are sent to the page as the masked
// placeholder (masked_secret.h) and restored from the file being replaced when
// the placeholder comes back.

#include <string>
#include <vector>

#include "desktop/guiapp/records.h"
#include "internal/infra/base/result.h"

namespace orvik::guiapp {

// ---- system lists ----

struct SystemListRow {
  std::string bmcIp;
  std::string username;
  std::string password;
  std::string osIp;
  std::string osUsername;
  std::string osPassword;
  bool operator==(const SystemListRow&) const = default;
};
void to_json(json& j, const SystemListRow& v);
void from_json(const json& j, SystemListRow& v);

struct SystemListLoadRequest {
  std::string path;
  std::vector<std::string> fields;
};
void from_json(const json& j, SystemListLoadRequest& v);

struct SystemListLoadResponse {
  bool ok = false;
  std::string path;
  std::vector<SystemListRow> rows;
  std::string error;
};
void to_json(json& j, const SystemListLoadResponse& v);

struct SystemListSaveRequest {
  std::string path;
  std::vector<SystemListRow> rows;
  bool overwrite = false;
  std::vector<std::string> fields;
};
void from_json(const json& j, SystemListSaveRequest& v);

struct SystemListSaveResponse {
  bool ok = false;
  std::string path;
  bool exists = false;
  std::string error;
};
void to_json(json& j, const SystemListSaveResponse& v);

// The column labels joined with ", ", e.g. "BMC IP, BMC username, BMC password".
std::string systemListFormatHint(const std::vector<std::string>& columns);
// The first problem of a system list's text read with `fields` (the reader's
// columns), by line: a line without its columns ("Line %d must contain %s."), an
// address that is not one ("Line %d has an invalid %s."), or no system at all
// ("Add at least one system."); empty when the list is fine.
std::string systemListProblem(const std::string& text, const std::vector<std::string>& fields);
// The positions of the address columns (BMC IP, OS IP) among the reader's columns
// for `fields`, in column order.
std::vector<size_t> systemListAddressPositions(const std::vector<std::string>& fields);

// The absolute, normalised form of a list file's path (relative paths are taken
// from the working folder), as the list files are read and written.
Result<std::string> AbsoluteListPath(const std::string& path);

// ---- firmware configs ----

struct FirmwareConfigTask {
  std::string firmwareType;
  std::string firmwareIndex;
  std::string productPartNumber;
  std::string pcbRevision;
  bool operator==(const FirmwareConfigTask&) const = default;
};
void to_json(json& j, const FirmwareConfigTask& v);
void from_json(const json& j, FirmwareConfigTask& v);

struct FirmwareConfigLoadResponse {
  bool ok = false;
  std::string path;
  std::vector<FirmwareConfigTask> rows;
  std::string error;
};
void to_json(json& j, const FirmwareConfigLoadResponse& v);

struct FirmwareConfigSaveRequest {
  std::string path;
  std::vector<FirmwareConfigTask> rows;
  bool overwrite = false;
};
void from_json(const json& j, FirmwareConfigSaveRequest& v);

struct FirmwareConfigSaveResponse {
  bool ok = false;
  std::string path;
  bool exists = false;
  std::string error;
};
void to_json(json& j, const FirmwareConfigSaveResponse& v);

// ---- rack configs ----

struct RackConfigNode {
  std::string ip;
  std::string username;
  std::string password;
  bool operator==(const RackConfigNode&) const = default;
};
void to_json(json& j, const RackConfigNode& v);
void from_json(const json& j, RackConfigNode& v);

struct RackConfigRack {
  std::string rackName;
  std::vector<RackConfigNode> computeTray;
  std::vector<RackConfigNode> chassis;
  bool operator==(const RackConfigRack&) const = default;
};
void to_json(json& j, const RackConfigRack& v);
void from_json(const json& j, RackConfigRack& v);

struct RackConfigLoadResponse {
  bool ok = false;
  std::string path;
  std::vector<RackConfigRack> racks;
  std::string error;
};
void to_json(json& j, const RackConfigLoadResponse& v);

struct RackConfigSaveRequest {
  std::string path;
  std::vector<RackConfigRack> racks;
  bool overwrite = false;
};
void from_json(const json& j, RackConfigSaveRequest& v);

struct RackConfigSaveResponse {
  bool ok = false;
  std::string path;
  bool exists = false;
  std::string error;
};
void to_json(json& j, const RackConfigSaveResponse& v);

// ---- shared checks ----

// A literal IPv4 (dotted decimal, no leading zeros) or IPv6 address (no zone).
bool IsLiteralIP(const std::string& s);

// The file texts, as written: two-blank indentation, members in file order,
// "<", ">" and "&" escaped, a final line feed.
std::string EncodeFirmwareConfig(const std::vector<FirmwareConfigTask>& tasks);
std::string EncodeRackConfig(const std::vector<RackConfigRack>& racks);
// Decoding with member names matched without regard to case and every string
// trimmed; errors are "invalid JSON: ..." or the file's own shape messages.
Result<std::vector<FirmwareConfigTask>> parseFirmwareConfigData(const std::string& data);
Result<std::vector<RackConfigRack>> parseRackConfigData(const std::string& data);

}  // namespace orvik::guiapp
