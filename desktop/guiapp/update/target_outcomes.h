#pragma once
// Derives one result card per target system from what a preview or run left
// behind: the tool's console output (status tables, target blocks, error blocks,
// counters, "is updated for" lines), the multi-system log it names, and the
// system list the request named.

#include <string>
#include <vector>

#include "desktop/guiapp/records.h"

namespace orvik::guiapp {

// "error" 2, "warning" 1, anything else 0.
int severityRank(const std::string& severity);

// SUCCESS gives "success"; WARNING, WAITING, RUNNING and RETRY give "warning";
// anything else, the empty text included, gives "error".
std::string mapStatusSeverity(const std::string& status);

// The targets found in one text (first form that yields any), or an empty list.
// `systemListPath` may be empty.
std::vector<TargetOutcome> ParseTargetOutcomes(const std::string& output,
                                               const std::string& systemListPath);

// The targets of a finished run; reads ok, output, error and errors of `resp`.
std::vector<TargetOutcome> parseRunTargets(const std::string& systemListPath,
                                           const std::string& identity, bool singleTarget,
                                           const RunTextResponse& resp);

// The first field of every non-empty, non-comment line of a system list; empty when
// the path is blank or the file cannot be read.
std::vector<std::string> targetsFromList(const std::string& path);
// The address after "Managed system" in the output, or the empty text.
std::string firstManagedSystemTarget(std::string_view output);

// The status table in the output, else in the multi-system log the output names.
std::vector<TargetOutcome> parseStatusListOutcomes(std::string_view output);
// Rows of the first "System Name | Status [| Exit Code]" table in the text.
std::vector<TargetOutcome> parseStatusListText(std::string_view text);
// Cells of a table line split at "|", trimmed; none when the line has no "|".
std::vector<std::string> splitTableCells(const std::string& line);

// Whether a run that named no target may be shown as a success: not when the
// output or the error text mentions an error, a failure or a warning.
bool shouldFabricateSuccess(const std::string& output, const std::string& errorText);
// True for the empty text, "default" and "localhost" (any case, trimmed).
bool isPlaceholderTargetID(const std::string& id);

// The first non-empty of: first target of the system list, the trimmed primary
// address, the trimmed secondary address, the first target of the second list.
std::string ResolveRemoteTargetIdentity(const std::string& systemListPath,
                                        const std::string& primaryAddress,
                                        const std::string& secondaryAddress,
                                        const std::string& secondListPath);

struct DiskResultRow {
  std::string system;
  std::string disk;
  std::string status;
  std::string serialNumber;
};
struct DiskTableResult {
  bool present = false;
  std::string severity;  // "success" when every row succeeded, else "error"
  std::vector<DiskResultRow> rows;  // trimmed cells, in the table's order
};
// The "Disk Result" table of a secure-erase or decommission run.
DiskTableResult parseSecureEraseDiskTable(const std::string& output);

// Last step of a preview: sets `command` to the redacted display form of `args`,
// derives `targets` from the preview (and the error text) and reconciles `errors`.
void enrichPreviewResponse(const std::string& systemListPath, const std::vector<std::string>& args,
                           PreviewTextResponse& resp);
// The same when only a command text exists: the text is redacted as it stands.
void enrichPreviewResponse(const std::string& systemListPath, PreviewTextResponse& resp);
// Last step of a run that yields targets: `targets` from parseRunTargets, then
// `errors` reconciled with them.
void enrichRunResponse(const std::string& systemListPath, const std::string& identity,
                       bool singleTarget, RunTextResponse& resp);

}  // namespace orvik::guiapp
