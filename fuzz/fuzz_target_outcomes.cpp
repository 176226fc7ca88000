// Target cards from a preview's or run's console text: status tables, target
// blocks, error blocks, counters with a system list, "is updated for" lines, the
// up-to-date sentence, and the disk result table of an erase. Input: the console
// text, then after a NUL byte the system list the request named.
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/guiapp/update/target_outcomes.h"
#include "fuzz/scratch_file.h"

using namespace orvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [out, list] = fuzz::SplitAtNul({reinterpret_cast<const char*>(data), size});
  const std::string output(out);
  const std::string listPath = list.empty() ? std::string() : fuzz::WriteScratch("systems.txt", list);

  for (const auto& t : guiapp::ParseTargetOutcomes(output, listPath)) {
    guiapp::severityRank(t.severity);
  }
  guiapp::parseStatusListText(output);
  guiapp::firstManagedSystemTarget(output);
  guiapp::shouldFabricateSuccess(output, output);

  const auto disks = guiapp::parseSecureEraseDiskTable(output);
  if (disks.present && disks.severity != "success" && disks.severity != "error") {
    fuzz::Fail("disk table severity", "success or error", disks.severity);
  }

  guiapp::RunTextResponse run;
  run.ok = size % 2 == 0;
  run.output = output;
  run.error = std::string(list);
  guiapp::enrichRunResponse(listPath, "", size % 3 == 0, run);

  guiapp::PreviewTextResponse preview;
  preview.preview = output;
  preview.error = run.error;
  guiapp::enrichPreviewResponse(listPath, preview);
  return 0;
}
