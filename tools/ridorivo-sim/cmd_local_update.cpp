// "LocalUpdate": a firmware update of the simulated machine. Dry runs print the
// plan; runs flash the selected components with steady progress output and leave
// a per-target log with the firmware table in ./RidorivoUpdate/log/; a staged run
// leaves an unfinished session that "--continue" completes. Scenario words are
// listed in docs/simulator.md under "Local update scenarios".
#include <filesystem>
#include <fstream>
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
using update::PrintError;
using update::Table;
using update::TargetLog;

const char* kSessionFile = "RidorivoUpdate/session.txt";
const char* kGreen = "\x1b[32m";
const char* kRed = "\x1b[31m";
const char* kYellow = "\x1b[33m";
const char* kReset = "\x1b[0m";

struct Step {
  Component component;
  std::string target;  // version to install, "" when the bundle has none
  std::string status;  // SUCCESS, FAILED, PENDING, SKIP
};

// The firmware table of logs and dry runs. Cells longer than their column wrap
// onto continuation rows whose first cell is empty, as the tool prints them.
std::string firmwareTable(const std::vector<Step>& steps, bool withStatus) {
  const std::vector<size_t> widths = {14, 5, 7, 12, 12, 8};
  std::vector<std::vector<std::string>> rows = {
      {"Firmware Name", "Index", "PCB Rev", "Original Ver", "Target Ver", "Status"}};
  for (const auto& st : steps) {
    std::vector<std::string> cells = {st.component.name, st.component.index, st.component.pcbRev,
                                      st.component.installed, st.target.empty() ? "N/A" : st.target,
                                      withStatus ? st.status : (st.status == "SKIP" ? "SKIP" : "UPDATE")};
    size_t lines = 1;
    for (size_t i = 0; i < cells.size(); ++i) lines = std::max(lines, (cells[i].size() + widths[i] - 1) / widths[i]);
    for (size_t l = 0; l < lines; ++l) {
      std::vector<std::string> part;
      for (size_t i = 0; i < cells.size(); ++i) {
        size_t from = l * widths[i];
        part.push_back(from < cells[i].size() ? cells[i].substr(from, widths[i]) : "");
      }
      rows.push_back(std::move(part));
    }
  }
  return Table(rows, widths);
}

// Failures that a scenario injects before any component is touched.
std::optional<int> injectedFailure(const ParsedArgs& a, bool redfish) {
  if (ScenarioHas("lu-fail-connect")) {
    Out(std::string(kRed) + "Connecting to the BMC failed." + kReset + "\n");
    ErrorBlock b;
    b.exitCode = 12;
    b.description = redfish ? "Cannot connect to the BMC through the Redfish Host Interface."
                            : "Cannot connect to the BMC through the in-band interface.";
    b.programErrorCode = "100.2";
    b.messages = {"Connection refused", "Timeout after 30 seconds"};
    b.instructions = {"Check that the BMC is reachable and its credentials are right."};
    std::string text = FormatErrorBlock(b);
    text += "Program Error Code(1) = 100.5\nError message: The Redfish session could not be created.\n"
            "Instruction: Reset the BMC and retry.\n\n";
    Out(text);
    return 12;
  }
  if (ScenarioHas("lu-fail-lock")) {
    return PrintError({31, "Another update session is running.", "530.4",
                       {"The update lock is held by process 4711."},
                       {"Wait until the other session ends, or continue it with --continue."}});
  }
  if (ScenarioHas("lu-fail-depend") && !a.Has("--skip_depend_check")) {
    return PrintError({33, "Dependency check failed.", "410.7",
                       {"BMC 3.06.1 requires BIOS 1.12.0 or later to be installed first."},
                       {"Update BIOS first, or skip the dependency check."}});
  }
  if (ScenarioHas("lu-fail-curpkg") && !a.Has("--skip_curpkg_check")) {
    return PrintError({34, "Current package check failed.", "410.3",
                       {"The installed package could not be identified."},
                       {"Skip the current package check to update anyway."}});
  }
  if (ScenarioHas("lu-fail-multi")) {
    std::string text = FormatErrorBlock({40, "Pre-update check failed.", "410.1", {"Power supply redundancy lost."},
                                         {"Restore the redundant power supply."}});
    text += FormatErrorBlock({41, "Pre-update check failed.", "410.2", {"Battery below 20 percent."},
                              {"Connect the machine to mains power."}});
    Out(text);
    return 41;
  }
  if (ScenarioHas("lu-exit-silent")) return 1;
  return std::nullopt;
}

// The components the command line selects, or an exit code.
std::optional<std::vector<Component>> selectedComponents(const ParsedArgs& a, int& exitCode) {
  const auto& all = LocalComponents();
  if (auto cfg = a.Value("--firmware_cfg")) {
    std::ifstream in(*cfg);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Component> chosen;
    for (const auto& c : all) {
      if (text.str().find(c.name) != std::string::npos) chosen.push_back(c);
    }
    return chosen.empty() ? all : chosen;
  }
  auto list = a.Value("--firmware");
  if (!list) return all;
  return ComponentsNamed(*list, exitCode);
}

int stepCount() {
  if (auto v = ScenarioValue("lu-steps")) return std::max(1, std::atoi(v->c_str()));
  return 3;
}

void progress(const std::string& what, TargetLog* log) {
  const int steps = stepCount();
  for (int i = 1; i <= steps; ++i) {
    StepPause("lu-slow", 5, 200);
    Out("  [" + what + "] " + std::to_string(i * 100 / steps) + "%\n");
    if (log && i == steps) log->Line("INFO", what + " done");
  }
}

std::vector<std::string> readSession() {
  std::vector<std::string> pending;
  std::ifstream in(kSessionFile);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) pending.push_back(line);
  }
  return pending;
}

std::string coloured(const std::string& status) {
  const char* c = status == "SUCCESS" ? kGreen : status == "FAILED" ? kRed : kYellow;
  return std::string(c) + status + kReset;
}

// Flashes the steps that need it and reports them; returns the exit code.
int runSteps(std::vector<Step>& steps, const std::string& host, TargetLog& log, bool stagedFirst) {
  int exitCode = 0;
  bool failed = false;
  int flashed = 0;
  for (auto& st : steps) {
    if (st.status == "SKIP") continue;
    ++flashed;
    if (stagedFirst && flashed > 1) {
      st.status = "PENDING";
      log.Line("INFO", st.component.name + " is staged for the next session stage");
      continue;
    }
    Out("Updating " + st.component.name + " from " + st.component.installed + " to " + st.target + " ...\n");
    log.Line("INFO", "Updating " + st.component.name + " from " + st.component.installed + " to " + st.target);
    progress(st.component.name, &log);
    if (ScenarioHas("lu-partial") && flashed == 2 && !failed) {
      st.status = "FAILED";
      failed = true;
      log.Line("ERROR", st.component.name + " update failed: image verification error.");
      Out("Status: " + coloured("FAILED") + " " + st.component.name + " on " + host + "\n");
      continue;
    }
    if (ScenarioHas("lu-warning") && st.component.name == "NIC_X710") {
      st.status = "PENDING";
      log.Line("WARN", st.component.name + " is activated at the next reboot");
      continue;
    }
    st.status = "SUCCESS";
    Out("Status: " + st.component.name + " " + kGreen + st.target + kReset + " is updated for " + host + "\n");
  }
  log.Raw("Firmware update result:\n" + firmwareTable(steps, true));
  if (failed) {
    exitCode = PrintError({12, "Firmware update failed.", "410.2",
                           {"BMC update failed: image verification error.", "Please check log file: " + log.path()},
                           {"Download the bundle again and retry the update."}});
  }
  return exitCode;
}

}  // namespace

int CmdLocalUpdate(const Args& args) {
  int code = 0;
  auto parsed = ParseOptions(args,
                             {"--no_banner", "--force_init", "--continue", "--dry-run", "--skip_curpkg_check",
                              "--skip_depend_check", "--forward", "--reboot", "--poweroff"},
                             {"--firmware", "--firmware_cfg", "-I", "-u", "-p", "--rollback", "--update_target",
                              "--rc_path"},
                             code);
  if (!parsed) return code;
  const ParsedArgs& a = *parsed;
  if (!a.Has("--no_banner")) PrintBanner();

  const int actions = a.Has("--force_init") + a.Has("--continue") + a.Has("--dry-run");
  if (actions != 1) {
    return PrintError({actions == 0 ? 5 : 3, actions == 0 ? "Missing option" : "Option conflict",
                       actions == 0 ? "5.2" : "3.3",
                       {"Exactly one of --force_init, --continue and --dry-run is required."},
                       {"Choose one action."}});
  }
  const bool dryRun = a.Has("--dry-run");
  const bool cont = a.Has("--continue");

  bool redfish = false;
  if (auto iface = a.Value("-I")) {
    if (*iface != "Redfish_HI") {
      return PrintError({3, "Invalid option", "3.4", {"Unknown local interface: " + *iface}, {"Use -I Redfish_HI."}});
    }
    redfish = true;
    if (!a.Value("-u") || !a.Value("-p")) {
      return PrintError({5, "Missing option", "5.3", {"The Redfish Host Interface needs -u and -p."},
                         {"Give the BMC user name and password."}});
    }
  }
  for (const char* opt : {"--rc_path", "--firmware_cfg"}) {
    if (auto path = a.Value(opt); path && !fs::exists(*path)) {
      return PrintError({9, "File not found", "9.1", {"Cannot open " + *path + "."}, {"Check the path given to " + std::string(opt) + "."}});
    }
  }

  const std::string host = ScenarioValue("host").value_or("localhost");
  Out("Executed command: " + EchoCommand(args) + "\n");
  Out("Managed system...... " + host + "\n");
  if (!redfish && ScenarioHas("redfish-hi-required")) return RequireRedfishHostInterface();
  if (auto failure = injectedFailure(a, redfish)) return *failure;

  if (cont) {
    auto pending = readSession();
    if (pending.empty()) {
      return PrintError({30, "No unfinished update session.", "530.1", {"There is no update session to continue."},
                         {"Start a new session with --force_init."}});
    }
    TargetLog log("LocalUpdate", host);
    log.Line("INFO", "Executed command: " + EchoCommand(args));
    log.Line("INFO", "Continuing the update session of " + host);
    auto bundle = BundlesFor(LocalPPM()).front();
    std::vector<Step> steps;
    for (const auto& c : LocalComponents()) {
      for (const auto& p : pending) {
        if (p == c.name) steps.push_back({c, BundleVersion(bundle, c.name), ""});
      }
    }
    Out("Continuing the update session (" + std::to_string(steps.size()) + " components) ...\n");
    int rc = runSteps(steps, host, log, false);
    if (rc != 0) return rc;
    fs::remove(kSessionFile);
    for (const auto& st : steps) {
      if (st.status == "PENDING") {
        return PrintError({254, "A reboot is required to activate the new firmware.", "532.1",
                           {st.component.name + " is activated at the next reboot."},
                           {"Reboot the system, then continue the session with --continue."}, true});
      }
    }
    if (a.Has("--reboot")) Out("The system will reboot to activate the new firmware.\n");
    Out("Log file: " + log.path() + "\n");
    return 0;
  }

  int exitCode = 0;
  auto bundle = ChosenBundle(a, exitCode);
  if (!bundle) return exitCode;
  auto components = selectedComponents(a, exitCode);
  if (!components) return exitCode;

  std::vector<Step> steps;
  bool anyUpdate = false;
  for (const auto& c : *components) {
    Step st{c, BundleVersion(*bundle, c.name), ""};
    const bool needed = !st.target.empty() && (st.target != c.installed || a.Has("--forward"));
    st.status = needed ? "" : "SKIP";
    anyUpdate = anyUpdate || needed;
    steps.push_back(st);
  }
  if (ScenarioHas("lu-up-to-date")) anyUpdate = false;

  TargetLog log("LocalUpdate", host);
  log.Line("INFO", "Executed command: " + EchoCommand(args));
  log.Line("INFO", "Managed system: " + host + " (PPM " + LocalPPM() + ", bundle " + bundle->id + ")");
  Out("Checking the installed firmware against " + bundle->id + " ...\n");
  for (const auto& st : steps) progress("check " + st.component.name, nullptr);

  if (!anyUpdate) {
    log.Line("INFO", "No update task is generated.");
    log.Line("INFO", "No firmware update was performed.");
    Out("All current firmware is already up-to-date\n");
    return 0;
  }

  if (dryRun) {
    Out("Update plan:\n" + firmwareTable(steps, false));
    log.Raw("Update plan:\n" + firmwareTable(steps, false));
    Out("--- TARGET: " + host + " ---\n");
    Out(std::string("Status: ") + (ScenarioHas("lu-warning") ? "WARNING" : "SUCCESS") + "\n");
    if (ScenarioHas("lu-warning")) {
      Out("Error message: NIC_X710 is activated only after the next reboot.\n");
    }
    Out("Dry run finished. No firmware was changed.\n");
    return 0;
  }

  const bool staged = ScenarioHas("lu-staged");
  int rc = runSteps(steps, host, log, staged);
  if (rc != 0) return rc;
  if (staged) {
    std::ofstream session(kSessionFile);
    for (const auto& st : steps) {
      if (st.status == "PENDING") session << st.component.name << "\n";
    }
    return PrintError({254, "The update session continues after a reboot.", "532.1",
                       {"Some components are staged for the next stage of this session."},
                       {"Reboot the system, then continue the session with --continue."}, true});
  }
  if (ScenarioHas("lu-warning")) {
    return PrintError({254, "A reboot is required to activate the new firmware.", "532.1",
                       {"NIC_X710 is activated at the next reboot."}, {"Reboot the system when convenient."}, true});
  }
  Out("Firmware update finished.\nLog file: " + log.path() + "\n");
  return 0;
}

}  // namespace sim
