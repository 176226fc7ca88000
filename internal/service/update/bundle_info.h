#pragma once
// Readers of the tool's identity and bundle listings.

#include <string>
#include <vector>

namespace orvik::update {

// The first "Product PartModel Number:" value of the output, trimmed; "" if none.
std::string ParsePPM(const std::string& output);
// Every such value in order of appearance; empty values are skipped, duplicates kept.
std::vector<std::string> ParsePPMs(const std::string& output);

struct BundleInfo {
  std::vector<std::string> firmwareTypes;  // first appearance kept, no duplicates
  std::vector<std::string> bundleIds;      // in order, duplicates kept
};
BundleInfo ParseBundleInfo(const std::string& output);

struct BundleInfoResult {
  BundleInfo info;
  // Empty when the listing holds a bundle (or is empty); otherwise what to tell
  // the user: the "No bundle information is available for:" lines, or the output.
  std::string message;
};
BundleInfoResult BundleInfoFromOutput(const std::string& output);

}  // namespace orvik::update
