// The tool's bundle listings and its identity answers (the PPM lines).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/scratch_file.h"
#include "internal/service/update/bundle_info.h"

using namespace orvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string first = update::ParsePPM(text);
  const auto all = update::ParsePPMs(text);
  // The first value is the first of the list (empty values are skipped there).
  if (!first.empty() && (all.empty() || all.front() != first)) fuzz::Fail("ParsePPM and ParsePPMs disagree", first, all.empty() ? "" : all.front());

  const auto result = update::BundleInfoFromOutput(text);
  std::set<std::string> types(result.info.firmwareTypes.begin(), result.info.firmwareTypes.end());
  if (types.size() != result.info.firmwareTypes.size()) fuzz::Fail("firmware types repeat", "", "");
  return 0;
}
