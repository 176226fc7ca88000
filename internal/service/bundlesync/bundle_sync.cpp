#include "internal/service/bundlesync/bundle_sync.h"

#include <re2/re2.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <thread>

#include "internal/infra/base/strings.h"
#include "internal/service/update/arg_safety.h"

namespace orvik::bundlesync {

namespace fs = std::filesystem;
using update::SafePathArg;

namespace {

constexpr const char* kGuiLevel = "Error at GUI level";

bool hasFile(const std::string& path) { return !path.empty() && path != model::kNoFileMarker; }

const model::OptionStruct* giteaOption(const model::RepoRCStruct& rc) {
  for (const auto& o : rc.RepoSourceOption) {
    if (o.ID == 0) return &o;
  }
  return nullptr;
}

}  // namespace

const std::vector<std::string>& Actions() {
  static const std::vector<std::string> actions = {"push", "pull", "pull_all", "force_push"};
  return actions;
}

bool IsUploadAction(const std::string& action) { return action == "push" || action == "force_push"; }
bool IsPullAction(const std::string& action) { return action == "pull" || action == "pull_all"; }

cmdexec::CommandResult GuiFailure(const std::string& description, const std::string& message,
                                  const std::string& tab) {
  cmdexec::CommandResult r;
  r.NameOfTargetTab = tab;
  r.Detail.push_back({cmdexec::kGuiMarker, description, cmdexec::kGuiMarker, message, "", "error"});
  return r;
}

void CombineBundleSyncCmd(model::BundleSyncCommand& cmd) {
  auto& v = cmd.Cmd;
  v.clear();
  v.insert(v.end(), {"-c", "BundleSync", "--no_banner"});
  v.insert(v.end(), {"--action", cmd.Action, "--mirror_file", SafePathArg(cmd.MirrorFile)});
  if (hasFile(cmd.PPMFile)) v.insert(v.end(), {"--ppm_list", SafePathArg(cmd.PPMFile)});
  if (!cmd.PPM.empty()) v.insert(v.end(), {"--ppm", cmd.PPM});
  if (hasFile(cmd.IPFile)) v.insert(v.end(), {"--ip_list", SafePathArg(cmd.IPFile)});
  if (!cmd.BMC_IP.empty()) v.insert(v.end(), {"-i", cmd.BMC_IP});
  if (!cmd.BMC_Username.empty()) v.insert(v.end(), {"-u", cmd.BMC_Username});
  if (!cmd.BMC_Password.empty()) v.insert(v.end(), {"-p", cmd.BMC_Password});
  if (cmd.OverwriteFile) v.push_back("--overwrite");
  if (!cmd.RcFile.empty()) v.insert(v.end(), {"--rc_path", SafePathArg(cmd.RcFile)});
  if (cmd.Action == "pull") {
    if (!cmd.BundleID.empty()) v.insert(v.end(), {"--bundle_id", cmd.BundleID});
    if (!cmd.Tail.empty()) {
      v.insert(v.end(), {"--tail", cmd.Tail});
    } else if (!cmd.RangeStart.empty() && !cmd.RangeEnd.empty()) {
      v.insert(v.end(), {"--range", cmd.RangeStart + "," + cmd.RangeEnd});
    }
  }
}

MaybeError ValidateBundleSyncCommand(const model::BundleSyncCommand& cmd) {
  if (str::Trim(cmd.Action).empty()) return Error{"Please select an action."};
  bool known = false;
  for (const auto& a : Actions()) known = known || a == cmd.Action;
  if (!known) return Error{"Unknown action \"" + cmd.Action + "\"."};
  const std::pair<const std::string*, const char*> values[] = {
      {&cmd.PPM, "PPM"},
      {&cmd.BMC_IP, "BMC IP"},
      {&cmd.BMC_Username, "BMC username"},
      {&cmd.Tail, "Tail"},
      {&cmd.RangeStart, "Range start"},
      {&cmd.RangeEnd, "Range end"},
      {&cmd.BundleID, "Bundle ID"},
  };
  for (const auto& [value, label] : values) {
    if (auto err = update::CheckOptionValue(*value, label)) return err;
  }
  if (auto err = CheckDateRange(cmd.RangeStart, cmd.RangeEnd)) return err;
  return std::nullopt;
}

MaybeError CheckDateRange(const std::string& start, const std::string& end) {
  // Only calendar dates are compared (the date boxes send YYYY-MM-DD, which
  // orders as text); anything else is the tool's to judge.
  static const RE2 kDate(R"(\d{4}-\d{2}-\d{2})");
  const std::string a = str::Trim(start);
  const std::string b = str::Trim(end);
  if (!RE2::FullMatch(a, kDate) || !RE2::FullMatch(b, kDate)) return std::nullopt;
  if (a > b) return Error{kRangeStartAfterEnd};
  return std::nullopt;
}

cmdexec::OptResult validateGiteaConfig(const std::string& rcPath, const model::RepoRCStruct& rc) {
  const model::OptionStruct* gitea = giteaOption(rc);
  if (!gitea) {
    return GuiFailure(kGuiLevel,
                      rcPath + " is missing Gitea configuration (ID=0 option). Please add Gitea option to "
                               "RepositoryCfg section.",
                      kTabActionSelection);
  }
  static const RE2 kScriptUser(R"(^\S+_script$)");
  const std::string user = gitea->User.empty() ? "" : gitea->User.front();
  if (!RE2::FullMatch(user, kScriptUser)) {
    return GuiFailure(kGuiLevel, "Gitea Username in " + rcPath + " must end with \"_script\".",
                      kTabActionSelection);
  }
  return std::nullopt;
}

core::FileResult<BundleListing> extractBundleInfo(const std::string& mirrorPath) {
  core::FileResult<BundleListing> out;
  auto cannotOpen = [&] {
    out.failure = GuiFailure(kGuiLevel, "Cannot open the mirror file " + mirrorPath + ".", kTabOpenMirrorFile);
    return out;
  };
  // libzip would take a folder or a device for an archive and fail later with a
  // less helpful message.
  std::error_code ec;
  if (!fs::is_regular_file(mirrorPath, ec)) return cannotOpen();
  int zipErr = 0;
  zip_t* za = zip_open(mirrorPath.c_str(), ZIP_RDONLY, &zipErr);
  if (!za) return cannotOpen();

  std::vector<std::string> order;
  std::map<std::string, std::vector<std::string>> bundles;
  bool invalid = false;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n && !invalid; ++i) {
    const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!raw) continue;
    std::string name = raw;
    if (!name.empty() && name.back() == '/') name.pop_back();
    const auto parts = str::Split(name, "/");
    if (parts.size() < 2) continue;
    if (parts.size() == 3) {
      const std::string& last = parts[2];
      const bool isZip = last.size() >= 4 && last.compare(last.size() - 4, 4, ".zip") == 0;
      if (last != "metadata.json" && !isZip) {
        invalid = true;
        break;
      }
    }
    const std::string& ppm = parts[0];
    const std::string& id = parts[1];
    if (!bundles.count(ppm)) order.push_back(ppm);
    auto& ids = bundles[ppm];
    bool seen = false;
    for (const auto& b : ids) seen = seen || b == id;
    if (!seen) ids.push_back(id);
  }
  zip_discard(za);
  if (invalid) {
    out.failure = GuiFailure(kGuiLevel,
                             "Invalid mirror file " + mirrorPath + " because the metadata or bundle file is missing.",
                             kTabOpenMirrorFile);
    return out;
  }
  for (const auto& ppm : order) {
    out.value.text += "Product Part Model Number (PPM): " + ppm + "\n";
    int k = 0;
    for (const auto& id : bundles[ppm]) out.value.text += "      " + std::to_string(++k) + ". Bundle ID: " + id + "\n";
    out.value.ppms.push_back(ppm);
  }
  return out;
}

core::FileResult<model::BundleSyncPreview> BuildBundleSyncPreview(const model::BundleSyncCommand& cmd,
                                                                  std::chrono::milliseconds minDuration) {
  if (minDuration.count() > 0) std::this_thread::sleep_for(minDuration);
  core::FileResult<model::BundleSyncPreview> out;
  auto rc = model::ReadRepoRcFromFile(cmd.RcFile);
  if (!rc) {
    out.failure = GuiFailure(core::kReadFileFailed, rc.error().message, kTabActionSelection);
    return out;
  }
  if (auto bad = validateGiteaConfig(cmd.RcFile, *rc)) {
    out.failure = std::move(bad);
    return out;
  }
  const model::OptionStruct& gitea = *giteaOption(*rc);
  const std::string user = gitea.User.empty() ? "" : gitea.User.front();
  const std::string service = gitea.Service.empty() ? "" : gitea.Service.front();

  auto& p = out.value;
  p.Action = cmd.Action;
  p.MirrorFile = cmd.MirrorFile;
  p.RepoName = user.substr(0, user.size() - std::string("_script").size());
  p.ServiceName = service;
  p.PPM = str::Trim(cmd.PPM);
  if (p.PPM.empty() && hasFile(cmd.PPMFile)) p.PPM = cmd.PPMFile;

  if (IsPullAction(cmd.Action)) {
    for (const auto& o : rc->RepoSourceOption) {
      if (o.ID == 0 && !o.URL.empty()) {
        p.ServerURL = o.URL.front();
        break;
      }
    }
    std::error_code ec;
    p.MirrorFileExists = !str::Trim(cmd.MirrorFile).empty() && fs::exists(cmd.MirrorFile, ec);
  } else if (IsUploadAction(cmd.Action)) {
    auto listing = extractBundleInfo(cmd.MirrorFile);
    if (!listing.ok()) {
      out.failure = std::move(listing.failure);
      out.value = {};
      return out;
    }
    p.UploadList = listing.value.text;
    p.PPM = str::Join(listing.value.ppms, ", ");
  }
  return out;
}

core::FileResult<std::string> PullFileListAfterSuccess(const model::BundleSyncCommand& cmd) {
  core::FileResult<std::string> out;
  if (!IsPullAction(cmd.Action)) return out;
  std::error_code ec;
  // Every pulled archive is listed, wherever it was written, not only one named
  // by a bare file name in the working directory.
  if (!fs::is_regular_file(cmd.MirrorFile, ec)) return out;
  auto listing = extractBundleInfo(cmd.MirrorFile);
  if (!listing.ok()) {
    out.failure = std::move(listing.failure);
    return out;
  }
  out.value = listing.value.text.empty() ? "Nothing." : listing.value.text;
  return out;
}

}  // namespace orvik::bundlesync
