// System lists: the targets the tool's runs read from them, and the list editor's
// load and save. Input: the list's text; its length picks the editor's columns.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/configfiles/list_files.h"
#include "desktop/guiapp/masked_secret.h"
#include "desktop/guiapp/update/target_outcomes.h"
#include "fuzz/scratch_file.h"
#include "internal/service/core/erase_files.h"

using namespace orvik;

namespace {

const std::vector<std::string> kFieldSets[] = {
    {},
    {"bmcIp", "username", "password"},
    {"osIp", "osUsername", "osPassword"},
    {"bmcIp", "username", "password", "osIp", "osUsername", "osPassword"},
};

void CheckMasked(const std::vector<guiapp::SystemListRow>& rows) {
  for (const auto& r : rows) {
    for (const std::string* p : {&r.password, &r.osPassword}) {
      if (!p->empty() && !guiapp::IsMaskedSecret(*p)) fuzz::Fail("a loaded password reaches the page", "mask", *p);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static guiapp::App app;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteScratch("systems.txt", text);

  const auto targets = core::SystemListTargets(text);
  const auto read = core::ReadSystemListTargets(path);
  if (read.ok() && *read != targets) fuzz::Fail("file and text give other targets", "", "");
  guiapp::targetsFromList(path);

  guiapp::SystemListLoadRequest load{path, kFieldSets[size % 4]};
  const auto loaded = app.LoadSystemList(load);
  CheckMasked(loaded.rows);
  // The editor saves with the columns it loaded with; the defaults differ
  // between reading (six) and writing (three), so only named columns round-trip.
  if (!loaded.ok || load.fields.empty()) return 0;

  // Saving the loaded rows over the file keeps every value: masked passwords are
  // restored from the file being replaced.
  guiapp::SystemListSaveRequest save{path, loaded.rows, true, load.fields};
  const auto saved = app.SaveSystemList(save);
  if (!saved.ok) return 0;
  const auto reloaded = app.LoadSystemList(load);
  if (!reloaded.ok || reloaded.rows != loaded.rows) {
    fuzz::Fail("a saved list reads back otherwise", guiapp::json(loaded).dump(),
               reloaded.ok ? guiapp::json(reloaded).dump() : reloaded.error);
  }
  return 0;
}
