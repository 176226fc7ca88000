#pragma once
// The parsed errors of a failed tool run. Internal: the facade maps them to
// error cards (desktop/guiapp) before anything reaches the page.

#include <optional>
#include <string>
#include <vector>

namespace orvik::cmdexec {

// Exit code and program error code of errors made by the application itself.
inline constexpr const char* kGuiMarker = "GUI";
inline constexpr const char* kCancelledDescription = "Operation cancelled";

struct ErrorInfo {
  std::string ExitCode;
  std::string Description;
  std::string ProgramErrorCode;
  std::string ErrorMessage;
  std::string Instruction;
  std::string Severity;
  bool operator==(const ErrorInfo&) const = default;
};

struct CommandResult {
  std::string NameOfTargetTab;
  std::vector<ErrorInfo> Detail;
  void SetNameOfTargetTab(std::string tab) { NameOfTargetTab = std::move(tab); }
};

// Absent when the run counts as successful.
using OptResult = std::optional<CommandResult>;

inline bool IsCancelled(const OptResult& r) {
  if (!r) return false;
  for (const auto& e : r->Detail) {
    if (e.Description == kCancelledDescription) return true;
  }
  return false;
}

}  // namespace orvik::cmdexec
