// Masking of the command lines the tool echoes ("Executed command: ..."). The
// streamed redactor sees the output as the runner hands it over, after every read;
// after every read its answer must equal the whole-text redaction of the output so
// far, so no read boundary can let a password through.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/output_redaction.h"
#include "fuzz/scratch_file.h"
#include "internal/infra/cmdexec/output.h"

using namespace orvik;

namespace {

// Inputs up to this size are also tried with every single boundary.
constexpr size_t kEveryBoundaryUpTo = 512;

void CheckRead(guiapp::ExecutedCommandRedactor& redactor, const std::string& soFar) {
  const std::string& streamed = redactor.Apply(soFar);
  const std::string whole = guiapp::RedactExecutedCommandLines(soFar);
  if (streamed != whole) fuzz::Fail("streamed redaction differs from whole-text redaction", whole, streamed);
}

// Raw tool output read in pieces through the runner's cleaning, as a run does.
void RunPipeline(std::string_view raw, const std::vector<size_t>& cuts) {
  cmdexec::ColourCodeFilter colours;
  cmdexec::CommandOutput out;
  guiapp::ExecutedCommandRedactor redactor;
  size_t from = 0;
  for (size_t cut : cuts) {
    out.AppendRaw(raw.substr(from, cut - from), colours);
    from = cut;
    CheckRead(redactor, out.Text());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Read sizes steered by the first byte.
  std::vector<size_t> cuts;
  uint32_t state = data[0] * 2654435761u + 1;
  for (size_t at = 0; at < raw.size();) {
    state = state * 1103515245u + 12345u;
    at += 1 + (state >> 16) % (data[0] % 32 + 1);
    cuts.push_back(at < raw.size() ? at : raw.size());
  }
  RunPipeline(raw, cuts);

  // Every boundary, as two reads, on the text as it stands.
  if (raw.size() <= kEveryBoundaryUpTo) {
    const std::string text(raw);
    for (size_t k = 1; k < text.size(); ++k) {
      guiapp::ExecutedCommandRedactor redactor;
      CheckRead(redactor, text.substr(0, k));
      CheckRead(redactor, text);
    }
  }
  return 0;
}
