#pragma once
// File pickers and directory browsing: the starting places and directory listings
// of the page's own picker, and the host's native open dialog. Nothing here reads
// or writes file contents.

#include <string>
#include <vector>

#include "desktop/guiapp/host_services.h"
#include "desktop/guiapp/records.h"

namespace orvik::guiapp {

class App;

struct PickFileResponse {
  bool ok = false;
  std::string path;
  std::string error;
};
void to_json(json& j, const PickFileResponse& v);

struct FilePickerRoot {
  std::string label;
  std::string path;
};
void to_json(json& j, const FilePickerRoot& v);

struct FilePickerRootsResponse {
  bool ok = false;
  std::string cwd;
  std::string home;
  std::vector<FilePickerRoot> roots;
  std::string error;
};
void to_json(json& j, const FilePickerRootsResponse& v);

// An entry whose name is not valid UTF-8 cannot be named by the page (its text
// would turn into U+FFFD, and two such names into one path): it is listed with
// its name made valid, no path, and the reason in `unusable`.
struct DirEntryDTO {
  std::string name;
  std::string path;
  bool isDir = false;
  std::string unusable;
};
void to_json(json& j, const DirEntryDTO& v);

struct ListDirResponse {
  bool ok = false;
  std::string path;
  std::string parent;
  std::vector<DirEntryDTO> entries;
  std::string error;
};
void to_json(json& j, const ListDirResponse& v);

// The native dialog's filter for a file kind ("txt", "xml", "zip", "json", "html"; trimmed
// and matched without regard to case); none for any other kind.
std::vector<FileFilter> FiltersForKind(const std::string& kind);

// Runs the host's native open or save dialog: "application not ready" before
// start-up, the dialog's error, ok false without error when cancelled.
PickFileResponse RunOpenDialog(App& app, const FileDialogOptions& options);
PickFileResponse RunSaveDialog(App& app, const FileDialogOptions& options);

// Replaces every byte sequence that is not valid UTF-8 with U+FFFD, so names
// from the file system can always be sent as JSON text.
std::string ValidUtf8(const std::string& bytes);

}  // namespace orvik::guiapp
