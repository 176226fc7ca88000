// Firmware and rack config files (JSON, member names in any case): decoding,
// the list editors' load, and writing what was read. Input: the file's content;
// its length picks the kind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/configfiles/list_files.h"
#include "desktop/guiapp/masked_secret.h"
#include "fuzz/scratch_file.h"

using namespace orvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static guiapp::App app;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteScratch("config.json", text);

  if (size % 2 == 0) {
    const auto tasks = guiapp::parseFirmwareConfigData(text);
    const auto loaded = app.LoadFirmwareConfig(path);
    if (loaded.ok != tasks.ok()) fuzz::Fail("load and decode disagree", text, loaded.error);
    if (!tasks.ok()) return 0;
    const std::string encoded = guiapp::EncodeFirmwareConfig(*tasks);
    const auto again = guiapp::parseFirmwareConfigData(encoded);
    if (!again.ok() || *again != *tasks) fuzz::Fail("a written firmware config reads back otherwise", text, encoded);
  } else {
    const auto racks = guiapp::parseRackConfigData(text);
    const auto loaded = app.LoadRackConfig(path);
    if (loaded.ok != racks.ok()) fuzz::Fail("load and decode disagree", text, loaded.error);
    for (const auto& rack : loaded.racks) {
      for (const auto* group : {&rack.computeTray, &rack.chassis}) {
        for (const auto& n : *group) {
          if (!n.password.empty() && !guiapp::IsMaskedSecret(n.password)) {
            fuzz::Fail("a stored password reaches the page", "mask", n.password);
          }
        }
      }
    }
    if (!racks.ok()) return 0;
    const std::string encoded = guiapp::EncodeRackConfig(*racks);
    const auto again = guiapp::parseRackConfigData(encoded);
    if (!again.ok() || *again != *racks) fuzz::Fail("a written rack config reads back otherwise", text, encoded);
  }
  return 0;
}
