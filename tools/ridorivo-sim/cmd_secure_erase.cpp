// "SecureErase": inventories the disks of one system ("-i") or of a system list
// ("-l") into disk-list files ("--list --file"), or erases the disks those files
// name ("--erase_file ... --reboot") with steady progress output and a "Disk
// Result" table. Scenario words are listed in docs/simulator.md under "Bundle
// sync and sanitization scenarios".
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "tools/ridorivo-sim/commands.h"
#include "tools/ridorivo-sim/error_exit.h"
#include "tools/ridorivo-sim/disk_erase.h"

namespace sim {

namespace {

namespace fs = std::filesystem;
namespace str = orvik::str;
using json = nlohmann::json;

// The per-target file of a system-list run: the path without one trailing
// ".json", then ".json." and the address.
std::string perTargetFile(const std::string& path, const std::string& target) {
  std::string base = path;
  if (base.size() >= 5 && base.substr(base.size() - 5) == ".json") base.resize(base.size() - 5);
  return base + ".json." + target;
}

struct Targets {
  bool single = true;
  std::vector<std::string> addresses;
  std::optional<int> failure;  // exit code when the targets could not be read
};

Targets readTargets(const Args& args) {
  Targets t;
  if (auto list = OptionValue(args, "-l")) {
    t.single = false;
    std::ifstream in(*list);
    if (!in) {
      t.failure = FailWith(9, "System list file not found", "9.1", "Cannot open the system list " + *list + ".",
                           "Check the path of the system list.");
      return t;
    }
    std::string line;
    while (std::getline(in, line)) {
      auto f = str::Fields(line);  // any white space separates values
      if (!f.empty()) t.addresses.push_back(f.front());
    }
    if (t.addresses.empty()) {
      t.failure = FailWith(9, "System list is empty", "9.5", "The system list " + *list + " names no system.",
                           "Add one system per line.");
    }
    return t;
  }
  auto ip = OptionValue(args, "-i");
  if (!ip) {
    t.failure = FailWith(5, "Missing option", "5.3", "Either -i with -u and -p, or -l is required.",
                         "Name one system or a system list.");
    return t;
  }
  t.addresses.push_back(*ip);
  if (OptionValue(args, "-u").value_or("").empty() || OptionValue(args, "-p").value_or("").empty()) {
    t.failure = FailWith(20, "BMC login failed", "20.1",
                         "Login to the BMC " + *ip + " failed: user name or password missing.",
                         "Check the BMC user name and password.");
  }
  return t;
}

std::optional<int> checkBiosPasswordFile(const Args& args) {
  auto f = OptionValue(args, "--cur_pw_file");
  if (!f) return std::nullopt;
  if (!fs::is_regular_file(*f)) {
    return FailWith(9, "BIOS password file not found", "9.6", "Cannot open the BIOS password file " + *f + ".",
                    "Select the file that holds the current BIOS password.");
  }
  return std::nullopt;
}

// Simulated inventory: every system has two NVMe disks; "se-raid" adds a RAID
// controller with three disks, "se-locked" marks the second NVMe disk as locked.
json inventory(const std::string& ip) {
  unsigned seed = 0;
  for (char c : ip) seed = seed * 131 + static_cast<unsigned char>(c);
  auto sn = [&](int k) { return "S" + std::to_string(100000 + (seed + static_cast<unsigned>(k) * 977) % 900000); };
  json disks = json::array();
  disks.push_back({{"NeedPassword", false}, {"DiskName", "/dev/nvme0n1"}, {"SN", sn(1)}});
  disks.push_back({{"NeedPassword", ScenarioHas("se-locked")}, {"DiskName", "/dev/nvme1n1"}, {"SN", sn(2)}});
  json doc = {{"Disk", {{"system_list", json::array({{{"bmc_ip", ip}, {"disk_list", disks}}})}}}};
  if (ScenarioHas("se-raid")) {
    json raidDisks = json::array();
    for (int d = 0; d < 3; ++d) {
      raidDisks.push_back({{"DiskId", d}, {"EnclosureId", 252}, {"SN", sn(10 + d)}, {"VendorName", "Seadisk"}});
    }
    json ctrl = {{"DeviceId", 0}, {"DeviceName", "RAID 9560-8i"}, {"VendorName", "Broadwell"}, {"disk_list", raidDisks}};
    doc["RAID"] = {{"system_list", json::array({{{"bmc_ip", ip}, {"Controller", json::array({ctrl})}}})}};
  } else {
    doc["RAID"] = {{"system_list", json::array()}};
  }
  return doc;
}

int generate(const Args& args, const Targets& t) {
  const std::string file = OptionValue(args, "--file").value_or("");
  if (file.empty()) {
    return FailWith(5, "Missing option", "5.4", "--file needs a file name.", "Name the disk-list file.");
  }
  std::vector<std::string> paths;
  for (const auto& ip : t.addresses) paths.push_back(t.single ? file : perTargetFile(file, ip));
  if (!HasFlag(args, "--overwrite")) {
    for (const auto& p : paths) {
      if (fs::exists(p)) {
        return FailWith(10, "Disk list file already exists", "10.2", "The file " + p + " already exists.",
                        "Use --overwrite to replace it.");
      }
    }
  }
  const auto failTarget = ScenarioValue("se-fail-target");
  int failed = 0;
  for (size_t i = 0; i < t.addresses.size(); ++i) {
    const std::string& ip = t.addresses[i];
    Out("Collecting disk information of system(" + ip + ") ...\n");
    SleepMs(100);
    if (failTarget && *failTarget == ip) {
      ++failed;
      Out("  Cannot reach the BMC " + ip + ".\n");
      continue;
    }
    std::ofstream out(paths[i], std::ios::trunc);
    if (!out) {
      return FailWith(11, "Cannot write the disk list", "11.3", "Cannot create " + paths[i] + ".",
                      "Check that the folder exists and is writable.");
    }
    out << inventory(ip).dump(2) << "\n";
    Out("Disk list file created: " + paths[i] + "\n");
  }
  if (!t.single) {
    for (const auto& ip : t.addresses) {
      Out("--- TARGET: " + ip + " ---\n");
      if (failTarget && *failTarget == ip) {
        Out("Status: FAILED\nError message: Cannot reach the BMC " + ip + ".\n");
      } else {
        Out("Status: SUCCESS\n");
      }
    }
  }
  if (failed > 0) {
    if (t.single) {
      return FailWith(12, "Cannot connect to the BMC", "12.1", "Cannot reach the BMC " + t.addresses[0] + ".",
                      "Check the address and the network.");
    }
    return 1;
  }
  return 0;
}

struct DiskRow {
  std::string system;
  std::string disk;
  std::string sn;
};

const json* member(const json& j, const char* key) {
  const json* m = orvik::jsonutil::FindMemberFold(j, key);
  return (m && !m->is_null()) ? m : nullptr;
}

// The disks of `ip` in a disk-list file or in every file of a folder.
bool loadDisks(const std::string& path, const std::string& ip, std::vector<DiskRow>& rows, std::string& why) {
  std::vector<std::string> files;
  if (fs::is_directory(path)) {
    for (const auto& e : fs::directory_iterator(path)) {
      if (!e.is_directory()) files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(path);
  }
  for (const auto& f : files) {
    std::ifstream in(f);
    if (!in) {
      why = "Cannot open the disk list " + f + ".";
      return false;
    }
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
      why = "The disk list " + f + " is not valid JSON.";
      return false;
    }
    if (const json* disk = member(doc, "Disk")) {
      if (const json* systems = member(*disk, "system_list"); systems && systems->is_array()) {
        for (const auto& s : *systems) {
          const json* bmc = member(s, "bmc_ip");
          if (!bmc || !bmc->is_string() || bmc->get<std::string>() != ip) continue;
          if (const json* dl = member(s, "disk_list"); dl && dl->is_array()) {
            for (const auto& d : *dl) {
              const json* name = member(d, "DiskName");
              const json* sn = member(d, "SN");
              rows.push_back({ip, name && name->is_string() ? name->get<std::string>() : "?",
                              sn && sn->is_string() ? sn->get<std::string>() : ""});
            }
          }
        }
      }
    }
    if (const json* raid = member(doc, "RAID")) {
      if (const json* systems = member(*raid, "system_list"); systems && systems->is_array()) {
        for (const auto& s : *systems) {
          const json* bmc = member(s, "bmc_ip");
          if (!bmc || !bmc->is_string() || bmc->get<std::string>() != ip) continue;
          const json* ctrls = member(s, "Controller");
          if (!ctrls || !ctrls->is_array()) continue;
          for (const auto& c : *ctrls) {
            const json* dev = member(c, "DeviceId");
            const json* dl = member(c, "disk_list");
            if (!dl || !dl->is_array()) continue;
            for (const auto& d : *dl) {
              const json* enc = member(d, "EnclosureId");
              const json* id = member(d, "DiskId");
              const json* sn = member(d, "SN");
              auto num = [](const json* v) { return v && v->is_number_integer() ? std::to_string(v->get<long long>()) : "?"; };
              rows.push_back({ip, "Device(" + num(dev) + ")/Enclosure(" + num(enc) + ")/Disk(" + num(id) + ")",
                              sn && sn->is_string() ? sn->get<std::string>() : ""});
            }
          }
        }
      }
    }
  }
  return true;
}

}  // namespace

int RunDiskErase(const Args& args, bool decommission) {
  Targets t = readTargets(args);
  if (t.failure) return *t.failure;
  if (auto bad = checkBiosPasswordFile(args)) return *bad;
  const std::string file = OptionValue(args, "--erase_file").value_or("");
  if (file.empty()) {
    return FailWith(5, "Missing option", "5.5", "--erase_file needs a disk-list file.", "Name the disk-list file.");
  }
  std::vector<DiskRow> rows;
  for (const auto& ip : t.addresses) {
    std::string why;
    const std::string path = t.single ? file : perTargetFile(file, ip);
    if (!fs::exists(path)) {
      return FailWith(9, "Disk list file not found", "9.7",
                      "Cannot find the disk list " + path + " of system(" + ip + ").", "Generate the disk list first.");
    }
    if (!loadDisks(path, ip, rows, why)) {
      return FailWith(9, "Invalid disk list file", "9.8", why, "Generate the disk list again.");
    }
  }
  if (rows.empty()) {
    return FailWith(13, "No disk to erase", "13.1", "The disk lists name no disk of the target system(s).",
                    "Check the disk-list file and the targets.");
  }

  int stepMs = 40;
  if (ScenarioHas("se-long")) stepMs = 1000;
  if (auto v = ScenarioValue("se-step-ms")) stepMs = std::atoi(v->c_str());
  const auto failDisk = ScenarioValue("se-fail-disk");  // a serial number or disk name
  const bool partial = ScenarioHas("se-partial");

  // The method the drives are told to use; the disk-list entries are NVMe disks.
  Out("Erase method: " + ScenarioValue("se-method").value_or("NVMe Sanitize (Crypto Erase)") + "\n");
  std::vector<std::string> status;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    Out("Erasing " + r.disk + " (SN " + r.sn + ") of system(" + r.system + ") ...\n");
    bool failed = (failDisk && (*failDisk == r.sn || *failDisk == r.disk)) || (partial && i + 1 == rows.size());
    for (int pct = 10; pct <= 100; pct += 10) {
      SleepMs(stepMs);
      if (failed && pct == 60) break;
      Out("  " + std::to_string(pct) + "% done\n");
    }
    if (failed) Out("  Sanitize command rejected by the drive.\n");
    status.push_back(failed ? "Failed" : "Success");
  }

  Out("\n------------------------- Disk Result -------------------------\n");
  // se-table-short: the table of older tool versions, without the system column.
  const bool shortTable = ScenarioHas("se-table-short");
  Out(shortTable ? "No | Disk Name | SN | Status\n" : "No | System | Disk | Status | SN\n");
  size_t failures = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string no = std::to_string(i + 1) + "  | ";
    if (shortTable) {
      Out(no + rows[i].disk + " | " + rows[i].sn + " | " + status[i] + "\n");
    } else {
      Out(no + rows[i].system + " | " + rows[i].disk + " | " + status[i] + " | " + rows[i].sn + "\n");
    }
    if (status[i] != "Success") ++failures;
  }
  Out("---------------------------------------------------------------\n");

  const std::string what = decommission ? "Decommission" : "Secure erase";
  if (failures == 0) {
    if (decommission) {
      for (const auto& ip : t.addresses) {
        Out("Resetting BIOS settings of system(" + ip + ") to defaults ...\n");
        Out("Resetting BMC settings of system(" + ip + ") to defaults ...\n");
        Out("System(" + ip + ") decommissioned.\n");
      }
    }
    Out(what + " completed. Rebooting the system(s).\n");
  } else {
    FailWith(45, what + " failed on " + std::to_string(failures) + " of " + std::to_string(rows.size()) + " disk(s)",
             "45.1", "See the Disk Result table for the disks that were not erased.",
             "Check the drives that failed and run the erase again.");
  }
  if (!t.single) {
    for (const auto& ip : t.addresses) {
      bool ok = true;
      for (size_t i = 0; i < rows.size(); ++i) ok = ok && (rows[i].system != ip || status[i] == "Success");
      Out("--- TARGET: " + ip + " ---\n");
      Out(ok ? "Status: SUCCESS\n" : "Status: FAILED\nError message: Some disks of the system were not erased.\n");
    }
  }
  return failures == 0 ? 0 : 45;
}

int CmdSecureErase(const Args& args) {
  if (!HasFlag(args, "--no_banner")) PrintBanner();
  if (HasFlag(args, "--list")) {
    Targets t = readTargets(args);
    if (t.failure) return *t.failure;
    if (auto bad = checkBiosPasswordFile(args)) return *bad;
    return generate(args, t);
  }
  if (OptionValue(args, "--erase_file")) return RunDiskErase(args, false);
  return FailWith(5, "Missing option", "5.6", "Either --list with --file, or --erase_file is required.",
                  "Choose the disk listing or the erase.");
}

}  // namespace sim
