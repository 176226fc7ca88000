// The list checks and retry lists of the update screens.
#include "desktop/guiapp/update/run_lists.h"

#include <ctime>
#include <filesystem>
#include <set>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/configfiles/list_files.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"

namespace orvik::guiapp {

using jsonutil::GetIfPresent;
using jsonutil::PutIfNotEmpty;

void from_json(const json& j, UpdateListCheckRequest& v) {
  GetIfPresent(j, "path", v.path);
  GetIfPresent(j, "fields", v.fields);
}

void to_json(json& j, const UpdateListCheckResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "path", v.path);
  PutIfNotEmpty(j, "systems", v.systems);
  PutIfNotEmpty(j, "error", v.error);
}

void from_json(const json& j, RetryListRequest& v) {
  GetIfPresent(j, "path", v.path);
  GetIfPresent(j, "targets", v.targets);
  GetIfPresent(j, "fields", v.fields);
}

void to_json(json& j, const RetryListResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "path", v.path);
  PutIfNotEmpty(j, "systems", v.systems);
  PutIfNotEmpty(j, "error", v.error);
}

std::string retryListText(const std::string& text, const std::vector<std::string>& targets,
                          const std::vector<std::string>& fields, size_t& kept) {
  std::set<std::string> wanted;
  for (const auto& t : targets) wanted.insert(str::ToLower(str::Trim(t)));
  const auto positions = systemListAddressPositions(fields);
  std::string out;
  kept = 0;
  for (const auto& raw : str::Split(text, "\n")) {
    std::string_view line = raw;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto values = str::Fields(line);
    bool named = false;
    for (size_t k : positions) named = named || (k < values.size() && wanted.count(str::ToLower(values[k])) > 0);
    if (!named) continue;
    out.append(line);
    out += '\n';
    ++kept;
  }
  return out;
}

std::string retryListName(const std::string& listPath, long long epochSeconds, int n) {
  std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string name = listPath + ".retry-" + stamp;
  if (n > 1) name += "-" + std::to_string(n);
  return name + ".txt";
}

UpdateListCheckResponse App::CheckUpdateList(const UpdateListCheckRequest& req) {
  UpdateListCheckResponse r;
  if (str::Trim(req.path).empty()) {
    r.error = "System list path is required.";
    return r;
  }
  auto abs = AbsoluteListPath(str::Trim(req.path));
  if (!abs.ok()) {
    r.error = abs.error().message;
    return r;
  }
  r.path = *abs;
  auto text = fileio::ReadRegularFile(*abs);
  if (!text.ok()) {
    r.error = text.error().message;
    return r;
  }
  r.error = systemListProblem(*text, req.fields);
  if (!r.error.empty()) return r;
  for (const auto& line : str::Split(*text, "\n")) r.systems += str::Fields(line).empty() ? 0 : 1;
  r.ok = true;
  return r;
}

RetryListResponse App::WriteRetryList(const RetryListRequest& req) {
  RetryListResponse r;
  auto abs = AbsoluteListPath(str::Trim(req.path));
  if (!abs.ok()) {
    r.error = abs.error().message;
    return r;
  }
  auto text = fileio::ReadRegularFile(*abs);
  if (!text.ok()) {
    r.error = text.error().message;
    return r;
  }
  size_t kept = 0;
  const std::string content = retryListText(*text, req.targets, req.fields, kept);
  if (kept == 0) {
    r.error = "None of the failed systems is in " + *abs + ".";
    return r;
  }
  // The list holds passwords: the owner's alone, and never over a file that exists.
  fileio::ReplaceOptions opts;
  opts.tempPrefix = ".system-list-";
  opts.mode = 0600;
  opts.clearBits = 0077;
  opts.overwrite = false;
  const long long now = static_cast<long long>(std::time(nullptr));
  for (int n = 1; n <= 100; ++n) {
    const std::string target = retryListName(*abs, now, n);
    auto out = fileio::ReplaceFile(target, content, opts);
    if (out.exists) continue;
    if (out.error) {
      r.error = out.error->message;
      return r;
    }
    r.ok = true;
    r.path = target;
    r.systems = kept;
    return r;
  }
  r.error = "File already exists.";
  return r;
}

}  // namespace orvik::guiapp
