#pragma once
// Shared pieces of the service-tool simulator. Each tool command lives in its own
// file (cmd_<command>.cpp) and is listed in main.cpp.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Args = std::vector<std::string>;  // argv[1..], starting with "-c" and the command

// The scenario: RIDORIVO_SIM_SCENARIO if set, else the first line of the file
// "ridorivo-sim.scenario" in the working directory, else "". A scenario is a
// comma-separated list of words ("fail-connect,slow").
const std::string& Scenario();
bool ScenarioHas(std::string_view word);
// The value of "word=value" in the scenario, if present.
std::optional<std::string> ScenarioValue(std::string_view key);

// Value after an option ("-I" "Redfish" gives "Redfish"); absent when missing.
std::optional<std::string> OptionValue(const Args& args, std::string_view option);
bool HasFlag(const Args& args, std::string_view flag);

// Unbuffered writes, so the runner sees output as it is produced.
void Out(std::string_view text);
void Err(std::string_view text);
void SleepMs(int ms);
// A slow step of the given scenario key ("identity-delay=1500"): one dot every
// 100 ms for that many milliseconds, then a line end; nothing without the key.
void DelayWithDots(std::string_view key);

// One error block in the tool's console layout.
struct ErrorBlock {
  int exitCode = 1;
  std::string description;
  std::string programErrorCode;
  std::vector<std::string> messages;      // one item each, indented by eight blanks
  std::vector<std::string> instructions;  // one item each
  bool criticalWarning = false;           // "CRITICAL WARNING" banner instead of the error banner
};
std::string FormatErrorBlock(const ErrorBlock& block);

// The program's banner lines, printed at the start of every command.
void PrintBanner();

// Appends the argument vector (secret values masked) as one JSON line to the file
// named by RIDORIVO_SIM_RECORD, if set.
void RecordInvocation(const Args& args);

}  // namespace sim
