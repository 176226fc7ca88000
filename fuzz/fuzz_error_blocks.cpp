// The tool's error blocks in console text, and the multi-system log summary.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_file.h"
#include "internal/infra/cmdexec/error_blocks.h"

using namespace orvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto blocks = cmdexec::ParseErrorInfo(text, "");
  const auto direct = cmdexec::parseErrorBlocks(text);
  // Both entry points read the same blocks; "absent" means none.
  const size_t viaInfo = blocks ? blocks->size() : 0;
  if ((blocks.has_value() && blocks->empty()) || viaInfo != direct.size()) {
    fuzz::Fail("ParseErrorInfo and parseErrorBlocks disagree", std::to_string(direct.size()),
               blocks ? std::to_string(viaInfo) : "absent");
  }

  cmdexec::unwrapIndentedSection(text);
  cmdexec::collapseWrappedField(text);
  cmdexec::severityBefore(text, size / 2);
  cmdexec::severityBefore(text, size);

  // The same bytes as a multi-system log file.
  const std::string log = fuzz::WriteScratch("multi.log", text);
  const auto summary = cmdexec::ParseErrorInfo("", log);
  if (summary.has_value() && summary->size() != 1) {
    fuzz::Fail("multi-system log: a summary is exactly one error", "1", std::to_string(summary->size()));
  }
  return 0;
}
