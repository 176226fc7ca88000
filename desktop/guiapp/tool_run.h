#pragma once
// Steps that the operations take alike when they run the tool for the page.

#include <string>
#include <utility>
#include <vector>

#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/records.h"
#include "internal/infra/base/context.h"
#include "internal/infra/cmdexec/error_info.h"

namespace orvik::guiapp {

class App;
class SecretScrubber;

// Runs the tool with its output streamed to `eventName`, redacted on the way; the
// output is the last text delivered, or the runner's when nothing was delivered.
// With `scrub`, known secrets are masked as well, in the events and the output.
std::pair<std::string, cmdexec::OptResult> runToolStreamed(App& app, const ContextPtr& ctx,
                                                          const std::string& eventName,
                                                          const std::vector<std::string>& argv,
                                                          const SecretScrubber* scrub = nullptr);

// One error card holding `text` trimmed; none when the text is blank.
std::vector<OperationError> oneErrorCard(const std::string& text);

// The run was cancelled, or the operation was while the tool was finishing.
bool runCancelled(const cmdexec::OptResult& res, const ContextPtr& ctx);

// A failed run as the page reads it: the error text with echoed command lines
// redacted (and known secrets masked with `scrub`), the result's cards or else one
// card for that text, and the step to return to.
Failure shownRunFailure(const cmdexec::OptResult& res, const SecretScrubber* scrub = nullptr);

template <class Response>
void applyRunFailure(Response& resp, const cmdexec::OptResult& res, const SecretScrubber* scrub = nullptr) {
  Failure f = shownRunFailure(res, scrub);
  resp.ok = false;
  resp.error = std::move(f.text);
  resp.errors = std::move(f.cards);
  resp.targetTab = std::move(f.targetTab);
}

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

// A run refused before it started, such as a second run while one with the same
// key is in progress: the message alone, without a step to return to.
template <class Response>
void refusedRun(Response& resp, const std::string& message) {
  resp.ok = false;
  resp.error = message;
  resp.errors = oneErrorCard(message);
}

}  // namespace orvik::guiapp
