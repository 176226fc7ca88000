// A simulator of the service tool `ridorivo`, for tests and the demo workspace.
// It honours the tool's contract (argument vectors, console formats, error blocks,
// log files) and is steered by a scenario, see docs/simulator.md.
#include <map>
#include <string>

#include "tools/ridorivo-sim/commands.h"
#include "tools/ridorivo-sim/firmware_inventory.h"
#include "tools/ridorivo-sim/runner_scenarios.h"
#include "tools/ridorivo-sim/sim.h"

int main(int argc, char** argv) {
  sim::Args args(argv + 1, argv + argc);
  sim::RecordInvocation(args);
  if (auto code = sim::PlayRunnerScenario(args)) return *code;
  if (args.size() < 2 || args[0] != "-c") {
    sim::Out("Usage: ridorivo -c <command> [options]\n");
    return 3;
  }
  auto cmd = sim::Commands().find(args[1]);
  if (cmd == sim::Commands().end()) {
    sim::ErrorBlock b;
    b.exitCode = 3;
    b.description = "Invalid command " + args[1];
    b.programErrorCode = "3.1";
    b.messages = {"Unknown command: " + args[1]};
    b.instructions = {"Run ridorivo -h for the list of commands."};
    sim::Out(sim::FormatErrorBlock(b));
    return 3;
  }
  // "echo-fail": the tool rejects what it was given, echoing its command line in
  // the output and quoting it in the error block.
  if (sim::ScenarioHas("echo-fail")) {
    const std::string echo = "Executed command: " + sim::EchoCommand(args);
    sim::Out(echo + "\n");
    sim::ErrorBlock b;
    b.exitCode = 7;
    b.description = "Execution failed";
    b.programErrorCode = "7.1";
    b.messages = {"The command was rejected. " + echo};
    sim::Out(sim::FormatErrorBlock(b));
    return 7;
  }
  return cmd->second(args);
}
