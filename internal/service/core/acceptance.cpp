#include "internal/service/core/acceptance.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "internal/infra/base/strings.h"
#include "internal/service/core/tool_path.h"

namespace orvik::core {

namespace {

using cmdexec::ErrorInfo;

bool isOptionCorrect(const std::vector<ErrorInfo>& errors, const std::string& toolName) {
  static constexpr std::array<std::string_view, 6> kOptionExitCodes = {"3", "5", "7", "91", "93", "99"};
  for (const auto& e : errors) {
    if (toolName == kRidorivoToolName &&
        std::find(kOptionExitCodes.begin(), kOptionExitCodes.end(), e.ExitCode) != kOptionExitCodes.end()) {
      return false;
    }
    if (str::Contains(e.Description, "Missing option") || str::Contains(e.Description, "Option conflict")) {
      return false;
    }
  }
  return true;
}

bool checkFileExist(const std::vector<ErrorInfo>& errors) {
  return std::none_of(errors.begin(), errors.end(), [](const ErrorInfo& e) { return e.ExitCode == "9"; });
}

bool keepContinue(const std::vector<ErrorInfo>& errors) {
  return std::any_of(errors.begin(), errors.end(),
                     [](const ErrorInfo& e) { return e.ExitCode == "254" || e.ProgramErrorCode == "532.1"; });
}

}  // namespace

bool IsCorrect(const cmdexec::OptResult& result, const std::string& toolName) {
  if (!result) return true;
  return isOptionCorrect(result->Detail, toolName) && checkFileExist(result->Detail) &&
         keepContinue(result->Detail);
}

cmdexec::OptResult AcceptExecResult(cmdexec::OptResult result, const std::string& toolName) {
  if (!result || IsCorrect(result, toolName)) return std::nullopt;
  result->SetNameOfTargetTab("Result");
  return result;
}

}  // namespace orvik::core
