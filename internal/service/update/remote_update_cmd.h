#pragma once
// Argument vectors of a firmware update of managed systems, and of the identity
// query that precedes their firmware listing.

#include <set>
#include <string>

#include "internal/infra/base/result.h"
#include "internal/model/update_commands.h"
#include "internal/service/update/local_update_cmd.h"

namespace orvik::update {

// Interfaces that take a rack configuration file.
const std::set<std::string>& RackConfigInterfaces();

// Empties `cmd.Cmd` and composes the run vector. Accepts any record: an unknown
// interface adds no interface part. Values are not checked here
// (ValidateRemoteUpdateCommand does that); paths that begin with "-" are written
// as "./" + path.
void CombineRemoteUpdateCmd(model::RemoteUpdateCommand& cmd);

// Fails with a validation message when an address, user name, bundle identifier
// or firmware name that the interface passes to the tool would be read as an
// option, or a firmware name holds the list separator ";".
MaybeError ValidateRemoteUpdateCommand(const model::RemoteUpdateCommand& cmd);

// The run vector: the record composed unchanged, after validation.
Result<Argv> BuildRemoteUpdateRunArgv(const model::RemoteUpdateCommand& cmd);
// The preview vector: no reboot, "--dry-run" last; the caller's record is kept.
Result<Argv> BuildRemoteUpdateDryRunArgv(const model::RemoteUpdateCommand& cmd);

// The identity query for an interface. The blade list is accepted and not
// passed. Fails when an address or user name would be read as an option.
Result<Argv> BuildGetSystemIdentityArgv(const std::string& remoteInterface, const std::string& osIp,
                                        const std::string& osUsername, const std::string& osPassword,
                                        const std::string& bmcIp, const std::string& bmcUsername,
                                        const std::string& bmcPassword, const std::string& systemList,
                                        const std::string& bladeList, const std::string& rcFile);

// The text of the multi-system log that an identity query over a list wrote and
// named in its output. Fails with "No log of multiple system command is found."
// or "Failed to read log of multiple system command:" and the reason.
Result<std::string> ReadMultiSystemIdentityLog(const std::string& identityOutput,
                                               const std::string& listPath);

}  // namespace orvik::update
