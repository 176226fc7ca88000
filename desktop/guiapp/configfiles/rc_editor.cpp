#include "desktop/guiapp/configfiles/rc_editor.h"

#include <re2/re2.h>
#include <sys/stat.h>

#include <filesystem>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/masked_secret.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"
#include "internal/service/rceditor/rc_template.h"

namespace orvik::guiapp {

using jsonutil::GetIfPresent;
using jsonutil::PutIfNotEmpty;

// ---------------------------------------------------------------- records

void from_json(const json& j, RcLoadRequest& v) {
  GetIfPresent(j, "mode", v.mode);
  GetIfPresent(j, "path", v.path);
}
void to_json(json& j, const RcLoadRequest& v) { j = json{{"mode", v.mode}, {"path", v.path}}; }

void to_json(json& j, const RcFieldPreview& v) {
  j = json{{"path", v.path}, {"label", v.label}, {"value", v.value}, {"required", v.required}};
  PutIfNotEmpty(j, "fieldType", v.fieldType);
  PutIfNotEmpty(j, "options", v.options);
  PutIfNotEmpty(j, "defaultVal", v.defaultVal);
  PutIfNotEmpty(j, "funcName", v.funcName);
  PutIfNotEmpty(j, "hint", v.hint);
}

void to_json(json& j, const RcSectionPreview& v) { j = json{{"name", v.name}, {"fields", v.fields}}; }

void to_json(json& j, const RcLoadResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "mode", v.mode);
  PutIfNotEmpty(j, "path", v.path);
  PutIfNotEmpty(j, "sections", v.sections);
  PutIfNotEmpty(j, "error", v.error);
}

void from_json(const json& j, RcSetFieldRequest& v) {
  GetIfPresent(j, "path", v.path);
  GetIfPresent(j, "value", v.value);
}

void to_json(json& j, const RcSetFieldResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "error", v.error);
  PutIfNotEmpty(j, "warning", v.warning);
}

void from_json(const json& j, RcSaveRequest& v) { GetIfPresent(j, "path", v.path); }

void to_json(json& j, const RcSaveResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "path", v.path);
  PutIfNotEmpty(j, "message", v.message);
  PutIfNotEmpty(j, "error", v.error);
}

// ---------------------------------------------------------------- helpers

namespace {

constexpr const char* kLoadFirst = "Please load RC configuration first.";

bool IsSecretLabel(const std::string& label) { return str::Contains(str::ToLower(label), "password"); }

// A proxy setting may carry a password: protocol://user:password@address[:port].
bool IsProxyNode(const xmlparser::Node* n) {
  const std::string* func = n->FindAttr("func");
  return func != nullptr && str::Trim(*func) == "CheckProxy";
}

bool SplitProxyPassword(const std::string& value, std::string& head, std::string& password, std::string& tail) {
  static const RE2 kProxyCredentials(R"(^([A-Za-z][A-Za-z0-9+.\-]*://[^:@/]*:)([^@]*)(@.*)$)");
  return RE2::FullMatch(value, kProxyCredentials, &head, &password, &tail);
}

std::string MaskProxy(const std::string& value) {
  std::string head, password, tail;
  if (!SplitProxyPassword(value, head, password, tail) || password.empty()) return value;
  return head + std::string(kMaskedSecret) + tail;
}

// The typed proxy with the placeholder in the password's place takes the
// password of the stored proxy.
std::string RestoreProxy(const std::string& typed, const std::string& stored) {
  std::string head, password, tail, sHead, sPassword, sTail;
  if (!SplitProxyPassword(typed, head, password, tail) || password != kMaskedSecret) return typed;
  if (!SplitProxyPassword(stored, sHead, sPassword, sTail) || sPassword.empty()) return typed;
  return head + sPassword + tail;
}

// Whether the file to be written holds a password, which keeps it from other users.
bool HoldsCredentials(const xmlparser::Node* n) {
  if (n == nullptr) return false;
  if (!n->IsComment() && IsSecretLabel(n->name.local) && !str::TrimView(n->text).empty()) return true;
  if (!n->IsComment() && n->name.local == "Proxy" && MaskProxy(n->text) != n->text) return true;
  for (const auto* c : n->children) {
    if (HoldsCredentials(c)) return true;
  }
  return false;
}

std::vector<RcSectionPreview> toPreview(const std::vector<rceditor::SectionPreview>& sections) {
  std::vector<RcSectionPreview> out;
  out.reserve(sections.size());
  for (const auto& s : sections) {
    RcSectionPreview p;
    p.name = s.Name;
    for (const auto& f : s.Fields) {
      std::string value = f.Value;
      if (IsSecretLabel(f.Label)) value = MaskSecret(value);
      if (str::Trim(f.FuncName) == "CheckProxy") value = MaskProxy(value);
      p.fields.push_back(RcFieldPreview{f.Path, f.Label, value, f.Required, f.FieldType, f.Options, f.DefaultVal,
                                        f.FuncName, f.Hint});
    }
    out.push_back(std::move(p));
  }
  return out;
}

RcLoadResponse describe(const rceditor::Editor& ed) {
  RcLoadResponse r;
  r.ok = true;
  r.mode = ed.Mode;
  r.path = ed.Path;
  r.sections = toPreview(ed.Sections());
  return r;
}

std::string workingDirectory() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

bool HasXMLSuffix(const std::string& path) {
  std::string lower = str::ToLower(path);
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".xml") == 0;
}

}  // namespace

std::string ensureXMLSuffix(const std::string& path) { return HasXMLSuffix(path) ? path : path + ".xml"; }

std::string defaultFilenameXML(const std::string& name) {
  std::string trimmed = str::Trim(name);
  return trimmed.empty() ? std::string("orviksvcrc.xml") : ensureXMLSuffix(trimmed);
}

// ---------------------------------------------------------------- facade

RcEditorState& App::rcEditor() {
  std::call_once(rcOnce_, [this] { rc_ = std::make_shared<RcEditorState>(); });
  return *rc_;
}

std::string App::ValidateRcFileSelection(const std::string& mode, const std::string& path) {
  std::string m = str::Trim(str::ToLower(mode));
  if (m != "new" && m != "open") return "Please select New or Open.";
  if (m == "open") {
    if (str::TrimView(path).empty()) return "Please provide RC file path.";
    struct stat st {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) {
      return "RC file does not exist: " + path;
    }
  }
  return "";
}

RcLoadResponse App::LoadRc(const RcLoadRequest& req) {
  RcLoadResponse r;
  auto& rc = rcEditor();
  std::lock_guard lock(rc.mu);
  if (std::string msg = ValidateRcFileSelection(req.mode, req.path); !msg.empty()) {
    r.error = msg;
    return r;
  }
  auto ed = std::make_unique<rceditor::Editor>();
  std::string mode = str::ToLower(req.mode);
  if (mode == "new") {
    ed->LoadNew(req.path, rceditor::kRcTemplate);
  } else if (mode == "open") {
    if (auto err = ed->LoadOpen(req.path, rceditor::kRcTemplate)) {
      r.error = err->message;  // the editor loaded before stays
      return r;
    }
  } else {
    r.error = "unsupported mode";
    return r;
  }
  rc.editor = std::move(ed);
  return describe(*rc.editor);
}

RcLoadResponse App::GetRcConfiguration() {
  auto& rc = rcEditor();
  std::lock_guard lock(rc.mu);
  if (!rc.editor || rc.editor->Root == nullptr) {
    RcLoadResponse r;
    r.error = "Please load RC file first.";
    return r;
  }
  return describe(*rc.editor);
}

RcSetFieldResponse App::SetRcField(const RcSetFieldRequest& req) {
  RcSetFieldResponse r;
  auto& rc = rcEditor();
  std::lock_guard lock(rc.mu);
  if (!rc.editor || rc.editor->Root == nullptr) {
    r.error = kLoadFirst;
    return r;
  }
  xmlparser::Node* current = rc.editor->FindNode(req.path);
  // The placeholder of a stored password coming back means "unchanged".
  if (current != nullptr && current->children.empty() && !current->IsComment() &&
      IsSecretLabel(current->name.local) && IsMaskedSecret(req.value) && !current->text.empty()) {
    rc.editor->Dirty = true;  // as for every set whose path resolves
    r.ok = true;
    r.warning = rceditor::validateRcNode(current);
    return r;
  }
  std::string value = req.value;
  if (current != nullptr && IsProxyNode(current)) value = RestoreProxy(value, current->text);
  auto set = rc.editor->SetField(req.path, value);
  if (!set.ok()) {
    r.error = set.error().message;
    return r;
  }
  r.ok = true;
  r.warning = rceditor::validateRcNode(set.value());
  return r;
}

std::string App::ValidateRcField(const std::string& funcName, const std::string& value) {
  return rceditor::ValidateRcField(funcName, value);
}

RcSaveResponse App::SaveRc(const RcSaveRequest& req) {
  RcSaveResponse r;
  auto& rc = rcEditor();
  std::lock_guard lock(rc.mu);
  rceditor::Editor* ed = rc.editor.get();
  if (ed == nullptr || ed->SaveRoot == nullptr) {
    r.error = kLoadFirst;
    return r;
  }
  if (std::string report = rceditor::validateRcBeforeSave(ed); !report.empty()) {
    r.error = report;
    return r;
  }
  std::string target = str::Trim(req.path);
  if (target.empty()) target = ed->Path;
  if (target.empty()) {
    r.error = "Save path is required.";
    return r;
  }
  target = ensureXMLSuffix(target);

  fileio::ReplaceOptions opts;
  opts.tempPrefix = ".orviksvcrc-";
  opts.mode = 0644;
  opts.keepExistingMode = true;
  if (HoldsCredentials(ed->SaveRoot)) opts.clearBits = 0077;
  auto out = fileio::ReplaceFile(target, ed->FilteredSaveXML(), opts);
  if (out.error) {
    r.error = out.error->message;
    return r;
  }
  ed->Path = target;
  if (ed->Mode == "new") ed->Mode = "open";
  ed->Dirty = false;
  r.ok = true;
  r.path = target;
  r.message = "Saved to " + target;
  return r;
}

bool App::IsRcEditorDirty() {
  auto& rc = rcEditor();
  std::lock_guard lock(rc.mu);
  return rc.editor && rc.editor->Dirty;
}

PickFileResponse App::PickRcOpenFile() {
  FileDialogOptions options;
  options.title = "Select file";
  options.defaultDirectory = workingDirectory();
  options.filters = FiltersForKind("xml");
  return RunOpenDialog(*this, options);
}

PickFileResponse App::PickRcSaveFile(const std::string& defaultName) {
  FileDialogOptions options;
  options.title = "Save RC XML file";
  options.defaultDirectory = workingDirectory();
  options.defaultFilename = defaultFilenameXML(defaultName);
  options.filters = {FileFilter{"XML files", {"*.xml"}}};
  PickFileResponse r = RunSaveDialog(*this, options);
  if (r.ok) r.path = ensureXMLSuffix(r.path);
  return r;
}

}  // namespace orvik::guiapp
