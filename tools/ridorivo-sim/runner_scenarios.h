#pragma once
// Scenario words that exercise the runner itself, honoured by every command:
// when one of the "runner-" words is in the scenario, main() plays it instead of
// the command. See "Runner scenarios" in docs/simulator.md.

#include <optional>

#include "tools/ridorivo-sim/sim.h"

namespace sim {

// The exit code when a runner scenario was played, else absent.
std::optional<int> PlayRunnerScenario(const Args& args);

}  // namespace sim
