#pragma once
// The simulated machine: its identity, the firmware it carries and the bundles
// the repository holds for it. Shared by the identity, bundle and local update
// commands so that what the listing offers is what an update can install.

#include <string>
#include <vector>

#include "tools/ridorivo-sim/sim.h"

namespace sim {

struct Component {
  std::string name;      // "BIOS"
  int id = 0;            // shown as "BIOS (ID: 1)" in listings
  std::string index;     // slot index in the firmware table
  std::string pcbRev;
  std::string installed;  // version on the machine
};

struct Bundle {
  std::string id;
  std::vector<std::pair<std::string, std::string>> versions;  // component name, version
};

// The PPM of this machine: scenario "ppm=..." or "OSV-2U-A100".
std::string LocalPPM();
const std::vector<Component>& LocalComponents();
// Bundles for a PPM, newest first; empty for an unknown PPM.
std::vector<Bundle> BundlesFor(const std::string& ppm);
// The version a bundle carries for a component, or "" when it carries none.
std::string BundleVersion(const Bundle& bundle, const std::string& component);

// Reads the options of a command line: `withValue` options consume the next
// element. Secret options take any next element; the others refuse a value that
// begins with "-", as the real tool does. On a problem, prints the error block and
// returns its exit code in `exitCode`.
struct ParsedArgs {
  std::vector<std::string> flags;
  std::vector<std::pair<std::string, std::string>> values;
  bool Has(std::string_view flag) const;
  std::optional<std::string> Value(std::string_view option) const;
};
std::optional<ParsedArgs> ParseOptions(const Args& args, const std::vector<std::string>& flags,
                                       const std::vector<std::string>& withValue, int& exitCode);

// The command line as the tool echoes it, secret values masked unless the
// scenario asks for them ("echo-secrets").
std::string EchoCommand(const Args& args);

// Pause of a slow step: scenario "<word>" gives `slowMs`, otherwise `fastMs`.
void StepPause(std::string_view slowWord, int fastMs, int slowMs);

}  // namespace sim
