#pragma once
// The JSON-lines history files of earlier versions: one record per line, the last
// line possibly torn by a crash in the middle of a write.

#include <string>
#include <string_view>
#include <vector>

#include "desktop/guiapp/history/run_history.h"
#include "internal/infra/base/result.h"

namespace orvik::guiapp {

// The records of a history file in file order. A last line without its end (a
// write cut off by a crash), a line that is not a JSON object and a record
// without an id are skipped.
std::vector<RunRecord> ParseRunHistoryLines(std::string_view text);

// Renames an imported file to `path + suffix`, or `path + ".2" + suffix` and so on
// when that name is taken: an imported file is never replaced nor deleted.
// A file that is already gone (another process imported it) is no error.
MaybeError RenameImportedFile(const std::string& path, const std::string& suffix);

}  // namespace orvik::guiapp
