#pragma once
// Finding and entering the working directory that holds the service tool, and
// deciding whether a tool file found there may be run.

#include <optional>
#include <string>

namespace orvik::guiapp::workdir {

// What the search looks at; filled from the process by Probe(), or by tests.
struct Probe {
  std::string cwd;      // empty when it cannot be read
  std::string exePath;  // empty when it cannot be obtained
  std::string home;     // empty when unknown
};
Probe CurrentProbe();

// Whether `dir` holds a tool that may be run: absent when it does; otherwise a
// plain sentence saying why not (missing, a directory, not executable, owned by
// another user, writable by group or others).
std::optional<std::string> ToolProblem(const std::string& dir);
inline bool HasRidorivo(const std::string& dir) { return !ToolProblem(dir).has_value(); }

// The directory to work in: the first candidate that holds the tool, else the
// current directory (or ".").
std::string ResolveWorkDir(const Probe& probe);
// Resolves and, when the result holds the tool, changes into it. A directory
// the user chose (`chosen`, not empty) is entered instead, with or without the
// tool: searching elsewhere would run a tool the user did not point at.
void EnsureWorkDir(const std::string& chosen = "");

}  // namespace orvik::guiapp::workdir
