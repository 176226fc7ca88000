#pragma once
// Bundle sync through the facade: the action list, the action check, the preview
// read from the RC file and the mirror archive, and the run with its output event
// and the listing of a pulled archive.

#include <optional>
#include <string>
#include <vector>

#include "desktop/guiapp/records.h"
#include "internal/model/bundle_sync.h"

namespace orvik::model {
// The preview goes to the page with the record's own member names as keys.
void to_json(nlohmann::json& j, const BundleSyncPreview& v);
}  // namespace orvik::model

namespace orvik::guiapp {

struct BundleSyncRequest {
  std::string action;
  std::string rcFile;
  std::string mirrorFile;
  bool overwriteFile = false;
  std::string ppm;
  std::string ppmFile;
  std::string ipFile;
  std::string bmcIp;
  std::string bmcUsername;
  std::string bmcPassword;
  std::string tail;
  std::string rangeStart;
  std::string rangeEnd;
  std::string bundleId;
};
// No to_json: the request carries a password.
void from_json(const json& j, BundleSyncRequest& v);

struct PreviewResponse {
  bool ok = false;
  std::optional<model::BundleSyncPreview> preview;
  std::string error;
  std::vector<OperationError> errors;
  std::string targetTab;
};
void to_json(json& j, const PreviewResponse& v);

struct RunResponse {
  bool ok = false;
  // The tool accepted the run with a warning block ("nothing left to do"): `ok`,
  // with that block in `errors` as warning cards.
  bool warning = false;
  std::string output;
  std::string fileList;
  std::string error;
  std::vector<OperationError> errors;
  std::string targetTab;
  std::string historyId;  // the run's record in the run history, when one was written
};
void to_json(json& j, const RunResponse& v);

// Copies every field; a blank PPM file or address file path becomes the marker
// ".txt" (no file given).
model::BundleSyncCommand toBundleSyncCommand(const BundleSyncRequest& req);

}  // namespace orvik::guiapp
