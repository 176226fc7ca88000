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

}  // namespace sim
