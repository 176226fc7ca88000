#include "internal/service/core/acceptance.h"

#include <gtest/gtest.h>

namespace orvik::core {
namespace {

using cmdexec::CommandResult;
using cmdexec::ErrorInfo;

ErrorInfo err(std::string exitCode, std::string programErrorCode = "", std::string description = "") {
  ErrorInfo e;
  e.ExitCode = std::move(exitCode);
  e.ProgramErrorCode = std::move(programErrorCode);
  e.Description = std::move(description);
  return e;
}

CommandResult result(std::vector<ErrorInfo> errors, std::string tab = "") {
  CommandResult r;
  r.Detail = std::move(errors);
  r.NameOfTargetTab = std::move(tab);
  return r;
}

TEST(Acceptance, AbsentResultStaysAbsent) {
  EXPECT_TRUE(IsCorrect(std::nullopt, "ridorivo"));
  EXPECT_FALSE(AcceptExecResult(std::nullopt, "ridorivo").has_value());
}

TEST(Acceptance, ChecksInOrder) {
  struct Case {
    const char* name;
    std::vector<ErrorInfo> errors;
    std::string tool;
    bool accepted;
  };
  const Case cases[] = {
      {"exit 254 only", {err("254")}, "ridorivo", true},
      {"program error 532.1", {err("12", "532.1")}, "ridorivo", true},
      {"254 among other errors", {err("12", "100.2"), err("254")}, "ridorivo", true},
      {"plain failure", {err("12", "100.2")}, "ridorivo", false},
      {"no errors at all", {}, "ridorivo", false},
      {"option exit code 3", {err("3"), err("254")}, "ridorivo", false},
      {"option exit code 99", {err("99"), err("254")}, "ridorivo", false},
      {"option exit codes count only for ridorivo", {err("3"), err("254")}, "other", true},
      {"missing option", {err("12", "", "Missing option --file"), err("254")}, "other", false},
      {"option conflict", {err("12", "", "Option conflict: -a and -b"), err("254")}, "ridorivo", false},
      {"file error 9", {err("9"), err("254")}, "ridorivo", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = result(c.errors, "Interface Selection");
    EXPECT_EQ(IsCorrect(r, c.tool), c.accepted);
    auto kept = AcceptExecResult(r, c.tool);
    EXPECT_EQ(kept.has_value(), !c.accepted);
    if (kept) {
      EXPECT_EQ(kept->NameOfTargetTab, "Result");
      EXPECT_EQ(kept->Detail, c.errors);
    }
  }
}

}  // namespace
}  // namespace orvik::core
