#include "desktop/guiapp/tool_run.h"

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/output_redaction.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/runner.h"

namespace orvik::guiapp {

std::pair<std::string, cmdexec::OptResult> runToolStreamed(App& app, const ContextPtr& ctx,
                                                          const std::string& eventName,
                                                          const std::vector<std::string>& argv,
                                                          const SecretScrubber* scrub) {
  std::string last;
  OutputSink sink(app, eventName, last);
  StreamedToolOutputRedactor redactor(scrub);
  auto [raw, res] = cmdexec::ExecRidorivoStreamContext(
      ctx, [&](const std::string& text) { sink(redactor.Apply(text)); }, argv);
  std::string output = RedactToolOutput(std::move(raw), scrub);
  sink.Finish(std::move(output));
  return {std::move(last), res};
}

std::vector<OperationError> oneErrorCard(const std::string& text) {
  std::string t = str::Trim(text);
  if (t.empty()) return {};
  OperationError card;
  card.message = t;
  card.severity = "error";
  return {card};
}

bool runCancelled(const cmdexec::OptResult& res, const ContextPtr& ctx) {
  return cmdexec::IsCancelled(res) || (ctx && ctx->Done());
}

Failure shownRunFailure(const cmdexec::OptResult& res, const SecretScrubber* scrub) {
  Failure f = failureFromCommandResult(scrub != nullptr ? scrub->Apply(res) : res);
  f.text = RedactExecutedCommandLines(f.text);
  if (f.cards.empty()) f.cards = oneErrorCard(f.text);
  return f;
}

}  // namespace orvik::guiapp
