#include "internal/service/core/erase_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"
#include "internal/service/core/file_readers.h"

namespace orvik::core {

namespace fs = std::filesystem;

namespace {

Result<model::EraseFileStruct> readEraseFile(const std::string& path) {
  model::EraseFileStruct file;
  auto err = ReadJsonStructFromFile(path, [&](const nlohmann::json& doc) -> std::optional<std::string> {
    auto decoded = model::DecodeEraseFile(doc);
    if (!decoded) return decoded.error().message;
    file = std::move(decoded).value();
    return std::nullopt;
  });
  if (err) return Error{*err};
  return file;
}

void append(model::EraseFileStruct& into, model::EraseFileStruct&& from) {
  for (auto& s : from.Disk.SystemList) into.Disk.SystemList.push_back(std::move(s));
  for (auto& s : from.RAID.SystemList) into.RAID.SystemList.push_back(std::move(s));
}

std::string formatLine(const char* fmt, auto... args) {
  int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, args...);
  return out;
}

}  // namespace

cmdexec::CommandResult ReadFileFailure(const std::string& message, const std::string& tab) {
  cmdexec::CommandResult r;
  r.NameOfTargetTab = tab;
  r.Detail.push_back(cmdexec::ErrorInfo{cmdexec::kGuiMarker, kReadFileFailed, cmdexec::kGuiMarker, message,
                                        "", "error"});
  return r;
}

std::string DiskListFileForTarget(const std::string& diskListPath, const std::string& target,
                                  bool singleTarget) {
  if (singleTarget) return diskListPath;
  static const std::string kJson = ".json";
  std::string base = diskListPath;
  if (base.size() >= kJson.size() && base.compare(base.size() - kJson.size(), kJson.size(), kJson) == 0) {
    base.resize(base.size() - kJson.size());
  }
  return base + ".json." + target;
}

std::vector<std::string> SystemListTargets(const std::string& content) {
  std::vector<std::string> targets;
  for (const auto& line : str::Split(content, "\n")) {
    auto fields = str::Fields(line);
    if (!fields.empty()) targets.push_back(fields.front());
  }
  return targets;
}

Result<std::vector<std::string>> ReadSystemListTargets(const std::string& path) {
  auto content = fileio::ReadRegularFile(path, fileio::kMaxReadBytes, fileio::ErrorText::ReasonOnly);
  if (!content) return Error{path + ": " + content.error().message};
  auto targets = SystemListTargets(*content);
  // A target names its disk-list file: a path separator in it would point the file
  // somewhere else than beside the disk-list path.
  for (const auto& t : targets) {
    if (t.find_first_of("/\\") != std::string::npos) {
      return Error{path + ": the system address \"" + t + "\" contains a path separator."};
    }
  }
  return targets;
}

FileResult<model::EraseFileStruct> LoadEraseFileObj(const std::string& path) {
  FileResult<model::EraseFileStruct> out;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec) {
    out.failure = ReadFileFailure(path + ": " + ec.message(), kTabSystemInformation);
    return out;
  }
  if (!fs::is_directory(st)) {
    auto file = readEraseFile(path);
    if (!file) {
      out.failure = ReadFileFailure(file.error().message, kTabSystemInformation);
      return out;
    }
    out.value = std::move(file).value();
    return out;
  }

  std::vector<std::string> names;
  fs::directory_iterator it(path, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code entryEc;
    if (it->is_directory(entryEc)) continue;
    names.push_back(it->path().filename().string());
  }
  if (ec) {
    out.failure = ReadFileFailure(path + ": " + ec.message(), kTabSystemInformation);
    return out;
  }
  if (names.empty()) {
    out.failure = ReadFileFailure("No JSON files found in folder(" + path + ")", kTabSystemInformation);
    return out;
  }
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    auto file = readEraseFile((fs::path(path) / name).string());
    if (!file) {
      out.failure = ReadFileFailure(file.error().message, kTabSystemInformation);
      out.value = {};
      return out;
    }
    append(out.value, std::move(file).value());
  }
  return out;
}

std::pair<std::vector<model::SystemListStruct>, std::vector<model::RaidSystemListStruct>>
FilterEraseFileByIPs(const std::vector<model::SystemListStruct>& nonRaid,
                     const std::vector<model::RaidSystemListStruct>& raid, const std::string& ipText) {
  std::set<std::string> wanted;
  for (const auto& line : str::Split(ipText, "\n")) {
    std::string ip = str::Trim(line);
    if (!ip.empty()) wanted.insert(ip);
  }
  if (wanted.empty()) return {nonRaid, raid};
  std::pair<std::vector<model::SystemListStruct>, std::vector<model::RaidSystemListStruct>> out;
  for (const auto& s : nonRaid) {
    if (wanted.count(s.BmcIP)) out.first.push_back(s);
  }
  for (const auto& s : raid) {
    if (wanted.count(s.BmcIP)) out.second.push_back(s);
  }
  return out;
}

FileResult<std::string> CollectIPText(const std::string& singleAddress, const std::string& systemListPath,
                                      const std::string& tab) {
  FileResult<std::string> out;
  if (!singleAddress.empty()) out.value = singleAddress + "\n";
  if (!systemListPath.empty()) {
    auto targets = ReadSystemListTargets(systemListPath);
    if (!targets) {
      out.failure = ReadFileFailure(targets.error().message, tab);
      out.value.clear();
      return out;
    }
    for (const auto& t : *targets) out.value += t + "\n";
  }
  return out;
}

FileResult<std::string> FormatDiskListFileText(const std::string& singleAddress,
                                               const std::string& systemListPath,
                                               const std::string& diskListPath, const std::string& tab) {
  FileResult<std::string> out;
  if (!singleAddress.empty()) out.value = DiskListFileForTarget(diskListPath, singleAddress, true) + "\n";
  if (!systemListPath.empty()) {
    auto targets = ReadSystemListTargets(systemListPath);
    if (!targets) {
      out.failure = ReadFileFailure(targets.error().message, tab);
      out.value.clear();
      return out;
    }
    for (const auto& t : *targets) out.value += DiskListFileForTarget(diskListPath, t, false) + "\n";
  }
  return out;
}

std::string FormatEraseListText(const std::vector<model::SystemListStruct>& nonRaid,
                                const std::vector<model::RaidSystemListStruct>& raid) {
  std::string text;

  std::vector<std::string> order;
  std::map<std::string, std::vector<const model::DiskListStruct*>> disks;
  for (const auto& s : nonRaid) {
    if (!disks.count(s.BmcIP)) order.push_back(s.BmcIP);
    auto& group = disks[s.BmcIP];
    for (const auto& d : s.DiskList) group.push_back(&d);
  }
  for (const auto& ip : order) {
    const auto& group = disks[ip];
    if (group.empty()) continue;
    text += formatLine("Non-RAID disk(s) of system(%s):\n", ip.c_str());
    int n = 0;
    for (const auto* d : group) {
      text += formatLine("  (%d)\tDisk name: %s\n", ++n, d->DiskName.c_str());
      text += formatLine("  \t\tSN: %s\n", d->SN.c_str());
    }
    text += "\n";
  }

  struct RaidItem {
    int64_t device, enclosure, disk;
    const std::string* sn;
    const std::string* controller;
    const std::string* vendor;
  };
  std::vector<std::string> raidOrder;
  std::map<std::string, std::vector<RaidItem>> items;
  for (const auto& s : raid) {
    if (!items.count(s.BmcIP)) raidOrder.push_back(s.BmcIP);
    auto& group = items[s.BmcIP];
    for (const auto& c : s.Controller) {
      for (const auto& d : c.DiskList) {
        group.push_back({c.DeviceId, d.EnclosureId, d.DiskId, &d.SN, &c.DeviceName, &c.VendorName});
      }
    }
  }
  for (const auto& ip : raidOrder) {
    const auto& group = items[ip];
    if (group.empty()) continue;
    text += formatLine("RAID disk(s) of system(%s):\n", ip.c_str());
    int n = 0;
    for (const auto& r : group) {
      text += formatLine("  (%d)\tDisk index: Device(%lld)/Enclosure(%lld)/Disk(%lld)\n", ++n,
                         static_cast<long long>(r.device), static_cast<long long>(r.enclosure),
                         static_cast<long long>(r.disk));
      text += formatLine("  \t\tSN: %s\n", r.sn->c_str());
      text += formatLine("  \t\tIn controller: %s(%s)\n", r.controller->c_str(), r.vendor->c_str());
    }
    text += "\n";
  }
  return text;
}

FileResult<std::vector<std::string>> DiskListTargets(const DiskListSource& src, const std::string& listTab) {
  FileResult<std::vector<std::string>> out;
  if (src.isSingle) {
    out.value = {src.bmcIp};
    return out;
  }
  auto targets = ReadSystemListTargets(src.systemList);
  if (!targets) {
    out.failure = ReadFileFailure(targets.error().message, listTab);
    return out;
  }
  out.value = std::move(targets).value();
  return out;
}

FileResult<model::EraseFileStruct> LoadEraseFilesForTargets(const DiskListSource& src,
                                                            const std::string& listTab) {
  FileResult<model::EraseFileStruct> out;
  auto targets = DiskListTargets(src, listTab);
  if (!targets.ok()) {
    out.failure = std::move(targets.failure);
    return out;
  }
  for (const auto& target : targets.value) {
    auto file = LoadEraseFileObj(DiskListFileForTarget(src.diskListFile, target, src.isSingle));
    if (!file.ok()) {
      out.failure = std::move(file.failure);
      out.value = {};
      return out;
    }
    append(out.value, std::move(file.value));
  }
  return out;
}

std::vector<model::DiskListEntry> DiskListRows(const model::EraseFileStruct& file) {
  std::vector<model::DiskListEntry> rows;
  for (const auto& s : file.Disk.SystemList) {
    for (const auto& d : s.DiskList) {
      rows.push_back({s.BmcIP, d.DiskName, d.SN, d.NeedPassword ? "Yes" : "No"});
    }
  }
  for (const auto& s : file.RAID.SystemList) {
    for (const auto& c : s.Controller) {
      for (const auto& d : c.DiskList) {
        rows.push_back({s.BmcIP,
                        "Device(" + std::to_string(c.DeviceId) + ")/Enclosure(" + std::to_string(d.EnclosureId) +
                            ")/Disk(" + std::to_string(d.DiskId) + ")",
                        d.SN, "N/A"});
      }
    }
  }
  return rows;
}

}  // namespace orvik::core
