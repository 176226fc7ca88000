#pragma once
// What the local and remote update commands share: their per-target logs in
// ./RidorivoUpdate/log/, the tables they print, the bundle a run installs and the
// components that "--firmware" names.

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/ridorivo-sim/firmware_inventory.h"
#include "tools/ridorivo-sim/sim.h"

namespace sim::update {

inline constexpr const char* kLogDir = "RidorivoUpdate/log";

inline std::string FormatTime(std::time_t t, const char* fmt) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, fmt, &tm);
  return buf;
}

inline int PrintError(const ErrorBlock& b) {
  Out(FormatErrorBlock(b));
  return b.exitCode;
}

// A table with a border above and below the first row and at the end; cells are
// padded to their column, a longer cell widens its row.
inline std::string Table(const std::vector<std::vector<std::string>>& rows, const std::vector<size_t>& widths) {
  auto border = [&] {
    std::string s = "+";
    for (size_t w : widths) s += std::string(w + 2, '-') + "+";
    return s + "\n";
  };
  auto row = [&](const std::vector<std::string>& cells) {
    std::string s = "|";
    for (size_t i = 0; i < widths.size(); ++i) {
      std::string c = cells[i];
      if (c.size() < widths[i]) c.resize(widths[i], ' ');
      s += " " + c + " |";
    }
    return s + "\n";
  };
  std::string out = border() + row(rows.front()) + border();
  for (size_t i = 1; i < rows.size(); ++i) out += row(rows[i]);
  return out + border();
}

// A per-target log "<command>_<host>_<time>.log" that grows while the run writes
// it. Names carry the second; a second log of the host within it takes the next
// free second, so every stage of a session keeps its own log.
class TargetLog {
 public:
  TargetLog(const std::string& command, const std::string& host) {
    std::filesystem::create_directories(kLogDir);
    std::time_t t = std::time(nullptr);
    for (;;) {
      path_ = std::string(kLogDir) + "/" + command + "_" + host + "_" + FormatTime(t, "%Y-%m-%d-%H-%M-%S") + ".log";
      if (!std::filesystem::exists(path_)) break;
      ++t;
    }
    out_.open(path_);
  }
  void Line(const std::string& level, const std::string& text) {
    out_ << FormatTime(std::time(nullptr), "%Y-%m-%d %H:%M:%S") << " [" << level << "] " << text << "\n";
    out_.flush();
  }
  void Raw(const std::string& text) {
    out_ << text;
    out_.flush();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::ofstream out_;
};

// The bundle "--update_target" or "--rollback" names (the newest without them),
// or an exit code.
inline std::optional<Bundle> ChosenBundle(const ParsedArgs& a, int& exitCode) {
  auto bundles = BundlesFor(LocalPPM());
  std::optional<std::string> wanted = a.Value("--update_target");
  if (!wanted) wanted = a.Value("--rollback");
  if (!wanted) return bundles.front();
  for (const auto& b : bundles) {
    if (b.id == *wanted) return b;
  }
  exitCode = PrintError({7, "Invalid bundle ID.", "7.4", {"Bundle " + *wanted + " is not available for " + LocalPPM() + "."},
                         {"List the bundles with getbundleinfo and choose one of them."}});
  return std::nullopt;
}

// The components of the ";"-separated "--firmware" list, or an exit code.
inline std::optional<std::vector<Component>> ComponentsNamed(const std::string& list, int& exitCode) {
  const auto& all = LocalComponents();
  std::vector<Component> chosen;
  std::stringstream names(list);
  std::string name;
  while (std::getline(names, name, ';')) {
    if (name.empty()) continue;
    bool known = false;
    for (const auto& c : all) {
      if (c.name == name) {
        chosen.push_back(c);
        known = true;
      }
    }
    if (!known) {
      exitCode = PrintError({7, "Invalid firmware type.", "7.2", {"Unknown firmware type: " + name},
                             {"List the firmware types with getbundleinfo."}});
      return std::nullopt;
    }
  }
  if (chosen.empty()) {
    exitCode = PrintError({5, "Missing option value", "5.1", {"No firmware component is selected for --firmware."},
                           {"Select at least one firmware component, or update the whole bundle."}});
    return std::nullopt;
  }
  return chosen;
}

}  // namespace sim::update
