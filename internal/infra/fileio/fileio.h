#pragma once
// Reading and replacing the small files the user edits (RC file, system lists,
// firmware and rack configs): reads take only regular files of a sane size and
// never block on a pipe; writes go to a temporary file in the target's folder
// that is flushed and renamed over the target, so the target is either
// untouched or replaced whole.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "internal/infra/base/result.h"

namespace orvik::fileio {

inline constexpr size_t kMaxReadBytes = size_t{16} << 20;

// The whole file, or an error naming the path: open and read errors carry the
// system's text; a directory, pipe or device and a file over maxBytes are
// refused with a plain sentence.
Result<std::string> ReadRegularFile(const std::string& path, size_t maxBytes = kMaxReadBytes);

struct ReplaceOptions {
  std::string tempPrefix = ".tmp-";  // name of the temporary file, before the random part
  mode_t mode = 0644;                // mode of a new file
  bool keepExistingMode = false;     // an existing target keeps its own mode ...
  mode_t clearBits = 0;              // ... less these bits (applied to every mode)
  bool overwrite = true;             // false: never replace a file that exists at rename time
};

struct ReplaceOutcome {
  bool exists = false;         // overwrite was false and the target exists
  std::optional<Error> error;  // the system's text of the step that failed
  bool ok() const { return !exists && !error; }
};

// Writes content to path as described above. The temporary file is removed on
// every way out; after a successful rename nothing is left to remove.
ReplaceOutcome ReplaceFile(const std::string& path, const std::string& content, const ReplaceOptions& options);

// Whether a file (of any kind) exists at path: true/false, or the system's text
// when its status cannot be read for a reason other than its absence.
Result<bool> PathExists(const std::string& path);

}  // namespace orvik::fileio
