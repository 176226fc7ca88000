#include "desktop/guiapp/tool_run.h"

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/output_redaction.h"
#include "internal/infra/cmdexec/runner.h"

namespace orvik::guiapp {

std::pair<std::string, cmdexec::OptResult> runToolStreamed(App& app, const ContextPtr& ctx,
                                                          const std::string& eventName,
                                                          const std::vector<std::string>& argv) {
  std::string last;
  OutputSink sink(app, eventName, last);
  ExecutedCommandRedactor redactor;
  auto [raw, res] = cmdexec::ExecRidorivoStreamContext(
      ctx, [&](const std::string& text) { sink(redactor.Apply(text)); }, argv);
  std::string output = RedactExecutedCommandLines(raw);
  sink.Finish(output);
  if (!last.empty()) output = last;
  return {output, res};
}

}  // namespace orvik::guiapp
