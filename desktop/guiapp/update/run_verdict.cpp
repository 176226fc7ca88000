#include "desktop/guiapp/update/run_verdict.h"

#include "desktop/guiapp/failure.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/error_blocks.h"
#include "internal/service/core/acceptance.h"
#include "internal/service/core/tool_path.h"

namespace orvik::guiapp {

namespace {

constexpr std::string_view kLogReference = "Please check log file:";

// The card the runner makes for a list run that exited non-zero with a log.
bool isListRunCard(const OperationError& c) {
  return c.exitCode == cmdexec::kGuiMarker && str::Trim(c.message).starts_with(kLogReference);
}

void makeInfo(std::vector<OperationError>& cards) {
  for (auto& c : cards) c.severity = "info";
}

}  // namespace

void settleWarningsOnlyListRun(RunTextResponse& resp) {
  if (resp.ok || resp.targets.empty()) return;
  const OperationError* logCard = nullptr;
  for (const auto& c : resp.errors) {
    if (c.severity == "info") continue;
    if (!isListRunCard(c) || logCard) return;
    logCard = &c;
  }
  if (!logCard) return;
  for (const auto& t : resp.targets) {
    if (t.severity == "error") return;
  }
  OperationError log;
  log.message = str::Trim(logCard->message);
  log.severity = "info";
  std::vector<OperationError> cards{log};
  // The tool's closing block (a reboot to activate, a report it could not write)
  // speaks of the run as a whole.
  if (auto blocks = cmdexec::ParseErrorInfo(resp.output, "")) {
    auto parsed = operationErrorsFromDetail(*blocks);
    makeInfo(parsed);
    cards.insert(cards.end(), parsed.begin(), parsed.end());
  }
  resp.ok = true;
  resp.error.clear();
  resp.targetTab.clear();
  resp.errors = std::move(cards);
}

bool settleContinuingRun(RunTextResponse& resp, const cmdexec::OptResult& res) {
  if (!res || !core::IsCorrect(res, core::kRidorivoToolName)) return false;
  makeInfo(resp.errors);
  // The update is not finished yet: no system of it reads as done.
  for (auto& t : resp.targets) {
    if (t.severity == "success" || t.severity.empty()) t.severity = "warning";
  }
  resp.ok = true;
  resp.continuing = true;
  resp.error.clear();
  resp.targetTab.clear();
  return true;
}

}  // namespace orvik::guiapp
