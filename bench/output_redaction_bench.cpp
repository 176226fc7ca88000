// Cost of masking echoed command lines and known passwords in streamed tool
// output, as a ratio against the runner's own work of growing the output, in the
// same run. The runner hands the whole output so far to the callback after every
// read of at most 100 bytes, so a redaction that re-read the whole text (or the
// whole unfinished line) each time would be quadratic; the per-MB cost at two
// sizes shows whether it stays linear. Shapes: a mixed update output; progress
// dots that never end their line after an echoed command; an echoed command line
// that never ends, with progress redrawn on it; a prompt line that never ends;
// progress redrawn with carriage returns only (about 90,000 redraws per MB); the
// last two also scrubbed of a known password first, as every run that gives the
// tool a password is.
//
//   output_redaction_bench [--mb N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "desktop/guiapp/output_redaction.h"

namespace {

double seconds(const std::function<void()>& fn, int repeat = 3) {
  double best = 1e100;
  for (int i = 0; i < repeat; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

// Progress redrawn with carriage returns, a component line, and now and then the
// command line the tool echoes with a password in it.
std::string toolOutput(size_t bytes) {
  std::string out;
  out.reserve(bytes + 256);
  for (size_t i = 0; out.size() < bytes; ++i) {
    if (i % 50 == 0) out += "Executed command: ridorivo -c LocalUpdate --no_banner -I Redfish_HI -u admin -p pw\n";
    for (int p = 0; p <= 100; p += 10) out += "  [BIOS] " + std::to_string(p) + "%\r";
    out += "Status: BIOS 1.12.0 is updated for 10.0.0." + std::to_string(i % 256) + "\n";
  }
  return out;
}

// Progress dots that never end their line, after an echoed command line.
std::string dotsOutput(size_t bytes) {
  std::string out = "Executed command: ridorivo -c RemoteUpdate -i 10.0.0.1 -u admin -p pw\nWaiting";
  out.append(bytes > out.size() ? bytes - out.size() : 0, '.');
  return out;
}

// An echoed command line that never ends: progress redrawn on it with "\r".
std::string openCommandOutput(size_t bytes) {
  std::string out = "Executed command: ridorivo -c RemoteUpdate -i 10.0.0.1 -u admin -p pw --reboot";
  for (size_t i = 0; out.size() < bytes; ++i) out += "\r[BMC] " + std::to_string(i % 100) + "%";
  return out;
}

// A prompt the runner has not replaced yet, with progress dots on its line.
std::string promptOutput(size_t bytes) {
  std::string out = "Executed command: ridorivo -c RemoteUpdate -l systems.txt -p pw\nPress ENTER to stop waiting";
  out.append(bytes > out.size() ? bytes - out.size() : 0, '.');
  return out;
}

// A progress bar redrawn with carriage returns only, no line feed at all.
std::string carriageReturnOutput(size_t bytes) {
  std::string out = "Uploading image for 10.0.0.1 with Sup3rSecret\r";
  for (size_t i = 0; out.size() < bytes; ++i) out += "  [BMC] " + std::to_string(i % 100) + "% \r";
  return out;
}

// Feeds `text` as the runner does: the accumulated output after every 100 bytes.
size_t feed(const std::string& text, const std::function<size_t(const std::string&)>& callback) {
  std::string acc;
  size_t sink = 0;
  for (size_t at = 0; at < text.size(); at += 100) {
    acc.append(text, at, 100);
    sink += callback(acc);
  }
  return sink;
}

}  // namespace

int main(int argc, char** argv) {
  size_t mb = 40;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--mb") == 0) mb = std::strtoul(argv[i + 1], nullptr, 10);
  }
  using orvik::guiapp::SecretScrubber;
  using orvik::guiapp::StreamedToolOutputRedactor;
  const SecretScrubber scrubber({"Sup3rSecret"});
  struct Shape {
    const char* name;
    std::string (*make)(size_t);
    bool scrub;  // the known passwords scrubbed first, as every run that passes one does
  };
  const Shape shapes[] = {
      {"update output, redacted", toolOutput, false},
      {"unended dots line, redacted", dotsOutput, false},
      {"unended command line, redacted", openCommandOutput, false},
      {"unended prompt line, redacted", promptOutput, false},
      {"update output, scrubbed+redacted", toolOutput, true},
      {"\\r-only progress, scrubbed+redacted", carriageReturnOutput, true},
  };
  for (const auto& shape : shapes) {
    for (size_t size : {mb / 4, mb}) {
      const std::string text = shape.make(size << 20);
      volatile size_t guard = 0;
      const double base = seconds([&] { guard = guard + feed(text, [](const std::string& s) { return s.size(); }); });
      const double redacted = seconds([&] {
        StreamedToolOutputRedactor r(shape.scrub ? &scrubber : nullptr);
        guard = guard + feed(text, [&](const std::string& s) { return r.Apply(s).size(); });
      });
      const double mbs = static_cast<double>(text.size()) / (1 << 20);
      std::printf("%-30s %6.1f MB: growing output %.3f s (%.1f ms/MB), with masking %.3f s (%.1f ms/MB), ratio %.2f\n",
                  shape.name, mbs, base, base * 1000 / mbs, redacted, redacted * 1000 / mbs, redacted / base);
    }
  }
  return 0;
}
