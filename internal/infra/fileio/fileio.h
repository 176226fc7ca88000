#pragma once
// Reading the files the page or the tool names, and replacing the small files the
// user edits (RC file, system lists, firmware and rack configs): reads take only
// regular files of a sane size and never block on a pipe; writes go to a temporary file in the target's folder
// that is flushed and renamed over the target, so the target is either
// untouched or replaced whole.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "internal/infra/base/result.h"

namespace orvik::fileio {

// Caps of what the application reads on the user's or the tool's behalf: far
// beyond any real file of the kind, low enough that a wrong path (a device, a
// huge file) cannot exhaust memory.
inline constexpr size_t kMaxReadBytes = size_t{16} << 20;  // settings, lists, configs
inline constexpr size_t kMaxLogBytes = size_t{64} << 20;   // the tool's log files

// "16 MiB" or "5000 bytes": a size limit as messages name it.
std::string LimitText(size_t maxBytes);

enum class ErrorText {
  WithPath,    // "open /x/y: No such file or directory"
  ReasonOnly,  // "No such file or directory", for callers that frame the path themselves
};

// The whole file, or an error: open and read errors carry the system's text; a
// directory ("Is a directory"), a pipe, a device or a socket ("not a regular
// file") and a file over maxBytes ("file is larger than 16 MiB") are refused.
// Opening never blocks and never makes a terminal the controlling one; the type
// is checked on the opened descriptor. This is the one reader of files that the
// page or the tool names.
Result<std::string> ReadRegularFile(const std::string& path, size_t maxBytes = kMaxReadBytes,
                                    ErrorText text = ErrorText::WithPath);

struct ReplaceOptions {
  std::string tempPrefix = ".tmp-";  // name of the temporary file, before the random part
  mode_t mode = 0644;                // mode of a new file (the umask applies)
  bool keepExistingMode = false;     // an existing target keeps its own mode ...
  mode_t clearBits = 0;              // ... less these bits (applied to every mode)
  bool overwrite = true;             // false: never replace a file that exists at rename time
};

struct ReplaceOutcome {
  bool exists = false;         // overwrite was false and the target exists
  std::optional<Error> error;  // the system's text of the step that failed
  bool ok() const { return !exists && !error; }
};

// Writes content to path as described above. A symbolic link at path is followed
// (the link stays, its target is replaced, in the target's folder). An existing
// file keeps its mode with keepExistingMode; a new file is created with `mode`
// less clearBits and less the process's umask. The temporary file is removed on
// every way out; after a successful rename nothing is left to remove.
ReplaceOutcome ReplaceFile(const std::string& path, const std::string& content, const ReplaceOptions& options);

// Whether a file (of any kind) exists at path: true/false, or the system's text
// when its status cannot be read for a reason other than its absence.
Result<bool> PathExists(const std::string& path);

}  // namespace orvik::fileio
