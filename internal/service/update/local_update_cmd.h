#pragma once
// Argument vectors of a firmware update of this machine, and of the identity and
// bundle queries that list the firmware it can take. The vectors never hold the
// executable's name: the runner puts it in front.

#include <string>
#include <vector>

#include "internal/infra/base/result.h"
#include "internal/model/update_commands.h"

namespace orvik::update {

using Argv = std::vector<std::string>;

// The two actions a request may carry; the preview sets its own "--dry-run".
inline constexpr const char* kActionForceInit = "--force_init";
inline constexpr const char* kActionContinue = "--continue";
inline constexpr const char* kActionDryRun = "--dry-run";
inline constexpr const char* kRedfishHostInterface = "Redfish Host Interface";
inline constexpr const char* kInband = "Inband";

// Appends the component selection of an individual update: "--firmware_cfg" and
// the file when one is named, else "--firmware" and the selected names joined by
// ";" (an empty element when none is selected).
void AppendFirmwareSelection(const model::Command& cmd, Argv& out);

// Empties `cmd.Cmd` and composes the vector from the record; a continue request
// also gets `Reboot` set in the record. Accepts any record: values are not
// checked here (ValidateLocalUpdateCommand does that), only paths that begin with
// "-" are written as "./" + path.
void CombineLocalUpdateCmd(model::LocalUpdateCommand& cmd);

// The vector that continues an unfinished update session: only the interface,
// reboot, power-off and RC file of `cmd` are carried over.
Argv BuildLocalUpdateResultArgv(const model::LocalUpdateCommand& cmd);

// Fails with a validation message when the record's action is not "--force_init"
// or "--continue", or a value that reaches the tool would read as an option.
MaybeError ValidateLocalUpdateCommand(const model::LocalUpdateCommand& cmd);

// The dry-run vector of the request; fails as ValidateLocalUpdateCommand.
Result<Argv> localUpdateDryRunArgv(const model::LocalUpdateCommand& cmd);
// The vector of a real run (the continue vector for a continue request); fails as
// ValidateLocalUpdateCommand.
Result<Argv> localUpdateRunArgv(const model::LocalUpdateCommand& cmd);

// "-c" "GetSystemIdentity" ["--rc_Path" rcFile]: the identity of this machine.
Argv BuildLocalSystemIdentityArgv(const std::string& rcFile);
// "-c" "getbundleinfo" "--ppm" ppm "--all" ["--rc_Path" rcFile]; fails when the
// PPM would be read as an option.
Result<Argv> BuildBundleInfoArgv(const std::string& ppm, const std::string& rcFile);

}  // namespace orvik::update
