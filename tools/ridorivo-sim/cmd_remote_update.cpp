// "RemoteUpdate": a firmware update of managed systems, one reached through its
// BMC or operating system, or every system of a system list or blade list. Runs
// write one log per target in ./RidorivoUpdate/log/, lists also a multi-system log
// beside the list with the status table. Scenario words are listed in
// docs/simulator.md under "Remote update scenarios".
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/ridorivo-sim/commands.h"
#include "tools/ridorivo-sim/error_exit.h"
#include "tools/ridorivo-sim/firmware_inventory.h"
#include "tools/ridorivo-sim/update_logs.h"

namespace sim {

namespace {

namespace fs = std::filesystem;
using update::ChosenBundle;
using update::ComponentsNamed;
using update::FormatTime;
using update::PrintError;
using update::Table;
using update::TargetLog;

struct Step {
  std::string name, index, pcbRev, installed, target, status;
};

struct Target {
  std::string address;
  bool cmm = false;  // a chassis management module: only its own firmware
  std::vector<Step> steps;
  std::string status = "SUCCESS";  // SUCCESS, WARNING, FAILED
  int exitCode = 0;
  std::string message;
  std::string logPath;

  Target(std::string a, bool isCmm) : address(std::move(a)), cmm(isCmm) {}
};

// "+"-separated addresses or 1-based positions named by a scenario word.
bool named(const std::string& key, const Target& t, size_t position) {
  auto v = ScenarioValue(key);
  if (!v) return false;
  std::stringstream in(*v);
  std::string item;
  while (std::getline(in, item, '+')) {
    if (item == t.address || item == std::to_string(position + 1)) return true;
  }
  return false;
}

std::string firmwareTable(const std::vector<Step>& steps, bool plan) {
  std::vector<std::vector<std::string>> rows = {
      {"Firmware Name", "Index", "PCB Rev", "Original Ver", "Target Ver", "Status"}};
  for (const auto& s : steps) {
    rows.push_back({s.name, s.index, s.pcbRev, s.installed, s.target.empty() ? "N/A" : s.target,
                    plan ? (s.status == "SKIP" ? "SKIP" : "UPDATE") : s.status});
  }
  return Table(rows, {14, 5, 7, 16, 16, 8});
}

std::string statusTable(const std::vector<Target>& targets) {
  std::vector<std::vector<std::string>> rows = {{"System Name", "Status", "Exit Code"}};
  size_t width = 11;
  for (const auto& t : targets) {
    rows.push_back({t.address, t.status, std::to_string(t.exitCode)});
    width = std::max(width, t.address.size());
  }
  return Table(rows, {width, 7, 9});
}

// The first field of every line that is neither empty nor a comment.
std::optional<std::vector<std::string>> readList(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    if (fields >> first && first[0] != '#') out.push_back(first);
  }
  return out;
}

// Log files are named after the target, ":" written "-" as the tool does for IPv6
// addresses.
std::string logHost(const std::string& target) {
  std::string host = target;
  for (char& c : host) {
    if (c == ':') c = '-';
  }
  return host;
}

int stepCount() {
  if (auto v = ScenarioValue("ru-steps")) return std::max(1, std::atoi(v->c_str()));
  return ScenarioHas("ru-slow") ? 10 : 2;
}

// The components the command line selects, or an exit code.
std::optional<std::vector<Component>> selectedComponents(const ParsedArgs& a, int& exitCode) {
  const auto& all = LocalComponents();
  auto list = a.Value("--firmware");
  if (!list || a.Value("--firmware_cfg")) return all;
  return ComponentsNamed(*list, exitCode);
}

std::vector<Step> planFor(const Target& t, const std::vector<Component>& components, const Bundle& bundle,
                          bool forward) {
  std::vector<Step> steps;
  if (t.cmm) {
    steps.push_back({"CMM", "0", "A0", "2.04.0", "2.05.1", ""});
  } else {
    for (const auto& c : components) {
      Step s{c.name, c.index, c.pcbRev, c.installed, BundleVersion(bundle, c.name), ""};
      if (s.target.empty() || (s.target == c.installed && !forward)) s.status = "SKIP";
      steps.push_back(s);
    }
  }
  if (ScenarioHas("ru-up-to-date")) {
    for (auto& s : steps) s.status = "SKIP";
  }
  return steps;
}

bool anyUpdate(const std::vector<Step>& steps) {
  for (const auto& s : steps) {
    if (s.status != "SKIP") return true;
  }
  return false;
}

// Updates one target; `shownAs` is the name the console uses for it.
void updateTarget(Target& t, size_t position, const std::string& shownAs, const std::string& echo, bool many) {
  const std::string tag = many ? "[" + t.address + "] " : "";
  std::optional<TargetLog> log;
  if (!named("ru-no-log", t, position)) {
    log.emplace("RemoteUpdate", logHost(t.address));
    log->Line("INFO", "Executed command: " + echo);
    log->Line("INFO", "Managed system: " + t.address);
    t.logPath = log->path();
  }
  auto line = [&](const std::string& level, const std::string& text) {
    if (log) log->Line(level, text);
  };
  if (named("ru-unreachable", t, position)) {
    Out(tag + "Connecting to " + t.address + " failed.\n");
    line("ERROR", "Cannot connect to the BMC of " + t.address + ": connection timed out.");
    t.status = "FAILED";
    t.exitCode = 12;
    t.message = "Cannot connect to the BMC of " + t.address + ".";
    return;
  }
  if (!anyUpdate(t.steps)) {
    line("INFO", "No update task is generated.");
    line("INFO", "No firmware update was performed.");
    Out(tag + "All current firmware is already up-to-date\n");
    return;
  }
  const bool fail = named("ru-fail", t, position);
  const bool warn = named("ru-warn", t, position);
  int flashed = 0;
  for (auto& s : t.steps) {
    if (s.status == "SKIP") continue;
    ++flashed;
    Out(tag + "Updating " + s.name + " from " + s.installed + " to " + s.target + " ...\n");
    line("INFO", "Updating " + s.name + " from " + s.installed + " to " + s.target);
    const int steps = stepCount();
    for (int i = 1; i <= steps; ++i) {
      StepPause("ru-slow", 5, 200);
      Out(tag + "  [" + s.name + "] " + std::to_string(i * 100 / steps) + "%\n");
    }
    if (fail && (flashed == 2 || t.cmm) && t.status != "FAILED") {
      s.status = "FAILED";
      t.status = "FAILED";
      t.exitCode = 12;
      t.message = s.name + " update failed: image verification error.";
      line("ERROR", s.name + " update failed: image verification error.");
      Out(tag + "Status: FAILED " + s.name + " on " + t.address + "\n");
      continue;
    }
    if (warn && t.status == "SUCCESS") {
      s.status = "PENDING";
      t.status = "WARNING";
      t.exitCode = 254;
      t.message = s.name + " is activated at the next reboot.";
      line("WARN", s.name + " is activated at the next reboot");
      continue;
    }
    s.status = "SUCCESS";
    Out(tag + "Status: " + s.name + " " + s.target + " is updated for " + shownAs + "\n");
  }
  if (log) log->Raw("Firmware update result:\n" + firmwareTable(t.steps, false));
}

// The block that closes one system of a list run, as soon as it is done.
void targetBlock(const Target& t) {
  Out("--- TARGET: " + t.address + " ---\nStatus: " + t.status + "\n");
  if (!t.message.empty()) Out("Error message: " + t.message + "\n");
}

void dryRunTarget(Target& t, size_t position) {
  if (named("ru-unreachable", t, position)) {
    t.status = "FAILED";
    t.exitCode = 12;
    t.message = "Cannot connect to the BMC of " + t.address + ".";
  } else if (named("ru-warn", t, position)) {
    t.status = "WARNING";
    t.message = "NIC_X710 is activated only after the next reboot.";
  }
  Out("--- TARGET: " + t.address + " ---\n");
  if (t.status != "FAILED") Out("Update plan:\n" + firmwareTable(t.steps, true));
  Out("Status: " + t.status + "\n");
  if (!t.message.empty()) Out("Error message: " + t.message + "\n");
}

// The continuation that in-band and Redfish-host-interface runs announce.
int continuation(int code) {
  Out("Execute via Remote_INB/Remote_RHI method.\n");
  std::string text;
  if (code == 97 || code == 190) {
    text += FormatErrorBlock({50, "A required option is missing for this firmware.", "505.6",
                              {"The firmware needs the " + std::string(code == 97 ? "reboot" : "power-off") +
                               " option."},
                              {"Add the option and retry."}});
  }
  text += FormatErrorBlock({code, "The update continues in another stage.", "532.1",
                            {"The managed system has to restart before the update goes on."},
                            {"Wait for the update to continue."},
                            code == 254});
  Out(text);
  return code;
}

int finishList(std::vector<Target>& targets, const std::string& listPath, bool dryRun, const std::string& echo) {
  int failed = 0, warned = 0;
  for (const auto& t : targets) {
    failed += t.status == "FAILED";
    warned += t.status == "WARNING";
  }
  if (dryRun) {
    Out("Dry run finished. No firmware was changed.\n");
  } else {
    const std::string multiLog = fs::absolute(listPath).string() + ".log_" + FormatTime(std::time(nullptr), "%Y%m%d%H%M%S");
    std::ofstream log(multiLog);
    log << "Executed command: " << echo << "\n";
    for (const auto& t : targets) {
      log << "==== " << t.address << " ====\n";
      log << "Status: " << t.status << "\n";
      if (!t.message.empty()) log << "Error message: " << t.message << "\n";
      if (!t.logPath.empty()) log << "Log file: " << t.logPath << "\n";
    }
    log << statusTable(targets);
    log << "SUCCESS: " << targets.size() - failed << "\nFAILED: " << failed << "\n";
    if (!ScenarioHas("ru-table-in-log")) {
      Out("Update result:\n" + statusTable(targets));
      Out("SUCCESS: " + std::to_string(targets.size() - failed) + "\nFAILED: " + std::to_string(failed) + "\n");
    }
    Out("Multi system log file created: " + multiLog + "\n");
  }
  if (failed > 0) {
    return PrintError({12, std::string(dryRun ? "Pre-update check failed on " : "Firmware update failed on ") +
                               std::to_string(failed) + " of " +
                               std::to_string(targets.size()) + " systems.",
                       "410.2", {"See the status of each system above."},
                       {"Check the log of each failed system and retry the update for those systems."}});
  }
  if (ScenarioHas("ru-finish-fail") && !dryRun) {
    return PrintError({60, "Failed to write the update report.", "610.1", {"The report folder is not writable."},
                       {"Check the permissions of the report folder."}});
  }
  if (warned > 0 && !dryRun) {
    return PrintError({254, "A reboot is required to activate the new firmware.", "532.1",
                       {std::to_string(warned) + " systems activate firmware at the next reboot."},
                       {"Reboot those systems when convenient."}, true});
  }
  return 0;
}

}  // namespace

int CmdRemoteUpdate(const Args& args) {
  int code = 0;
  auto parsed = ParseOptions(args,
                             {"--no_banner", "--dry-run", "--reboot", "--skip_curpkg_check", "--skip_depend_check",
                              "--poweron_check", "--forward"},
                             {"-I", "-i", "-u", "-p", "--oi", "--ou", "--op", "-l", "--blade_list", "--rollback",
                              "--update_target", "--firmware", "--firmware_cfg", "--rc_path", "--rack_cfg", "--bu",
                              "--bp"},
                             code);
  if (!parsed) return code;
  const ParsedArgs& a = *parsed;
  if (!a.Has("--no_banner")) PrintBanner();
  const bool dryRun = a.Has("--dry-run");

  const std::string iface = a.Value("-I").value_or("");
  if (!iface.empty() && iface != "OOB" && iface != "Remote_INB" && iface != "Remote_RHI") {
    return PrintError({3, "Invalid option", "3.4", {"Unknown remote interface: " + iface},
                       {"Use -I OOB, Remote_INB or Remote_RHI."}});
  }
  for (const char* opt : {"--rc_path", "--firmware_cfg", "--rack_cfg", "-l", "--blade_list"}) {
    if (auto path = a.Value(opt); path && !fs::exists(*path)) {
      return PrintError({9, "File not found", "9.1", {"Cannot open " + *path + "."},
                         {"Check the path given to " + std::string(opt) + "."}});
    }
  }
  if (auto want = ScenarioValue("ru-expect-bp"); want && a.Value("--bp") != *want) {
    return PrintError({41, "Failed to log in to the repository backend.", "288.1",
                       {a.Value("--bu") ? "The backend rejected the user " + *a.Value("--bu") + "."
                                        : "No backend user was given."},
                       {"Log in to the backend again and retry."}});
  }

  const std::string echo = EchoCommand(args);
  Out("Executed command: " + echo + "\n");
  if (iface == "Remote_INB" && ScenarioHas("redfish-hi-required")) return RequireRedfishHostInterface();

  int exitCode = 0;
  auto bundle = ChosenBundle(a, exitCode);
  if (!bundle) return exitCode;
  auto components = selectedComponents(a, exitCode);
  if (!components) return exitCode;

  std::vector<Target> targets;
  const auto list = a.Value("-l");
  const auto blades = a.Value("--blade_list");
  if (list || blades) {
    // With a blade list the system list names the chassis management modules.
    if (list) {
      for (const auto& s : readList(*list).value_or(std::vector<std::string>{})) {
        targets.emplace_back(s, blades.has_value());
      }
    }
    if (blades) {
      for (const auto& s : readList(*blades).value_or(std::vector<std::string>{})) targets.emplace_back(s, false);
    }
    if (targets.empty()) {
      return PrintError({9, "Empty system list", "9.3", {"The list names no system."}, {"Add systems to the list."}});
    }
    Out(std::string(dryRun ? "Checking " : "Updating ") + std::to_string(targets.size()) + " systems" +
        (iface.empty() ? "" : " through " + iface) + " ...\n");
    for (size_t i = 0; i < targets.size(); ++i) {
      targets[i].steps = planFor(targets[i], *components, *bundle, a.Has("--forward"));
      if (dryRun) {
        dryRunTarget(targets[i], i);
      } else {
        updateTarget(targets[i], i, targets[i].address, echo, true);
        targetBlock(targets[i]);
      }
    }
    return finishList(targets, list ? *list : *blades, dryRun, echo);
  }

  // One managed system.
  const bool inband = iface == "Remote_INB" || iface == "Remote_RHI";
  const std::string os = a.Value("--oi").value_or("");
  const std::string bmc = a.Value("-i").value_or("");
  const std::string address = inband ? os : (bmc.empty() ? os : bmc);
  if (address.empty()) {
    return PrintError({5, "Missing option value", "5.1",
                       {inband ? "The OS address (--oi) is required." : "The BMC address (-i) is required."},
                       {"Give the address of the managed system."}});
  }
  if (ScenarioHas("ru-auth-fail") || ScenarioHas("ru-auth-fail-echo")) {
    // "-echo" plays a tool that repeats the rejected password in its message.
    const std::string user = a.Value(inband ? "--ou" : "-u").value_or("");
    const std::string password = a.Value(inband ? "--op" : "-p").value_or("");
    return PrintError({15, "Authentication failed.", "101.3",
                       {ScenarioHas("ru-auth-fail-echo")
                            ? "Login to " + address + " as " + user + " with password " + password + " was refused."
                            : "The user name or password of " + address + " is wrong."},
                       {"Check the credentials and retry."}});
  }
  Target t(address, ScenarioHas("cmm"));
  t.steps = planFor(t, *components, *bundle, a.Has("--forward"));
  Out("Managed system...... " + address + "\n");
  if (dryRun) {
    dryRunTarget(t, 0);
    Out("Dry run finished. No firmware was changed.\n");
    return t.status == "FAILED" ? PrintError({12, "Pre-update check failed.", "410.1", {t.message}, {"Check the connection."}})
                                : 0;
  }
  // The in-band agent on the managed system names itself "localhost".
  updateTarget(t, 0, inband ? "localhost" : address, echo, false);
  if (t.status == "FAILED") {
    return PrintError({12, "Firmware update failed.", "410.2", {t.message, "Please check log file: " + t.logPath},
                       {"Download the bundle again and retry the update."}});
  }
  if (auto c = ScenarioValue("ru-continue"); c && inband) return continuation(std::atoi(c->c_str()));
  if (t.status == "WARNING") {
    return PrintError({254, "A reboot is required to activate the new firmware.", "532.1",
                       {"NIC_X710 is activated at the next reboot."}, {"Reboot the system when convenient."}, true});
  }
  if (a.Has("--reboot")) Out("The system will reboot to activate the new firmware.\n");
  Out("Firmware update finished.\n");
  return 0;
}

}  // namespace sim
