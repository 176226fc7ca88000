#include "internal/service/update/local_update_cmd.h"

#include "internal/service/update/arg_safety.h"

namespace orvik::update {

namespace {

std::string joinSelected(const std::map<std::string, bool>& list) {
  std::string joined;
  bool first = true;
  for (const auto& [name, selected] : list) {
    if (!selected) continue;
    if (!first) joined += ';';
    joined += name;
    first = false;
  }
  return joined;
}

}  // namespace

void AppendFirmwareSelection(const model::Command& cmd, Argv& out) {
  if (!cmd.FirmwareCfg.empty()) {
    out.push_back("--firmware_cfg");
    out.push_back(SafePathArg(cmd.FirmwareCfg));
  } else {
    // The tool expects the option even when nothing is selected.
    out.push_back("--firmware");
    out.push_back(joinSelected(cmd.FirmwareList));
  }
}

void CombineLocalUpdateCmd(model::LocalUpdateCommand& cmd) {
  Argv& v = cmd.Cmd;
  v.clear();
  v.insert(v.end(), {"-c", "LocalUpdate", "--no_banner"});
  v.push_back(cmd.Action);
  if (cmd.IsContinue) cmd.Reboot = true;
  if (!cmd.IsBundle) AppendFirmwareSelection(cmd, v);
  if (cmd.LocalInterface == kRedfishHostInterface) {
    v.insert(v.end(), {"-I", "Redfish_HI"});
    if (!cmd.BMC_Username.empty()) v.insert(v.end(), {"-u", cmd.BMC_Username});
    if (!cmd.BMC_Password.empty()) v.insert(v.end(), {"-p", cmd.BMC_Password});
  }
  if (cmd.SkipCurpkgCheck) v.push_back("--skip_curpkg_check");
  if (cmd.SkipDependCheck) v.push_back("--skip_depend_check");
  if (cmd.Forward) v.push_back("--forward");
  // A new session decides about rebooting itself; only a continuation passes it.
  if (cmd.Reboot && cmd.Action != kActionForceInit) v.push_back("--reboot");
  if (cmd.Poweroff) v.push_back("--poweroff");
  if (!cmd.RollbackVersion.empty()) v.insert(v.end(), {"--rollback", cmd.RollbackVersion});
  if (!cmd.UpdateTargetVersion.empty()) v.insert(v.end(), {"--update_target", cmd.UpdateTargetVersion});
  if (!cmd.RcFile.empty()) v.insert(v.end(), {"--rc_path", SafePathArg(cmd.RcFile)});
}

Argv BuildLocalUpdateResultArgv(const model::LocalUpdateCommand& cmd) {
  model::LocalUpdateCommand next;
  if (cmd.LocalInterface == kRedfishHostInterface) {
    next.LocalInterface = cmd.LocalInterface;
    next.BMC_Username = cmd.BMC_Username;
    next.BMC_Password = cmd.BMC_Password;
  }
  next.IsContinue = cmd.IsContinue;
  next.Reboot = cmd.Reboot;
  next.Poweroff = cmd.Poweroff;
  next.RcFile = cmd.RcFile;
  next.IsBundle = true;
  next.Action = kActionContinue;
  CombineLocalUpdateCmd(next);
  return next.Cmd;
}

MaybeError ValidateLocalUpdateCommand(const model::LocalUpdateCommand& cmd) {
  if (cmd.Action != kActionForceInit && cmd.Action != kActionContinue) {
    return Error{"Action must be \"--force_init\" or \"--continue\"."};
  }
  if (cmd.LocalInterface == kRedfishHostInterface) {
    if (auto err = CheckOptionValue(cmd.BMC_Username, "BMC username")) return err;
  }
  if (auto err = CheckOptionValue(cmd.RollbackVersion, "Rollback version")) return err;
  if (auto err = CheckOptionValue(cmd.UpdateTargetVersion, "Update target version")) return err;
  if (!cmd.IsBundle && cmd.FirmwareCfg.empty()) {
    if (auto err = CheckFirmwareNames(cmd.FirmwareList)) return err;
  }
  return std::nullopt;
}

Result<Argv> localUpdateDryRunArgv(const model::LocalUpdateCommand& cmd) {
  if (auto err = ValidateLocalUpdateCommand(cmd)) return *err;
  model::LocalUpdateCommand copy = cmd;
  copy.Cmd.clear();
  copy.Action = kActionDryRun;
  copy.IsContinue = false;
  copy.Reboot = false;
  copy.Poweroff = false;
  CombineLocalUpdateCmd(copy);
  return copy.Cmd;
}

Result<Argv> localUpdateRunArgv(const model::LocalUpdateCommand& cmd) {
  if (auto err = ValidateLocalUpdateCommand(cmd)) return *err;
  if (cmd.IsContinue) return BuildLocalUpdateResultArgv(cmd);
  model::LocalUpdateCommand copy = cmd;
  copy.Cmd.clear();
  copy.Poweroff = false;
  CombineLocalUpdateCmd(copy);
  return copy.Cmd;
}

Argv BuildLocalSystemIdentityArgv(const std::string& rcFile) {
  Argv v{"-c", "GetSystemIdentity"};
  if (!rcFile.empty()) v.insert(v.end(), {"--rc_Path", SafePathArg(rcFile)});
  return v;
}

Result<Argv> BuildBundleInfoArgv(const std::string& ppm, const std::string& rcFile) {
  if (auto err = CheckOptionValue(ppm, "PPM")) return *err;
  Argv v{"-c", "getbundleinfo", "--ppm", ppm, "--all"};
  if (!rcFile.empty()) v.insert(v.end(), {"--rc_Path", SafePathArg(rcFile)});
  return v;
}

}  // namespace orvik::update
