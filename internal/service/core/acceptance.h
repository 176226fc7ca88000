#pragma once
// Whether a failed tool run still counts as accepted: the tool reports "nothing
// left to do" (exit code 254 or program error code 532.1) as a failure, but an
// option or missing-file error is always a real one.

#include <string>

#include "internal/infra/cmdexec/error_info.h"

namespace orvik::core {

// True for an absent result, and for a result that has no option error (exit codes
// 3, 5, 7, 91, 93, 99 from `toolName` "ridorivo", or a description with "Missing
// option" or "Option conflict"), no file error (exit code 9), and at least one
// error with exit code 254 or program error code 532.1.
bool IsCorrect(const cmdexec::OptResult& result, const std::string& toolName);

// Absent when IsCorrect accepts the run; otherwise the same result with its step
// set to "Result". An absent result stays absent.
cmdexec::OptResult AcceptExecResult(cmdexec::OptResult result, const std::string& toolName);

}  // namespace orvik::core
