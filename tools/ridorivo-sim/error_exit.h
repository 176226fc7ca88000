#pragma once
// Ending a command with one error block of a single message, the way most of the
// tool's own failures look.

#include <string>

#include "tools/ridorivo-sim/sim.h"

namespace sim {

// Prints the block and gives its exit code back; an empty instruction is left out.
inline int FailWith(int exitCode, const std::string& description, const std::string& code,
                    const std::string& message, const std::string& instruction) {
  ErrorBlock b;
  b.exitCode = exitCode;
  b.description = description;
  b.programErrorCode = code;
  b.messages = {message};
  if (!instruction.empty()) b.instructions = {instruction};
  Out(FormatErrorBlock(b));
  return exitCode;
}

// A machine whose in-band path is closed: the tool names the Redfish Host
// Interface it needs instead (scenario "redfish-hi-required").
inline int RequireRedfishHostInterface() {
  ErrorBlock b;
  b.exitCode = 5;
  b.description = "This system requires options [ -i redfish_hi ] for the update.";
  b.programErrorCode = "5.9";
  b.messages = {"Interface redfish_hi is required for In-Band usage on this system."};
  b.instructions = {"Use the Redfish Host Interface with the BMC user name and password."};
  Out(FormatErrorBlock(b));
  return b.exitCode;
}

}  // namespace sim
