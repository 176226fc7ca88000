#include "internal/service/update/bundle_info.h"

#include <re2/re2.h>

#include <algorithm>

#include "internal/infra/base/strings.h"

namespace orvik::update {

namespace {

const RE2& ppmPattern() {
  static const RE2 re(R"(Product PartModel Number:[ \t]*(\S.*))");
  return re;
}

}  // namespace

std::string ParsePPM(const std::string& output) {
  std::string value;
  if (!RE2::PartialMatch(output, ppmPattern(), &value)) return "";
  return str::Trim(value);
}

std::vector<std::string> ParsePPMs(const std::string& output) {
  std::vector<std::string> out;
  re2::StringPiece input(output);
  std::string value;
  while (RE2::FindAndConsume(&input, ppmPattern(), &value)) {
    std::string v = str::Trim(value);
    if (!v.empty()) out.push_back(v);
  }
  return out;
}

BundleInfo ParseBundleInfo(const std::string& output) {
  static const RE2 bundleLine(R"(^\d*\.?\s*Bundle ID:\s*(.+))");
  static const RE2 typeLine(R"(^([A-Z][A-Z0-9_\-]*(?:\s*\([^)]+\))?)\s*:)");
  static const RE2 idNote(R"(\(ID:\s*\d+\))");
  BundleInfo info;
  for (const auto& raw : str::Split(output, "\n")) {
    const std::string line = str::Trim(raw);
    std::string group;
    if (RE2::PartialMatch(line, bundleLine, &group)) info.bundleIds.push_back(str::Trim(group));
    if (RE2::PartialMatch(line, typeLine, &group)) {
      std::string name = str::Trim(group);
      RE2::GlobalReplace(&name, idNote, "");
      name = str::Trim(name);
      if (std::find(info.firmwareTypes.begin(), info.firmwareTypes.end(), name) == info.firmwareTypes.end()) {
        info.firmwareTypes.push_back(name);
      }
    }
  }
  return info;
}

BundleInfoResult BundleInfoFromOutput(const std::string& output) {
  static const RE2 noBundle(R"((?m)(^\s*No bundle information is available for:\s*.+\s*$))");
  BundleInfoResult r;
  r.info = ParseBundleInfo(output);
  if (!r.info.bundleIds.empty()) return r;
  std::vector<std::string> lines;
  re2::StringPiece input(output);
  std::string line;
  while (RE2::FindAndConsume(&input, noBundle, &line)) lines.push_back(str::Trim(line));
  r.message = str::Join(lines, "\n");
  if (r.message.empty()) r.message = str::Trim(output);
  return r;
}

}  // namespace orvik::update
