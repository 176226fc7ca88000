// "getbundleinfo": the bundles that the repository holds for a PPM, and the
// shared inventory of the simulated machine.
#include <map>

#include "tools/ridorivo-sim/commands.h"
#include "tools/ridorivo-sim/firmware_inventory.h"

namespace sim {

std::string LocalPPM() { return ScenarioValue("ppm").value_or("OSV-2U-A100"); }

const std::vector<Component>& LocalComponents() {
  static const std::vector<Component> components = {
      {"BIOS", 1, "0", "A1", "1.10.2"},
      {"BMC", 2, "0", "A1", "3.04.0"},
      {"CPLD", 3, "1", "B0", "0.9"},
      {"NIC_X710", 4, "2", "C2", "8.50-0x80008a10"},
  };
  return components;
}

std::vector<Bundle> BundlesFor(const std::string& ppm) {
  if (ppm != LocalPPM() && ppm.rfind("OSV-", 0) != 0) return {};
  return {
      {ppm + "_2026.11.0", {{"BIOS", "1.12.0"}, {"BMC", "3.06.1"}, {"CPLD", "1.0"}, {"NIC_X710", "8.60-0x80009b2f"}}},
      {ppm + "_2026.08.1", {{"BIOS", "1.11.4"}, {"BMC", "3.05.0"}, {"CPLD", "0.9"}}},
  };
}

std::string BundleVersion(const Bundle& bundle, const std::string& component) {
  for (const auto& [name, version] : bundle.versions) {
    if (name == component) return version;
  }
  return "";
}

bool ParsedArgs::Has(std::string_view flag) const {
  for (const auto& f : flags) {
    if (f == flag) return true;
  }
  return false;
}

std::optional<std::string> ParsedArgs::Value(std::string_view option) const {
  for (const auto& [o, v] : values) {
    if (o == option) return v;
  }
  return std::nullopt;
}

static bool isSecretOption(std::string_view o) { return o == "-p" || o == "--op" || o == "--bp" || o == "-P"; }

static bool contains(const std::vector<std::string>& list, const std::string& s) {
  for (const auto& x : list) {
    if (x == s) return true;
  }
  return false;
}

std::optional<ParsedArgs> ParseOptions(const Args& args, const std::vector<std::string>& flags,
                                       const std::vector<std::string>& withValue, int& exitCode) {
  ParsedArgs parsed;
  auto fail = [&](int code, const std::string& description, const std::string& message) {
    ErrorBlock b;
    b.exitCode = code;
    b.description = description;
    b.programErrorCode = code == 3 ? "3.2" : "5.1";
    b.messages = {message};
    b.instructions = {"Run ridorivo -c " + args[1] + " -h for the usage."};
    Out(FormatErrorBlock(b));
    exitCode = code;
    return std::nullopt;
  };
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (contains(flags, a)) {
      parsed.flags.push_back(a);
    } else if (contains(withValue, a)) {
      if (i + 1 >= args.size()) return fail(5, "Missing option value", "Option " + a + " needs a value.");
      const std::string& v = args[i + 1];
      if (!isSecretOption(a) && !v.empty() && v.front() == '-') {
        return fail(5, "Missing option value", "Option " + a + " needs a value, got the option " + v + ".");
      }
      parsed.values.emplace_back(a, v);
      ++i;
    } else {
      return fail(3, "Invalid option", "Unknown option: " + a);
    }
  }
  return parsed;
}

std::string EchoCommand(const Args& args) {
  std::string line = "ridorivo";
  bool maskNext = false;
  const bool raw = ScenarioHas("echo-secrets");
  for (const auto& a : args) {
    line += " ";
    line += (maskNext && !raw) ? std::string("****") : (a.empty() ? std::string("\"\"") : a);
    maskNext = isSecretOption(a);
  }
  return line;
}

void StepPause(std::string_view slowWord, int fastMs, int slowMs) {
  // "no-pause": runs over long lists (benchmarks) cost the work, not the waits.
  if (ScenarioHas("no-pause")) return;
  SleepMs(ScenarioHas(slowWord) ? slowMs : fastMs);
}

int CmdBundleInfo(const Args& args) {
  int code = 0;
  auto parsed = ParseOptions(args, {"--all", "--no_banner"}, {"--ppm", "--rc_Path"}, code);
  if (!parsed) return code;
  if (!parsed->Has("--no_banner")) PrintBanner();
  auto ppm = parsed->Value("--ppm");
  if (!ppm || ppm->empty()) {
    ErrorBlock b;
    b.exitCode = 5;
    b.description = "Missing option";
    b.programErrorCode = "5.1";
    b.messages = {"Option --ppm is required."};
    b.instructions = {"Give the product part/model number with --ppm."};
    Out(FormatErrorBlock(b));
    return 5;
  }
  Out("Querying bundle information for " + *ppm + " ...\n");
  // A slow repository: one dot a second until done or killed.
  if (ScenarioHas("bundle-slow")) {
    for (int i = 0; i < 60; ++i) {
      Out(".");
      SleepMs(500);
    }
    Out("\n");
  }
  DelayWithDots("bundle-delay");
  if (ScenarioHas("bundle-fail")) {
    ErrorBlock b;
    b.exitCode = 41;
    b.description = "Failed to get bundle information";
    b.programErrorCode = "288.4";
    b.messages = {"Failed to send http request.", "HTTP code: 503 (Service Unavailable)",
                  "The repository did not answer."};
    b.instructions = {"Check the repository settings in the RC file and the network, then retry."};
    Out(FormatErrorBlock(b));
    return 41;
  }
  auto bundles = ScenarioHas("bundle-none") ? std::vector<Bundle>{} : BundlesFor(*ppm);
  if (bundles.empty()) {
    Out("No bundle information is available for: " + *ppm + "\n");
    return 0;
  }
  Out("Bundle information of " + *ppm + ":\n");
  int n = 0;
  for (const auto& b : bundles) {
    Out(std::to_string(++n) + ". Bundle ID: " + b.id + "\n");
    for (const auto& [name, version] : b.versions) {
      int id = 0;
      for (const auto& c : LocalComponents()) {
        if (c.name == name) id = c.id;
      }
      Out("    " + name + " (ID: " + std::to_string(id) + "): " + version + "\n");
    }
  }
  return 0;
}

}  // namespace sim
