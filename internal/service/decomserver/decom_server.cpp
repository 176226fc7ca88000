#include "internal/service/decomserver/decom_server.h"

#include "internal/service/secureerase/secure_erase.h"
#include "internal/service/update/arg_safety.h"

namespace orvik::decomserver {

using update::SafePathArg;

void DecomServerCombineCommand(DecomServerCommand& cmd) {
  Argv& v = cmd.Cmd;
  v.clear();
  if (cmd.IsDecom) {
    v.insert(v.end(), {"-c", "DecomServer", "--no_banner", "--reboot", "--erase_file", SafePathArg(cmd.DiskListFile)});
  } else {
    v.insert(v.end(), {"-c", "SecureErase", "--no_banner", "--list", "--file", SafePathArg(cmd.DiskListFile)});
  }
  secureerase::AppendTargetOptions(v, cmd);
  if (!cmd.RcFile.empty()) v.insert(v.end(), {"--rc_path", SafePathArg(cmd.RcFile)});
}

core::DiskListSource DiskListSourceOf(const DecomServerCommand& cmd) {
  secureerase::SecureEraseCommand same;
  same.IsSingle = cmd.IsSingle;
  same.BMC_IP = cmd.BMC_IP;
  same.SystemList = cmd.SystemList;
  same.DiskListFile = cmd.DiskListFile;
  return secureerase::DiskListSourceOf(same);
}

core::FileResult<model::DecomServerPreview> BuildDecomServerPreview(const DecomServerCommand& cmd,
                                                                    const ContextPtr& ctx,
                                                                    std::chrono::milliseconds minDuration) {
  core::FileResult<model::DecomServerPreview> out;
  auto texts = secureerase::BuildPreviewTexts(cmd.IsDecom, DiskListSourceOf(cmd), core::kTabSystemInformation,
                                              ctx, minDuration);
  if (!texts.ok()) {
    out.failure = std::move(texts.failure);
    return out;
  }
  out.value.IsDecom = cmd.IsDecom;
  out.value.IPText = std::move(texts.value.IPText);
  out.value.DetailText = std::move(texts.value.DetailText);
  return out;
}

}  // namespace orvik::decomserver
