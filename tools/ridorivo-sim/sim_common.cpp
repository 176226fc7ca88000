#include "tools/ridorivo-sim/sim.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

namespace sim {

const std::string& Scenario() {
  static const std::string scenario = [] {
    if (const char* env = std::getenv("RIDORIVO_SIM_SCENARIO")) return std::string(env);
    std::ifstream in("ridorivo-sim.scenario");
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
  }();
  return scenario;
}

static std::vector<std::string> scenarioWords() {
  std::vector<std::string> words;
  std::string cur;
  for (char c : Scenario()) {
    if (c == ',') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else if (c != ' ') {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}

bool ScenarioHas(std::string_view word) {
  for (const auto& w : scenarioWords()) {
    if (w == word) return true;
  }
  return false;
}

std::optional<std::string> ScenarioValue(std::string_view key) {
  for (const auto& w : scenarioWords()) {
    auto eq = w.find('=');
    if (eq != std::string::npos && std::string_view(w).substr(0, eq) == key) return w.substr(eq + 1);
  }
  return std::nullopt;
}

std::optional<std::string> OptionValue(const Args& args, std::string_view option) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == option) return args[i + 1];
  }
  return std::nullopt;
}

bool HasFlag(const Args& args, std::string_view flag) {
  for (const auto& a : args) {
    if (a == flag) return true;
  }
  return false;
}

static void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void Out(std::string_view text) { writeAll(1, text); }
void Err(std::string_view text) { writeAll(2, text); }
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string FormatErrorBlock(const ErrorBlock& b) {
  std::string s;
  s += b.criticalWarning ? "!!!!!!!!!! CRITICAL WARNING !!!!!!!!!!\n" : "********** ERROR **********\n";
  s += "ExitCode = " + std::to_string(b.exitCode) + "\n";
  s += "Description = " + b.description + "\n";
  if (!b.programErrorCode.empty()) s += "Program Error Code = " + b.programErrorCode + "\n";
  s += "Error message:\n";
  for (const auto& m : b.messages) s += "        " + m + "\n";
  s += "\n";
  s += "Instruction:\n";
  for (const auto& i : b.instructions) s += "        " + i + "\n";
  s += "\n";
  return s;
}

void DelayWithDots(std::string_view key) {
  auto value = ScenarioValue(key);
  if (!value) return;
  const int total = std::atoi(value->c_str());
  for (int spent = 0; spent < total; spent += 100) {
    Out(".");
    SleepMs(100);
  }
  Out("\n");
}

void PrintBanner() {
  Out("Orvik Service (for Linux) v1.0.0 Build 20261201\nCopyright(C) 2026 Orvik Systems. All rights reserved.\n\n");
}

void RecordInvocation(const Args& args) {
  const char* path = std::getenv("RIDORIVO_SIM_RECORD");
  if (!path || !*path) return;
  static const std::vector<std::string> secretOptions = {"-p", "--op", "--bp", "-P", "--old_password",
                                                         "--new_password"};
  nlohmann::json arr = nlohmann::json::array();
  for (size_t i = 0; i < args.size(); ++i) {
    std::string shown = args[i];
    for (const auto& o : secretOptions) {
      if (args[i] == o) {
        if (i + 1 < args.size()) {
          arr.push_back(args[i]);
          shown = "****";
          ++i;
        }
        break;
      }
      if (args[i].size() > o.size() && args[i].compare(0, o.size(), o) == 0) {
        shown = o + "****";  // "--bp=secret"
        break;
      }
    }
    arr.push_back(shown);
  }
  // One write with O_APPEND, so lines of simulators running side by side never interleave.
  std::string line = arr.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace sim
