#pragma once
// A temporary workspace for tests that run the tool: the simulator copied in as
// ./ridorivo, a scenario file, a record of the argument vectors the simulator
// received, and the process's working directory moved there for the workspace's
// lifetime (tests of one executable run one at a time, so that is safe). The run
// history goes to the workspace's state/ folder, the runs in progress to runtime/.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef ORVIK_SIM_PATH
#error "ORVIK_SIM_PATH must name the simulator executable"
#endif

namespace orvik::testkit {

class Workspace {
 public:
  explicit Workspace(const std::string& scenario = "") {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "orvik-ws-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = fs::canonical(pattern);
    fs::copy_file(ORVIK_SIM_PATH, dir_ / "ridorivo");
    ::chmod((dir_ / "ridorivo").c_str(), 0755);
    saveEnv("RIDORIVO_SIM_SCENARIO", savedScenario_);
    saveEnv("RIDORIVO_SIM_RECORD", savedRecord_);
    saveEnv("XDG_STATE_HOME", savedState_);
    ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    // The systems of runs in progress are kept there: tests running side by side
    // must not see each other's runs.
    saveEnv("XDG_RUNTIME_DIR", savedRuntime_);
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    ::unsetenv("RIDORIVO_SIM_SCENARIO");  // the file below steers the simulator
    ::setenv("RIDORIVO_SIM_RECORD", (dir_ / "ridorivo-sim.record").c_str(), 1);
    SetScenario(scenario);
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::current_path(oldCwd_, ec);
    restoreEnv("RIDORIVO_SIM_SCENARIO", savedScenario_);
    restoreEnv("RIDORIVO_SIM_RECORD", savedRecord_);
    restoreEnv("XDG_STATE_HOME", savedState_);
    restoreEnv("XDG_RUNTIME_DIR", savedRuntime_);
    std::filesystem::remove_all(dir_, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path Path(const std::string& rel) const { return dir_ / rel; }

  // Comma-separated scenario words for the runs that start from now on.
  void SetScenario(const std::string& scenario) const { WriteFile("ridorivo-sim.scenario", scenario + "\n"); }

  void WriteFile(const std::string& rel, const std::string& content) const {
    auto p = Path(rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
  }
  std::string ReadFile(const std::string& rel) const {
    std::ifstream in(Path(rel), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // The argument vectors the simulator received, in order (secret values masked).
  std::vector<std::vector<std::string>> Recorded() const {
    std::vector<std::vector<std::string>> runs;
    std::istringstream in(ReadFile("ridorivo-sim.record"));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty()) runs.push_back(nlohmann::json::parse(line).get<std::vector<std::string>>());
    }
    return runs;
  }

 private:
  static void saveEnv(const char* name, std::optional<std::string>& out) {
    if (const char* v = ::getenv(name)) out = v;
  }
  static void restoreEnv(const char* name, const std::optional<std::string>& v) {
    if (v) {
      ::setenv(name, v->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::filesystem::path dir_;
  std::filesystem::path oldCwd_;
  std::optional<std::string> savedScenario_;
  std::optional<std::string> savedRecord_;
  std::optional<std::string> savedState_;
  std::optional<std::string> savedRuntime_;
};

}  // namespace orvik::testkit
