// The tool's per-target update logs: the firmware table with its continuation
// rows, "[ERROR]" lines and the "no update task" summary, and how a log is
// attached to a target card. Input: the log's content.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/guiapp/update/log_details.h"
#include "fuzz/scratch_file.h"

using namespace orvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  static const std::string logDir = [] {
    auto dir = fuzz::ScratchDir() / "log";
    std::filesystem::create_directories(dir);
    return dir.string();
  }();
  const std::string name = "update_10.0.0.5_2026-01-02-03-04-05.log";
  std::filesystem::remove(logDir + "/" + name);
  const guiapp::LogSnapshot before = guiapp::SnapshotLogDir(logDir);
  const std::string path = fuzz::WriteScratch("log/" + name, content);

  const auto details = guiapp::ParseLogFile(path);
  if (details) guiapp::severityFromFirmwareStatus(details->firmwares);

  std::vector<guiapp::TargetOutcome> cards(1);
  cards[0].targetId = "10.0.0.5";
  auto attached = guiapp::AttachLogDetails(cards, logDir, before);
  guiapp::applyLogSeverity(attached, size % 2 == 0, {}, true);
  if (details && (attached.size() != 1 || !attached[0].logDetails)) {
    fuzz::Fail("a parsed log of the card's target is not attached", path, "");
  }

  // The same text as a table body and (its first line) as a file name.
  guiapp::parseTableRows(content);
  const std::string firstLine(content.substr(0, content.find('\n')));
  guiapp::parseLogFileName(firstLine);
  guiapp::normalizeLogHost(firstLine);

  // The page's view of the log; one input in sixteen, since a read costs the
  // viewer's whole 5 MiB buffer.
  if (size % 16 == 0) {
    const auto view = guiapp::readLogFileIn(logDir, path);
    if (!view.ok) fuzz::Fail("a log inside the log folder cannot be read", path, view.error);
  }
  return 0;
}
