// Cleaning the tool's console output as it arrives: colour codes and the
// "Press ENTER" prompt. Colour codes come out the same whatever the read
// boundaries; the prompt is replaced as the pattern "Press ENTER.+[\r\n]+" applied
// to the whole output after every read would replace it (a read that ends after
// a carriage return ends the prompt's match there).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <re2/re2.h>

#include "fuzz/scratch_file.h"
#include "internal/infra/cmdexec/output.h"

using namespace orvik;

namespace {

constexpr size_t kModelUpTo = 8192;

// Read sizes from the first byte: a seed of plain text then still reads as text
// after that byte, and the fuzzer can steer the boundaries.
std::vector<size_t> Boundaries(uint8_t seed, size_t size) {
  std::vector<size_t> cuts;
  uint32_t state = seed * 2654435761u + 1;
  for (size_t at = 0; at < size;) {
    state = state * 1103515245u + 12345u;
    at += 1 + (state >> 16) % (seed % 64 + 1);
    cuts.push_back(at < size ? at : size);
  }
  return cuts;
}

// The model: colour codes removed from the whole text, then the pattern applied
// to the whole output after every read.
std::string Model(std::string_view raw, const std::vector<size_t>& cuts) {
  // Bytes, not UTF-8: "." must also take the bytes of a broken character.
  static const RE2 prompt("Press ENTER.+[\\r\\n]+", RE2::Latin1);
  cmdexec::ColourCodeFilter colours;
  std::string text;
  size_t from = 0;
  for (size_t cut : cuts) {
    colours.FeedInto(raw.substr(from, cut - from), text);
    from = cut;
    RE2::GlobalReplace(&text, prompt, std::string(cmdexec::CommandOutput::kPromptNotice));
  }
  return text;
}

std::string Streamed(std::string_view raw, const std::vector<size_t>& cuts) {
  cmdexec::ColourCodeFilter colours;
  cmdexec::CommandOutput out;
  size_t from = 0;
  for (size_t cut : cuts) {
    out.AppendRaw(raw.substr(from, cut - from), colours);
    from = cut;
  }
  return out.Take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);

  const auto cuts = Boundaries(data[0], raw.size());
  const std::string streamed = Streamed(raw, cuts);
  // The model rescans the whole text after every read: kept to inputs it can afford.
  const std::string model = raw.size() <= kModelUpTo ? Model(raw, cuts) : streamed;
  if (streamed != model) fuzz::Fail("streamed output differs from the pattern applied after every read", model, streamed);

  // The colour filter alone: the same property, and the held-back part is only
  // ever the start of an escape sequence.
  cmdexec::ColourCodeFilter once;
  const std::string cleaned = once.Feed(raw);
  cmdexec::ColourCodeFilter split;
  std::string joined;
  size_t from = 0;
  for (size_t cut : Boundaries(data[0] ^ 0x5a, raw.size())) {
    split.FeedInto(raw.substr(from, cut - from), joined);
    from = cut;
  }
  if (joined != cleaned) fuzz::Fail("colour codes removed in pieces differ from the whole", cleaned, joined);
  if (split.Pending() != once.Pending()) fuzz::Fail("held-back colour prefix differs", once.Pending(), split.Pending());
  if (!once.Pending().empty() && once.Pending()[0] != '\x1b') fuzz::Fail("held back text", "ESC...", once.Pending());
  return 0;
}
