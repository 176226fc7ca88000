#include "desktop/guiapp/workdir.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "internal/service/core/tool_path.h"

namespace orvik::guiapp::workdir {

namespace fs = std::filesystem;

namespace {

std::string absOrSelf(const std::string& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) return p;
  fs::path canon = fs::canonical(abs, ec);
  if (ec) return abs.string();
  return canon.string();
}

// The newest ~/Downloads/ORVIK_SERVICE_*/ORVIK_SERVICE_* directory, or "".
std::string newestDownloadFolder(const std::string& home) {
  if (home.empty()) return "";
  std::string pattern = (fs::path(home) / "Downloads" / "ORVIK_SERVICE_*" / "ORVIK_SERVICE_*").string();
  glob_t g{};
  if (glob(pattern.c_str(), 0, nullptr, &g) != 0) {
    globfree(&g);
    return "";
  }
  std::string best;
  struct timespec bestTime {};
  for (size_t i = 0; i < g.gl_pathc; ++i) {  // glob sorts its matches: the first wins ties
    struct stat st {};
    if (stat(g.gl_pathv[i], &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    bool newer = best.empty() || st.st_mtim.tv_sec > bestTime.tv_sec ||
                 (st.st_mtim.tv_sec == bestTime.tv_sec && st.st_mtim.tv_nsec > bestTime.tv_nsec);
    if (newer) {
      best = g.gl_pathv[i];
      bestTime = st.st_mtim;
    }
  }
  globfree(&g);
  return best;
}

}  // namespace

Probe CurrentProbe() {
  Probe p;
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (!ec) p.cwd = cwd.string();
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) p.exePath.assign(buf, static_cast<size_t>(n));
  if (const char* home = std::getenv("HOME"); home && *home) p.home = home;
  return p;
}

std::optional<std::string> ToolProblem(const std::string& dir) {
  const std::string name = core::kRidorivoFileName;
  const std::string path = (fs::path(dir) / name).string();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return core::MissingToolMessage();
  if (S_ISDIR(st.st_mode)) {
    return "Please make sure " + std::string(core::kRidorivoPath) +
           " exists in the working directory; it is a directory, not the tool.";
  }
  if (!S_ISREG(st.st_mode)) {
    return std::string(core::kRidorivoPath) + " is not a regular file, so it will not be run.";
  }
  if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) {
    return std::string(core::kRidorivoPath) + " is not executable. Make it executable and try again.";
  }
  if (st.st_uid != geteuid() && st.st_uid != 0) {
    return std::string(core::kRidorivoPath) +
           " belongs to another user, so it will not be run. It must belong to you or to root.";
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    return std::string(core::kRidorivoPath) +
           " can be changed by other users, so it will not be run. Remove write access for group and others.";
  }
  return std::nullopt;
}

std::string ResolveWorkDir(const Probe& probe) {
  std::vector<std::string> candidates;
  if (!probe.cwd.empty()) candidates.push_back(probe.cwd);
  if (!probe.exePath.empty()) {
    std::error_code ec;
    fs::path exe = fs::canonical(probe.exePath, ec);
    if (ec) exe = probe.exePath;
    candidates.push_back(exe.parent_path().string());
  }
  if (auto dl = newestDownloadFolder(probe.home); !dl.empty()) candidates.push_back(dl);
  for (const auto& c : candidates) {
    if (HasRidorivo(c)) return absOrSelf(c);
  }
  if (probe.cwd.empty()) return ".";
  return absOrSelf(probe.cwd);
}

void EnsureWorkDir(const std::string& chosen) {
  std::error_code ec;
  if (!chosen.empty()) {
    fs::current_path(chosen, ec);
    return;
  }
  std::string dir = ResolveWorkDir(CurrentProbe());
  if (dir.empty() || dir == "." || !HasRidorivo(dir)) return;
  fs::current_path(dir, ec);  // a failure leaves us where we are
}

}  // namespace orvik::guiapp::workdir
