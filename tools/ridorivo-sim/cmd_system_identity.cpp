// "GetSystemIdentity": the product part/model number of this machine, of one
// managed system, or of every system of a list (written to a multi-system log).
#include <ctime>
#include <fstream>
#include <sstream>

#include "tools/ridorivo-sim/commands.h"
#include "tools/ridorivo-sim/firmware_inventory.h"

namespace sim {

static std::string stampNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
  return buf;
}

static void printIdentity(const std::string& system, const std::string& ppm) {
  Out("Managed system...... " + system + "\n");
  Out("Product Name: Orvik Server 2U\n");
  Out("Product PartModel Number: " + ppm + "\n");
  Out("Serial Number: SN" + std::to_string(std::hash<std::string>{}(system) % 1000000) + "\n");
}

static int identityFailure() {
  ErrorBlock b;
  b.exitCode = 20;
  b.description = "Failed to get system identity";
  b.programErrorCode = "120.3";
  b.messages = {"The system identity could not be read from the SMBIOS table."};
  b.instructions = {"Make sure the tool runs with administrator rights and retry."};
  Out(FormatErrorBlock(b));
  return 20;
}

// Every system of the list gets its section in the log; "mixed-ppm" gives the
// last one another PPM so a caller can refuse a mixed list.
static int identityOfList(const std::string& listPath) {
  std::ifstream in(listPath);
  if (!in) {
    ErrorBlock b;
    b.exitCode = 9;
    b.description = "File not found";
    b.programErrorCode = "9.1";
    b.messages = {"Cannot open the system list " + listPath + "."};
    b.instructions = {"Check the path of the system list."};
    Out(FormatErrorBlock(b));
    return 9;
  }
  std::vector<std::string> systems;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    if (fields >> first && first[0] != '#') systems.push_back(first);
  }
  const std::string logPath = listPath + ".log_" + stampNow();
  std::ofstream log(logPath);
  int n = 0;
  for (const auto& s : systems) {
    const bool other = ScenarioHas("mixed-ppm") && ++n == static_cast<int>(systems.size()) && n > 1;
    log << "==== " << s << " ====\n";
    log << "Managed system...... " << s << "\n";
    log << "Product PartModel Number: " << (other ? "OSV-1U-B200" : LocalPPM()) << "\n\n";
  }
  log << "SUCCESS: " << systems.size() << "\nFAILED: 0\n";
  Out("Getting the identity of " + std::to_string(systems.size()) + " systems ...\n");
  Out("Multi system log file created: " + logPath + "\n");
  return 0;
}

int CmdSystemIdentity(const Args& args) {
  int code = 0;
  auto parsed = ParseOptions(args, {"--no_banner"},
                             {"-I", "-i", "-u", "-p", "--oi", "--ou", "--op", "-l", "--rc_Path"}, code);
  if (!parsed) return code;
  if (!parsed->Has("--no_banner")) PrintBanner();
  Out("Reading system identity ...\n");
  if (ScenarioHas("identity-slow")) {
    for (int i = 0; i < 120; ++i) {
      Out(".");
      SleepMs(250);
    }
    Out("\n");
  }
  DelayWithDots("identity-delay");
  if (ScenarioHas("identity-fail")) return identityFailure();
  if (auto list = parsed->Value("-l")) return identityOfList(*list);
  std::string system = "localhost";
  if (auto os = parsed->Value("--oi"); os && !os->empty()) system = *os;
  else if (auto bmc = parsed->Value("-i"); bmc && !bmc->empty()) system = *bmc;
  if (ScenarioHas("identity-no-ppm")) {
    Out("Managed system...... " + system + "\nProduct Name: Orvik Server 2U\n");
    return 0;
  }
  printIdentity(system, LocalPPM());
  return 0;
}

}  // namespace sim
