#include "internal/service/rceditor/editor.h"

#include <re2/re2.h>

#include <algorithm>
#include <set>

#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"

namespace orvik::rceditor {

using xmlparser::Node;

namespace {

std::string AttrOr(const Node* n, std::string_view name) {
  const std::string* v = n->FindAttr(name);
  return v ? *v : std::string();
}

bool IsRequiredAttr(const Node* n) {
  const std::string* v = n->FindAttr("required");
  return v && (*v == "1" || str::EqualFold(*v, "true"));
}

void AppendWithBlank(std::string& to, std::string_view text) {
  if (!to.empty()) to += ' ';
  to += text;
}

}  // namespace

// ---------------------------------------------------------------- loading

void Editor::adopt(xmlparser::LoadedTrees trees) {
  arena_ = std::move(trees.arena);
  TreeString = std::move(trees.listing);
  Root = trees.editRoot;
  SaveRoot = trees.saveRoot;
  NodeMap = std::move(trees.nodeMap);
  Dirty = false;
}

void Editor::LoadNew(const std::string& path, std::string_view templateText) {
  Mode = "new";
  Path = str::Trim(path);
  if (Path.empty()) Path = kDefaultRcPath;
  adopt(xmlparser::NewFileXmlPar(templateText));
}

MaybeError Editor::LoadOpen(const std::string& path, std::string_view templateText) {
  std::string trimmed = str::Trim(path);
  auto data = fileio::ReadRegularFile(trimmed);
  if (!data) return data.error();
  Mode = "open";
  Path = trimmed;
  adopt(xmlparser::XmlPar(*data, templateText));
  return std::nullopt;
}

std::vector<SectionPreview> Editor::Sections() const { return buildSectionPreview(*this); }

Node* Editor::FindNode(const std::string& fieldPath) const { return findRcNode(Root, fieldPath); }

Result<Node*> Editor::SetField(const std::string& fieldPath, const std::string& value) {
  Node* n = FindNode(fieldPath);
  // Only settings take values: writing into a comment or a block would let a
  // value change the structure of the saved file.
  if (n == nullptr || n->IsComment() || !n->children.empty()) return Error{"field not found: " + fieldPath};
  n->text = value;
  auto twin = NodeMap.find(n);
  if (twin != NodeMap.end()) twin->second->text = value;
  Dirty = true;
  return n;
}

std::string Editor::FilteredSaveXML() {
  if (SaveRoot == nullptr) return "";
  return xmlparser::PrintNodeToString(xmlparser::FilterAttrs(SaveRoot), 0);
}

// ---------------------------------------------------------------- sections

std::vector<std::string> buildSettingScreen(const std::string& treeListing) {
  std::set<std::string> candidates;  // distinct, in byte order
  for (const auto& line : str::Split(treeListing, "\n")) {
    if (!str::Contains(line, ":") || str::Contains(line, "Description") || str::Contains(line, "Option")) continue;
    auto names = str::Split(line.substr(0, line.find(':')), "->");
    std::string path = "->" + names[0];
    for (size_t i = 1; i < names.size(); ++i) {
      path += "->" + names[i];
      candidates.insert(path);
    }
  }
  return {candidates.begin(), candidates.end()};
}

std::vector<FieldPreview> leafFields(const Node* node, const std::vector<std::string>& pathElems) {
  std::vector<FieldPreview> fields;
  if (node == nullptr) return fields;
  std::string pending;
  for (const Node* c : node->children) {
    if (c->IsComment()) {
      std::string_view t = str::TrimView(c->text);
      if (t.empty()) continue;
      AppendWithBlank(fields.empty() ? pending : fields.back().Hint, t);
      continue;
    }
    if (!c->children.empty() || c->name.local.empty() || c->name.local == "Option") continue;
    FieldPreview f;
    std::vector<std::string> elems = pathElems;
    elems.push_back(c->name.local);
    f.Path = str::Join(elems, "->");
    f.Label = c->name.local;
    f.Value = c->text;
    f.Required = IsRequiredAttr(c);
    f.FieldType = AttrOr(c, "type");
    for (const auto& piece : str::Split(AttrOr(c, "options"), ",")) {
      std::string o = str::Trim(piece);
      if (!o.empty()) f.Options.push_back(std::move(o));
    }
    f.DefaultVal = AttrOr(c, "default");
    f.FuncName = AttrOr(c, "func");
    f.Hint = std::move(pending);
    pending.clear();
    fields.push_back(std::move(f));
  }
  return fields;
}

std::vector<FieldPreview> fieldsForUID(Node* root, const std::string& sectionPath) {
  auto names = str::Split(sectionPath, "->");
  if (!names.empty() && names[0].empty()) names.erase(names.begin());
  Node* n = xmlparser::FindNode(root, names);
  if (n == nullptr) return {};
  return leafFields(n, names);
}

Node* findSourceNode(Node* root, std::vector<std::string>* sourceNodePath) {
  const std::vector<std::vector<std::string>> places = {
      {kRcRootName, "CommandCfg", "UpdateCommon", "Source"},
      {kRcRootName, "RepositoryCfg", "Source"},
  };
  for (const auto& p : places) {
    if (Node* n = xmlparser::FindNode(root, p)) {
      if (sourceNodePath) *sourceNodePath = p;
      return n;
    }
  }
  return nullptr;
}

std::vector<SectionPreview> sourceOptionSections(Node* root) {
  std::vector<SectionPreview> sections;
  std::vector<std::string> prefix;
  Node* source = findSourceNode(root, &prefix);
  if (source == nullptr) return sections;
  for (const Node* opt : source->children) {
    if (opt->name.local != "Option") continue;
    std::string name = AttrOr(opt, "name");
    std::string id = AttrOr(opt, "ID");
    SectionPreview s;
    s.Name = name.empty() ? "Source option" : "Source - " + name;
    std::vector<std::string> elems = prefix;
    elems.push_back(id.empty() ? "Option" : "Option[ID=" + id + "]");
    s.Fields = leafFields(opt, elems);
    if (!s.Fields.empty()) sections.push_back(std::move(s));
  }
  return sections;
}

std::vector<SectionPreview> buildSectionPreview(const Editor& editor) {
  std::vector<SectionPreview> sections;
  if (editor.Root == nullptr) return sections;
  for (const auto& candidate : buildSettingScreen(editor.TreeString)) {
    auto fields = fieldsForUID(editor.Root, candidate);
    if (fields.empty()) continue;
    SectionPreview s;
    s.Name = candidate.substr(candidate.rfind("->") + 2);
    s.Fields = std::move(fields);
    sections.push_back(std::move(s));
  }
  for (auto& s : sourceOptionSections(editor.Root)) sections.push_back(std::move(s));
  return sections;
}

// ---------------------------------------------------------------- paths

bool parseRcPathSegment(const std::string& segment, std::string& name, std::string& id) {
  static const RE2 kSegment(R"(^([^\[\]]+)(?:\[ID=([^\]]+)\])?$)");
  name.clear();
  id.clear();
  return RE2::FullMatch(segment, kSegment, &name, &id);
}

Node* findRcNode(Node* root, const std::string& fieldPath) {
  if (root == nullptr || str::TrimView(fieldPath).empty()) return nullptr;
  auto parts = str::Split(fieldPath, "->");
  if (!parts.empty() && parts[0].empty()) parts.erase(parts.begin());
  if (!parts.empty() && parts[0] == root->name.local) parts.erase(parts.begin());
  Node* cur = root;
  for (const auto& raw : parts) {
    std::string name, id;
    if (!parseRcPathSegment(str::Trim(raw), name, id)) return nullptr;
    Node* next = nullptr;
    for (Node* c : cur->children) {
      if (c->name.local != name) continue;
      if (!id.empty()) {
        const std::string* cid = c->FindAttr("ID");
        if (cid == nullptr || *cid != id) continue;
      }
      next = c;
      break;
    }
    if (next == nullptr) return nullptr;
    cur = next;
  }
  return cur;
}

}  // namespace orvik::rceditor
