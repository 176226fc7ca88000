#pragma once
// The one place where the service tool is run: output read and cleaned as it
// arrives, streamed to a callback, cancellation through a Context, and a failed
// run turned into a CommandResult with the tool's parsed errors.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "internal/infra/base/context.h"
#include "internal/infra/cmdexec/error_info.h"

namespace orvik::cmdexec {

// Receives the whole cleaned output so far (a reference to the run's own buffer,
// valid only during the call), once after every read that returned bytes, on the
// thread that runs the tool; and once more with the same text when no output
// followed for kQuietNoticeMs, so that a listener that coalesces events can send
// what it held back while the tool is quiet. The last text it sees equals the
// returned output. Reading pauses while it runs, so it must return quickly.
using OutputCallback = std::function<void(const std::string& output)>;
inline constexpr int kQuietNoticeMs = 60;

// The cleaned console output, and the errors of a failed run (absent on success).
using ExecResult = std::pair<std::string, OptResult>;

// Runs ./ridorivo (in the working directory) with `args`; standard error is
// discarded. A null ctx is never cancelled.
ExecResult ExecRidorivoContext(const ContextPtr& ctx, const std::vector<std::string>& args);
// The same, with standard error merged into the output and `onOutput` called as
// the output grows.
ExecResult ExecRidorivoStreamContext(const ContextPtr& ctx, const OutputCallback& onOutput,
                                     const std::vector<std::string>& args);

// The runner itself, for a program given by `path` (relative paths are taken from
// the current directory). Errors made here carry "GUI" as exit code and program
// error code; a cancelled run carries the description "Operation cancelled".
ExecResult execCommand(const ContextPtr& ctx, const OutputCallback& onOutput, const std::string& path,
                       const std::vector<std::string>& args);

// The workflow step a failed run of a tool command returns to: "Action Selection"
// for BundleSync, LocalUpdate and SecureErase, "Interface Selection" for
// RemoteUpdate, "" for any other command.
std::string StepNameForCommand(const std::string& command);

// The path of the first "Multi system log file created:" reference, with white
// space trimmed from both ends; "" when there is none.
std::string MultiSystemLogReference(const std::string& output);

// The argument vector with the values of secret options masked as "****", element
// by element (a password with a blank in it stays one element and is masked whole):
// "-p", "--op", "--bp", "-P", "--old_password" and "--new_password", followed by
// their value or with the value attached ("--bp=secret" becomes "--bp****").
std::vector<std::string> RedactArgs(const std::vector<std::string>& args);

// Whether `word` is one of the tool's own options (a secret one, one that takes a
// value, or a flag), exactly as written. An echoed command line holds a masked
// value up to the next such word: a password may hold " -" but the tool would
// never read a word of it as one of its options.
bool IsToolOption(std::string_view word);

}  // namespace orvik::cmdexec
