// The comment-preserving XML node tree and the RC file readers: a user's RC file
// merged onto the built-in template, shown as sections and saved again; the same
// bytes through the plain reader and the settings that several features read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_file.h"
#include "internal/infra/xmlparser/xmlparser.h"
#include "internal/service/core/rc_read.h"
#include "internal/service/rceditor/editor.h"
#include "internal/service/rceditor/rc_template.h"

using namespace orvik;

namespace {

// Every setting of a document (an element without children) with its path and
// value: what a save must keep.
void Settings(const xmlparser::Node* n, const std::string& path, std::string& out) {
  if (n->IsComment()) return;
  const std::string here = path + "/" + n->name.local;
  if (n->children.empty()) {
    out += here + "=" + n->text + "\n";
    return;
  }
  for (const auto* c : n->children) Settings(c, here, out);
}

std::string SettingsOf(std::string_view doc) {
  std::string out;
  auto tree = xmlparser::ParseXML(doc);
  Settings(tree.root, "", out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view doc(reinterpret_cast<const char*>(data), size);

  auto tree = xmlparser::ParseXML(doc);
  xmlparser::PrintNodeToString(tree.root, 0);
  xmlparser::TruncateNodeTextAccordingToMaxLength(tree.root);

  const std::string path = fuzz::WriteScratch("user.rc.xml", doc);
  rceditor::Editor editor;
  if (auto err = editor.LoadOpen(path, rceditor::kRcTemplate)) fuzz::Fail("a regular file cannot be opened", path, err->message);
  editor.Sections();
  const std::string saved = editor.FilteredSaveXML();

  // What was saved reads back with every setting: a second save keeps them all.
  // (Stray text inside a block element is not a setting and is not kept.)
  rceditor::Editor again;
  const std::string savedPath = fuzz::WriteScratch("saved.rc.xml", saved);
  if (auto err = again.LoadOpen(savedPath, rceditor::kRcTemplate)) fuzz::Fail("saved file cannot be opened", savedPath, err->message);
  const std::string resaved = again.FilteredSaveXML();
  const std::string before = SettingsOf(saved);
  const std::string after = SettingsOf(resaved);
  if (after != before) fuzz::Fail("settings of a saved RC file change when loaded and saved again", before, after);

  core::GetRepoMode(path);
  core::GetGatewayURL(path);
  return 0;
}
