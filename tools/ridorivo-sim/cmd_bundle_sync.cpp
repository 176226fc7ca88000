// "BundleSync": pushes the bundles of a mirror archive to the simulated repository
// or pulls bundles from it into a new archive. Archives are real zip files, read
// and written with libzip. Scenario words are listed in docs/simulator.md under
// "Bundle sync and sanitization scenarios".
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "internal/infra/base/strings.h"
#include "tools/ridorivo-sim/commands.h"
#include "tools/ridorivo-sim/error_exit.h"

namespace sim {

namespace {

namespace fs = std::filesystem;
namespace str = orvik::str;

struct Bundle {
  std::string id;
  std::string date;  // YYYY-MM-DD
};

// The repository holds four bundles per part model number, oldest first.
std::vector<Bundle> catalog(const std::string& ppm) {
  unsigned seed = 0;
  for (char c : ppm) seed = seed * 31 + static_cast<unsigned char>(c);
  std::vector<Bundle> out;
  const char* dates[] = {"2026-03-02", "2026-06-15", "2026-09-01", "2026-11-20"};
  for (int i = 0; i < 4; ++i) {
    std::string d = dates[i];
    out.push_back({"BDL-" + std::to_string(1000 + (seed + static_cast<unsigned>(i) * 7) % 9000) + "-" +
                       str::ReplaceAll(d, "-", ""),
                   d});
  }
  return out;
}

// The part model number the simulated BMC at `ip` reports.
std::string ppmOfAddress(const std::string& ip) {
  return (ip.size() % 2 == 0) ? "SYS-A221-TN" : "SYS-B441-GE";
}

std::vector<std::string> readLines(const std::string& path, bool& ok) {
  std::ifstream in(path);
  ok = static_cast<bool>(in);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    auto f = str::Fields(line);
    if (!f.empty()) out.push_back(f.front());
  }
  return out;
}

int push(const Args& args, const std::string& mirror, bool force) {
  if (mirror.empty() || !fs::is_regular_file(mirror)) {
    return FailWith(9, "Mirror file not found", "9.2", "Cannot find the mirror file " + mirror + ".",
                    "Check the path of the mirror file.");
  }
  int err = 0;
  zip_t* z = zip_open(mirror.c_str(), ZIP_RDONLY, &err);
  if (!z) {
    return FailWith(14, "Invalid mirror file", "14.1", "The mirror file " + mirror + " is not a zip archive.",
                    "Select a mirror file created by BundleSync.");
  }
  std::vector<std::pair<std::string, std::string>> bundles;
  std::set<std::string> seen;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    auto parts = str::Split(name, "/");
    if (parts.size() < 3 || parts[0].empty() || parts[1].empty()) continue;
    if (seen.insert(parts[0] + "/" + parts[1]).second) bundles.push_back({parts[0], parts[1]});
  }
  zip_discard(z);
  (void)args;
  if (bundles.empty()) {
    return FailWith(14, "Invalid mirror file", "14.2", "The mirror file " + mirror + " holds no bundle.",
                    "Select a mirror file created by BundleSync.");
  }
  Out("Connecting to the repository ...\n");
  SleepMs(100);
  if (ScenarioHas("bs-fail-auth")) {
    return FailWith(21, "Repository authentication failed", "288.2",
                    "HTTP code: 401 (Unauthorized)\n        {\"error\": \"Token expired\"}",
                    "Log in to the backend again.");
  }
  int skipped = 0;
  for (const auto& [ppm, id] : bundles) {
    Out("Uploading bundle " + id + " of PPM " + ppm + " ...\n");
    SleepMs(80);
    if (!force && ScenarioHas("bs-exists")) {
      Out("  Bundle " + id + " already exists on the server, skipped.\n");
      ++skipped;
      continue;
    }
    Out("  Uploaded.\n");
  }
  if (skipped > 0) {
    // The tool reports "nothing left to do" this way; the application accepts it.
    return FailWith(254, "Some bundles already exist on the server", "532.1",
                    std::to_string(skipped) + " bundle(s) were not uploaded because they already exist.",
                    "Use force_push to replace them.");
  }
  Out("Upload finished: " + std::to_string(bundles.size()) + " bundle(s) uploaded.\n");
  return 0;
}

int pull(const Args& args, const std::string& action, const std::string& mirror) {
  std::vector<std::string> ppms;
  if (auto p = OptionValue(args, "--ppm")) {
    for (const auto& v : str::Fields(str::ReplaceAll(*p, ",", " "))) ppms.push_back(v);
  }
  if (auto f = OptionValue(args, "--ppm_list")) {
    bool ok = false;
    auto lines = readLines(*f, ok);
    if (!ok) return FailWith(9, "PPM list file not found", "9.3", "Cannot open " + *f + ".", "Check the path.");
    ppms.insert(ppms.end(), lines.begin(), lines.end());
  }
  std::vector<std::string> ips;
  if (auto f = OptionValue(args, "--ip_list")) {
    bool ok = false;
    ips = readLines(*f, ok);
    if (!ok) return FailWith(9, "IP list file not found", "9.4", "Cannot open " + *f + ".", "Check the path.");
  }
  if (auto ip = OptionValue(args, "-i")) ips.push_back(*ip);
  for (const auto& ip : ips) {
    Out("Reading the system identity of " + ip + " ...\n");
    ppms.push_back(ppmOfAddress(ip));
  }
  if (ppms.empty()) {
    return FailWith(5, "Missing option", "5.1", "One of --ppm, --ppm_list, --ip_list or -i is required.",
                    "Name the systems or part model numbers to pull bundles for.");
  }
  if (mirror.empty()) {
    return FailWith(5, "Missing option", "5.2", "--mirror_file needs a file name.", "Name the mirror file to write.");
  }
  const fs::path folder = fs::path(mirror).parent_path();
  if (!folder.empty() && !fs::is_directory(folder)) {
    return FailWith(11, "Cannot write the mirror file", "11.1", "The folder " + folder.string() + " does not exist.",
                    "Create the folder or choose another mirror file.");
  }
  if (fs::exists(mirror) && !HasFlag(args, "--overwrite")) {
    return FailWith(10, "Mirror file already exists", "10.1", "The file " + mirror + " already exists.",
                    "Use --overwrite to replace it.");
  }
  if (ScenarioHas("bs-fail-auth")) {
    return FailWith(21, "Repository authentication failed", "288.2",
                    "HTTP code: 401 (Unauthorized)\n        {\"error\": \"Token expired\"}",
                    "Log in to the backend again.");
  }

  std::vector<std::pair<std::string, Bundle>> chosen;
  std::set<std::string> donePpm;
  for (const auto& ppm : ppms) {
    if (!donePpm.insert(ppm).second) continue;
    auto all = catalog(ppm);
    std::vector<Bundle> pick;
    if (action == "pull_all") {
      pick = all;
    } else if (auto id = OptionValue(args, "--bundle_id")) {
      for (const auto& b : all) {
        if (b.id == *id) pick.push_back(b);
      }
    } else if (auto tail = OptionValue(args, "--tail")) {
      int n = std::atoi(tail->c_str());
      for (int i = std::max(0, static_cast<int>(all.size()) - n); i < static_cast<int>(all.size()); ++i) {
        pick.push_back(all[static_cast<size_t>(i)]);
      }
    } else if (auto range = OptionValue(args, "--range")) {
      auto ends = str::Split(*range, ",");
      for (const auto& b : all) {
        if (ends.size() == 2 && b.date >= ends[0] && b.date <= ends[1]) pick.push_back(b);
      }
    } else {
      pick.push_back(all.back());
    }
    if (ScenarioHas("bs-empty")) pick.clear();
    for (const auto& b : pick) chosen.push_back({ppm, b});
  }

  int err = 0;
  zip_t* z = zip_open(mirror.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) {
    return FailWith(11, "Cannot write the mirror file", "11.1", "Cannot create " + mirror + ".",
                    "Check that the folder exists and is writable.");
  }
  // libzip reads the buffers at zip_close, so they must live until then.
  std::vector<std::string> bodies;
  bodies.reserve(chosen.size() * 2 + 1);
  auto add = [&](const std::string& name, std::string body) {
    bodies.push_back(std::move(body));
    zip_source_t* src = zip_source_buffer(z, bodies.back().data(), bodies.back().size(), 0);
    if (src && zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) zip_source_free(src);
  };
  add("README.txt", "Mirror archive written by BundleSync.\n");
  for (const auto& [ppm, b] : chosen) {
    Out("Downloading bundle " + b.id + " of PPM " + ppm + " ...\n");
    SleepMs(80);
    add(ppm + "/" + b.id + "/metadata.json",
        "{\"ppm\": \"" + ppm + "\", \"bundle_id\": \"" + b.id + "\", \"date\": \"" + b.date + "\"}\n");
    add(ppm + "/" + b.id + "/" + b.id + ".zip", "simulated bundle payload " + b.id + "\n");
  }
  if (zip_close(z) != 0) {
    zip_discard(z);
    return FailWith(11, "Cannot write the mirror file", "11.2", "Writing " + mirror + " failed.",
                    "Check the free space of the disk.");
  }
  if (chosen.empty()) {
    return FailWith(254, "No bundle matched the request", "532.1", "No bundle was downloaded into " + mirror + ".",
                    "Check the bundle ID, tail or date range.");
  }
  Out("Download finished: " + std::to_string(chosen.size()) + " bundle(s) written to " + mirror + ".\n");
  return 0;
}

}  // namespace

int CmdBundleSync(const Args& args) {
  if (!HasFlag(args, "--no_banner")) PrintBanner();
  const std::string action = OptionValue(args, "--action").value_or("");
  const std::string mirror = OptionValue(args, "--mirror_file").value_or("");
  if (action == "push" || action == "force_push") return push(args, mirror, action == "force_push");
  if (action == "pull" || action == "pull_all") return pull(args, action, mirror);
  return FailWith(3, "Invalid option value", "3.4", "Unknown action \"" + action + "\" for --action.",
                  "Use push, pull, pull_all or force_push.");
}

}  // namespace sim
