#pragma once
// What a finished update run amounts to when its exit status and its systems
// disagree: a list run in which no system failed, and a run that hands over to a
// later stage of the update, are not failures.

#include <string>

#include "desktop/guiapp/records.h"
#include "internal/infra/cmdexec/error_info.h"

namespace orvik::guiapp {

// A list run that exited non-zero with a multi-system log, whose targets (already
// rated) hold no "error": the run completed with warnings. `ok` becomes true, the
// error text goes, and the cards become "info" cards: the log reference and the
// run's own error blocks from the output. Anything else is left as it is.
void settleWarningsOnlyListRun(RunTextResponse& resp);

// A run that the continue check accepts (exit code 254 or program error code
// 532.1, no option or file error): `ok` and `continuing` become true and every
// card is kept as an "info" card, so the tool's instruction stays in sight.
// False (and nothing changed) for any other result.
bool settleContinuingRun(RunTextResponse& resp, const cmdexec::OptResult& res);

}  // namespace orvik::guiapp
