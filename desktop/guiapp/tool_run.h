#pragma once
// Steps that the sanitize and bundle-sync operations take alike when they run the
// tool for the page.

#include <string>
#include <utility>
#include <vector>

#include "desktop/guiapp/records.h"
#include "internal/infra/base/context.h"
#include "internal/infra/cmdexec/error_info.h"

namespace orvik::guiapp {

class App;

// Runs the tool with its output streamed to `eventName`, redacted on the way; the
// output is the last text delivered, or the runner's when nothing was delivered.
std::pair<std::string, cmdexec::OptResult> runToolStreamed(App& app, const ContextPtr& ctx,
                                                          const std::string& eventName,
                                                          const std::vector<std::string>& argv);

// A value the user entered that cannot be passed to the tool: the message alone,
// addressed to the step `targetTab` where the value is entered.
template <class Response>
void inputFailure(Response& resp, const std::string& message, const std::string& targetTab) {
  resp.ok = false;
  resp.error = message;
  OperationError card;
  card.message = message;
  card.severity = "error";
  resp.errors = {card};
  resp.targetTab = targetTab;
}

}  // namespace orvik::guiapp
