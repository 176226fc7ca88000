#include "internal/service/secureerase/secure_erase.h"

#include <thread>

#include "internal/infra/base/strings.h"
#include "internal/service/update/arg_safety.h"

namespace orvik::secureerase {

using update::SafePathArg;

void CombineSecureEraseCmd(SecureEraseCommand& cmd) {
  Argv& v = cmd.Cmd;
  v.clear();
  v.insert(v.end(), {"-c", "SecureErase", "--no_banner"});
  AppendTargetOptions(v, cmd);
  if (cmd.IsEraseAction) {
    v.insert(v.end(), {"--erase_file", SafePathArg(cmd.DiskListFile), "--reboot"});
  } else {
    v.insert(v.end(), {"--list", "--file", SafePathArg(cmd.DiskListFile)});
  }
  if (!cmd.RcFile.empty()) v.insert(v.end(), {"--rc_path", SafePathArg(cmd.RcFile)});
  if (cmd.IsOverwrite) v.push_back("--overwrite");
}

MaybeError ValidateSanitizeTarget(bool isSingle, const std::string& bmcIp, const std::string& bmcUsername,
                                  const std::string& systemList, const std::string& diskListFile) {
  // A missing target must stop here: the tool would be started with "-i" and an
  // empty value and fail on a target it calls "default".
  if (!isSingle) {
    if (str::Trim(systemList).empty()) return Error{"System list file is required."};
  } else {
    if (str::Trim(bmcIp).empty()) return Error{"BMC IP is required."};
    if (str::Trim(bmcUsername).empty()) return Error{"BMC username is required."};
  }
  if (str::Trim(diskListFile).empty()) return Error{"Disk list file is required."};
  if (!isSingle) return std::nullopt;
  if (auto err = update::CheckOptionValue(bmcIp, "BMC IP")) return err;
  // The address names the target's disk-list file and its result card.
  for (char c : bmcIp) {
    if (str::IsSpace(c)) return Error{"BMC IP must not contain white space."};
  }
  return update::CheckOptionValue(bmcUsername, "BMC username");
}

core::DiskListSource DiskListSourceOf(const SecureEraseCommand& cmd) {
  core::DiskListSource src;
  src.isSingle = cmd.IsSingle;
  // Only the fields of the chosen mode count, so a value left over from the other
  // mode can never add a system to what is erased or shown.
  if (cmd.IsSingle) {
    src.bmcIp = cmd.BMC_IP;
  } else {
    src.systemList = cmd.SystemList;
  }
  src.diskListFile = cmd.DiskListFile;
  return src;
}

core::FileResult<PreviewTexts> BuildPreviewTexts(bool erase, const core::DiskListSource& src,
                                                 const std::string& listTab, const ContextPtr& ctx,
                                                 std::chrono::milliseconds minDuration) {
  if (minDuration.count() > 0) {
    if (ctx) {
      ctx->WaitFor(minDuration);
    } else {
      std::this_thread::sleep_for(minDuration);
    }
  }
  core::FileResult<PreviewTexts> out;
  const std::string single = src.isSingle ? src.bmcIp : "";
  const std::string list = src.isSingle ? "" : src.systemList;
  if (erase) {
    auto ips = core::CollectIPText(single, list, core::kTabSystemInformation);
    if (!ips.ok()) {
      out.failure = std::move(ips.failure);
      return out;
    }
    // The same per-target files that the disk table and the tool read.
    auto loaded = core::LoadEraseFilesForTargets(src, core::kTabSystemInformation);
    if (!loaded.ok()) {
      out.failure = std::move(loaded.failure);
      return out;
    }
    auto [nonRaid, raid] = core::FilterEraseFileByIPs(loaded.value.Disk.SystemList,
                                                      loaded.value.RAID.SystemList, ips.value);
    out.value.IPText = ips.value;
    out.value.DetailText = core::FormatEraseListText(nonRaid, raid);
    return out;
  }
  auto ips = core::CollectIPText(single, list, listTab);
  if (!ips.ok()) {
    out.failure = std::move(ips.failure);
    return out;
  }
  auto files = core::FormatDiskListFileText(single, list, src.diskListFile, listTab);
  if (!files.ok()) {
    out.failure = std::move(files.failure);
    return out;
  }
  out.value.IPText = ips.value;
  out.value.DetailText = files.value;
  return out;
}

core::FileResult<model::SecureErasePreview> BuildSecureErasePreview(const SecureEraseCommand& cmd,
                                                                    const ContextPtr& ctx,
                                                                    std::chrono::milliseconds minDuration) {
  core::FileResult<model::SecureErasePreview> out;
  auto texts = BuildPreviewTexts(cmd.IsEraseAction, DiskListSourceOf(cmd),
                                 cmd.IsEraseAction ? core::kTabSystemInformation : core::kTabLoginInformation,
                                 ctx, minDuration);
  if (!texts.ok()) {
    out.failure = std::move(texts.failure);
    return out;
  }
  out.value.IsEraseAction = cmd.IsEraseAction;
  out.value.IPText = std::move(texts.value.IPText);
  out.value.DetailText = std::move(texts.value.DetailText);
  return out;
}

core::FileResult<std::vector<model::DiskListEntry>> LoadDiskListEntries(const core::DiskListSource& src,
                                                                        const std::string& listTab) {
  core::FileResult<std::vector<model::DiskListEntry>> out;
  auto loaded = core::LoadEraseFilesForTargets(src, listTab);
  if (!loaded.ok()) {
    out.failure = std::move(loaded.failure);
    return out;
  }
  out.value = core::DiskListRows(loaded.value);
  return out;
}

}  // namespace orvik::secureerase
