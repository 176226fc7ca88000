#pragma once
// Bundle sync through the service tool: the argument vector of its four actions,
// the checks of the RC file's Gitea repository option, the preview read from the
// RC file and the mirror archive, and the listing of an archive's bundles.

#include <chrono>
#include <string>
#include <vector>

#include "internal/infra/base/context.h"
#include "internal/infra/base/result.h"
#include "internal/infra/cmdexec/error_info.h"
#include "internal/model/bundle_sync.h"
#include "internal/model/rc_model.h"
#include "internal/service/core/erase_files.h"

namespace orvik::bundlesync {

inline constexpr const char* kTabActionSelection = "Action Selection";
inline constexpr const char* kTabOpenMirrorFile = "Open Mirror File";

// "push", "pull", "pull_all", "force_push", in this order.
const std::vector<std::string>& Actions();
bool IsUploadAction(const std::string& action);  // push or force_push
bool IsPullAction(const std::string& action);    // pull or pull_all

// One application-made error ("GUI" codes, severity "error") addressed to `tab`.
cmdexec::CommandResult GuiFailure(const std::string& description, const std::string& message,
                                  const std::string& tab);

// Empties `cmd.Cmd` and composes the vector. Paths that begin with "-" are written
// as "./" + path; other values are checked by ValidateBundleSyncCommand.
void CombineBundleSyncCmd(model::BundleSyncCommand& cmd);

// Refuses an unknown action, any value that the tool would read as an option
// (PPM, tail, range ends, bundle identifier, BMC address and user name) and a
// date range whose start is after its end.
MaybeError ValidateBundleSyncCommand(const model::BundleSyncCommand& cmd);

inline constexpr const char* kRangeStartAfterEnd = "Range start must not be after range end.";
// Two YYYY-MM-DD dates in the wrong order fail with kRangeStartAfterEnd; other
// values pass (blank ends, or a form only the tool reads).
MaybeError CheckDateRange(const std::string& start, const std::string& end);

// The Gitea option (ID 0) must exist and its first user name must end in "_script"
// with at least one non-blank character before it; absent when valid.
cmdexec::OptResult validateGiteaConfig(const std::string& rcPath, const model::RepoRCStruct& rc);

// The bundles of a mirror archive, grouped by PPM in order of first appearance.
struct BundleListing {
  std::string text;               // "Product Part Model Number (PPM): ..." lines
  std::vector<std::string> ppms;  // in the order of the text
};
// Fails with "Cannot open the mirror file <path>." or, for a three-part entry that
// is neither "metadata.json" nor a ".zip", "Invalid mirror file <path> because the
// metadata or bundle file is missing." (tab "Open Mirror File").
core::FileResult<BundleListing> extractBundleInfo(const std::string& mirrorPath);

// The preview: RC settings and, for uploads, the archive's bundles. Waits
// `minDuration` first.
core::FileResult<model::BundleSyncPreview> BuildBundleSyncPreview(
    const model::BundleSyncCommand& cmd, std::chrono::milliseconds minDuration = std::chrono::seconds(1));

// After a successful pull: the listing of the archive that was written, "Nothing."
// when it holds no bundle, or the listing's error. Empty for other actions or when
// the mirror file is not a regular file.
core::FileResult<std::string> PullFileListAfterSuccess(const model::BundleSyncCommand& cmd);

}  // namespace orvik::bundlesync
