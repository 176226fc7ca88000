#include "desktop/guiapp/history/history_import.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>

#include "internal/infra/base/strings.h"

namespace orvik::guiapp {

std::vector<RunRecord> ParseRunHistoryLines(std::string_view text) {
  std::vector<RunRecord> out;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(from, end - from);
    from = end + 1;
    if (str::TrimView(line).empty()) continue;
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) continue;
    RunRecord r = j.get<RunRecord>();
    if (r.id.empty()) continue;
    out.push_back(std::move(r));
  }
  return out;
}

MaybeError RenameImportedFile(const std::string& path, const std::string& suffix) {
  for (int n = 1; n < 1000; ++n) {
    const std::string target = n == 1 ? path + suffix : path + "." + std::to_string(n) + suffix;
    int rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    // A file system without RENAME_NOREPLACE: a hard link fails on a taken name too.
    if (rc != 0 && errno == EINVAL) {
      rc = ::link(path.c_str(), target.c_str());
      if (rc == 0) ::unlink(path.c_str());
    }
    if (rc == 0 || errno == ENOENT) return std::nullopt;
    if (errno != EEXIST) return Error{"rename " + path + ": " + std::strerror(errno)};
  }
  return Error{"rename " + path + ": every name for the imported file is taken"};
}

}  // namespace orvik::guiapp
