#pragma once
// Records of a bundle sync between a mirror archive and the repository.

#include <string>
#include <vector>

namespace orvik::model {

// A PPM file or address file path that is blank after trimming is stored as this
// marker, which means "no file given" wherever it is read.
inline constexpr const char* kNoFileMarker = ".txt";

struct BundleSyncCommand {
  std::string RcFile;
  std::string MirrorFile;
  bool OverwriteFile = false;
  std::string Action;
  std::string Tail;
  std::string RangeStart;
  std::string RangeEnd;
  std::string PPM;
  std::string PPMFile;
  std::string IPFile;
  std::string BMC_IP;
  std::string BMC_Username;
  std::string BMC_Password;
  std::string BundleID;
  std::vector<std::string> Cmd;
};

// What the preview step shows; sent to the page with these member names as keys.
struct BundleSyncPreview {
  std::string Action;
  std::string RepoName;
  std::string ServiceName;
  std::string MirrorFile;
  bool MirrorFileExists = false;
  std::string PPM;
  std::string ServerURL;
  std::string UploadList;
};

}  // namespace orvik::model
