#include "internal/service/update/remote_update_cmd.h"

#include <re2/re2.h>

#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"
#include "internal/service/update/arg_safety.h"

namespace orvik::update {

namespace {

bool isMulti(const std::string& iface) { return iface.rfind("(Multi)", 0) == 0; }

struct Field {
  const std::string* value;
  const char* label;
};

// The address and user fields that each interface hands to the tool, so that only
// values that actually reach the command line are refused.
std::vector<Field> remoteFieldsPassed(const model::RemoteUpdateCommand& c) {
  const Field bmcIp{&c.BMC_IP, "BMC IP"}, bmcUser{&c.BMC_Username, "BMC username"};
  const Field osIp{&c.OS_IP, "OS IP"}, osUser{&c.OS_Username, "OS username"};
  const std::string& i = c.RemoteInterface;
  if (i == "OOB") return {bmcIp, bmcUser};
  if (i == "Remote-INB") return {osIp, osUser};
  if (i == "Remote-RHI") return {osIp, osUser, bmcUser};
  if (i == "No specific interface") return {osIp, osUser, bmcIp, bmcUser};
  return {};
}

}  // namespace

const std::set<std::string>& RackConfigInterfaces() {
  static const std::set<std::string> set = {"OOB", "(Multi) OOB"};
  return set;
}

void CombineRemoteUpdateCmd(model::RemoteUpdateCommand& cmd) {
  Argv& v = cmd.Cmd;
  v.clear();
  v.insert(v.end(), {"-c", "RemoteUpdate", "--no_banner"});
  const std::string& i = cmd.RemoteInterface;
  const std::string systemList = SafePathArg(cmd.SystemList);
  const std::string bladeList = SafePathArg(cmd.BladeList);
  auto osCreds = [&] {
    v.insert(v.end(), {"--oi", cmd.OS_IP, "--ou", cmd.OS_Username, "--op", cmd.OS_Password});
  };
  if (i == "OOB") {
    v.insert(v.end(), {"-i", cmd.BMC_IP, "-u", cmd.BMC_Username, "-p", cmd.BMC_Password});
  } else if (i == "Remote-INB") {
    v.insert(v.end(), {"-I", "Remote_INB"});
    osCreds();
  } else if (i == "Remote-RHI") {
    v.insert(v.end(), {"-I", "Remote_RHI"});
    osCreds();
    v.insert(v.end(), {"-u", cmd.BMC_Username, "-p", cmd.BMC_Password});
  } else if (i == "No specific interface") {
    osCreds();
    v.insert(v.end(), {"-i", cmd.BMC_IP, "-u", cmd.BMC_Username, "-p", cmd.BMC_Password});
  } else if (i == "(Multi) OOB") {
    v.insert(v.end(), {"-I", "OOB", "-l", systemList});
  } else if (i == "(Multi) Remote-INB") {
    v.insert(v.end(), {"-I", "Remote_INB", "-l", systemList});
  } else if (i == "(Multi) Remote-RHI") {
    v.insert(v.end(), {"-I", "Remote_RHI", "-l", systemList});
  } else if (i == "(Multi) No specific interface") {
    v.insert(v.end(), {"-l", systemList});
  } else if (i == "(Multi) OOB with Blade") {
    v.insert(v.end(), {"-I", "OOB"});
    if (!cmd.SystemList.empty()) v.insert(v.end(), {"-l", systemList});
    v.insert(v.end(), {"--blade_list", bladeList});
  } else if (i == "(Multi) No specific interface with Blade") {
    if (!cmd.SystemList.empty()) v.insert(v.end(), {"-l", systemList});
    v.insert(v.end(), {"--blade_list", bladeList});
  }
  if (cmd.Reboot) v.push_back("--reboot");
  if (!cmd.RollbackVersion.empty()) v.insert(v.end(), {"--rollback", cmd.RollbackVersion});
  if (!cmd.UpdateTargetVersion.empty()) v.insert(v.end(), {"--update_target", cmd.UpdateTargetVersion});
  if (cmd.SkipCurpkgCheck) v.push_back("--skip_curpkg_check");
  if (cmd.SkipDependCheck) v.push_back("--skip_depend_check");
  if (cmd.PowerOnCheck) v.push_back("--poweron_check");
  if (cmd.Forward) v.push_back("--forward");
  if (!cmd.IsBundle) AppendFirmwareSelection(cmd, v);
  if (!cmd.RcFile.empty()) v.insert(v.end(), {"--rc_path", SafePathArg(cmd.RcFile)});
  if (!cmd.RackCfg.empty() && RackConfigInterfaces().count(i)) {
    v.insert(v.end(), {"--rack_cfg", SafePathArg(cmd.RackCfg)});
  }
  if (!cmd.BackendUsername.empty()) v.insert(v.end(), {"--bu", cmd.BackendUsername});
  if (!cmd.BackendPassword.empty()) v.insert(v.end(), {"--bp", cmd.BackendPassword});
}

MaybeError ValidateRemoteUpdateCommand(const model::RemoteUpdateCommand& cmd) {
  for (const auto& f : remoteFieldsPassed(cmd)) {
    if (auto err = CheckOptionValue(*f.value, f.label)) return err;
  }
  if (auto err = CheckOptionValue(cmd.BackendUsername, "Backend username")) return err;
  if (auto err = CheckOptionValue(cmd.RollbackVersion, "Rollback version")) return err;
  if (auto err = CheckOptionValue(cmd.UpdateTargetVersion, "Update target version")) return err;
  if (!cmd.IsBundle && cmd.FirmwareCfg.empty()) {
    if (auto err = CheckFirmwareNames(cmd.FirmwareList)) return err;
  }
  return std::nullopt;
}

Result<Argv> BuildRemoteUpdateRunArgv(const model::RemoteUpdateCommand& cmd) {
  if (auto err = ValidateRemoteUpdateCommand(cmd)) return *err;
  model::RemoteUpdateCommand copy = cmd;
  CombineRemoteUpdateCmd(copy);
  return copy.Cmd;
}

Result<Argv> BuildRemoteUpdateDryRunArgv(const model::RemoteUpdateCommand& cmd) {
  if (auto err = ValidateRemoteUpdateCommand(cmd)) return *err;
  model::RemoteUpdateCommand copy = cmd;
  copy.Reboot = false;
  CombineRemoteUpdateCmd(copy);
  copy.Cmd.push_back("--dry-run");
  return copy.Cmd;
}

Result<Argv> BuildGetSystemIdentityArgv(const std::string& remoteInterface, const std::string& osIp,
                                        const std::string& osUsername, const std::string& osPassword,
                                        const std::string& bmcIp, const std::string& bmcUsername,
                                        const std::string& bmcPassword, const std::string& systemList,
                                        const std::string& /*bladeList*/, const std::string& rcFile) {
  const std::string& i = remoteInterface;
  Argv v{"-c", "GetSystemIdentity"};
  if (i == "Remote-INB" || i == "(Multi) Remote-INB") v.insert(v.end(), {"-I", "Remote_INB"});
  if (i == "Remote-RHI" || i == "(Multi) Remote-RHI") v.insert(v.end(), {"-I", "Remote_RHI"});

  std::vector<Field> checked;
  auto os = [&] {
    checked.insert(checked.end(), {{&osIp, "OS IP"}, {&osUsername, "OS username"}});
    v.insert(v.end(), {"--oi", osIp, "--ou", osUsername, "--op", osPassword});
  };
  auto bmc = [&](bool withAddress) {
    if (withAddress) {
      checked.push_back({&bmcIp, "BMC IP"});
      v.insert(v.end(), {"-i", bmcIp});
    }
    checked.push_back({&bmcUsername, "BMC username"});
    v.insert(v.end(), {"-u", bmcUsername, "-p", bmcPassword});
  };
  if (i == "Remote-INB") {
    os();
  } else if (i == "Remote-RHI") {
    os();
    bmc(false);
  } else if (i == "No specific interface") {
    os();
    bmc(true);
  } else if (isMulti(i)) {
    if (!systemList.empty()) v.insert(v.end(), {"-l", SafePathArg(systemList)});
  } else {
    bmc(true);
  }
  for (const auto& f : checked) {
    if (auto err = CheckOptionValue(*f.value, f.label)) return *err;
  }
  if (!rcFile.empty()) v.insert(v.end(), {"--rc_Path", SafePathArg(rcFile)});
  return v;
}

Result<std::string> ReadMultiSystemIdentityLog(const std::string& identityOutput,
                                               const std::string& listPath) {
  static const RE2 anyLog(R"((\S+\.log_\S+))");
  std::string path;
  if (!listPath.empty()) {
    std::string pattern = "(";
    pattern += RE2::QuoteMeta(listPath);
    pattern += R"(\.log\S*))";
    const RE2 forList(pattern);
    RE2::PartialMatch(identityOutput, forList, &path);
  }
  if (path.empty()) RE2::PartialMatch(identityOutput, anyLog, &path);
  if (path.empty()) return Error{"No log of multiple system command is found."};
  // The path comes from the tool's output: it may name a pipe or a device, which
  // must neither block the run nor fill the memory.
  auto text = fileio::ReadRegularFile(path, fileio::kMaxLogBytes, fileio::ErrorText::ReasonOnly);
  if (!text.ok()) {
    return Error{"Failed to read log of multiple system command:\n" + path + ": " + text.error().message};
  }
  return text;
}

}  // namespace orvik::update
