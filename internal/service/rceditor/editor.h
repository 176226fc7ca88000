#pragma once
// The RC editor: an RC file started from the built-in template or opened and
// merged onto it, shown as sections of documented fields, edited in memory,
// validated and printed back with the template's comments and layout.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/infra/base/result.h"
#include "internal/infra/xmlparser/xmlparser.h"

namespace orvik::rceditor {

inline constexpr const char* kDefaultRcPath = "./orviksvcrc.xml";
inline constexpr const char* kRcRootName = "OrvikServiceConfig";

struct FieldPreview {
  std::string Path;  // element names joined with "->", from the root
  std::string Label;
  std::string Value;
  bool Required = false;
  std::string FieldType;
  std::vector<std::string> Options;
  std::string DefaultVal;
  std::string FuncName;
  std::string Hint;
};

struct SectionPreview {
  std::string Name;
  std::vector<FieldPreview> Fields;
};

// What a value is checked against, read from an editing node's attributes.
struct ValidationRule {
  bool required = false;
  std::string func;
  std::string type;
  std::string min;
  std::string max;
  int maxlength = 0;
};

class Editor {
 public:
  std::string Mode;  // "new" or "open"
  std::string Path;
  std::string TreeString;
  xmlparser::Node* Root = nullptr;      // editing tree (full metadata, restructured)
  xmlparser::Node* SaveRoot = nullptr;  // saving tree (template layout)
  xmlparser::NodeMap NodeMap;           // editing node -> saving node
  bool Dirty = false;

  void LoadNew(const std::string& path, std::string_view templateText);
  // Fails only when the file cannot be read; a malformed file contributes the
  // values read before its fault.
  MaybeError LoadOpen(const std::string& path, std::string_view templateText);

  std::vector<SectionPreview> Sections() const;
  xmlparser::Node* FindNode(const std::string& fieldPath) const;
  // Sets a setting's value in both trees. Only settings qualify (elements
  // without children that are not comments); anything else is
  // "field not found: " + path.
  Result<xmlparser::Node*> SetField(const std::string& fieldPath, const std::string& value);
  // The file text to save: the saving tree without metadata attributes.
  std::string FilteredSaveXML();

 private:
  void adopt(xmlparser::LoadedTrees trees);
  std::shared_ptr<xmlparser::NodeArena> arena_;
};

// ---- section and field extraction ----
std::vector<SectionPreview> buildSectionPreview(const Editor& editor);
std::vector<std::string> buildSettingScreen(const std::string& treeListing);
std::vector<FieldPreview> fieldsForUID(xmlparser::Node* root, const std::string& sectionPath);
std::vector<FieldPreview> leafFields(const xmlparser::Node* node, const std::vector<std::string>& pathElems);
std::vector<SectionPreview> sourceOptionSections(xmlparser::Node* root);
// The Source block and the path elements that lead to it, or nullptr.
xmlparser::Node* findSourceNode(xmlparser::Node* root, std::vector<std::string>* sourceNodePath);

// ---- path resolution ----
xmlparser::Node* findRcNode(xmlparser::Node* root, const std::string& fieldPath);
// "Option[ID=1]" -> name "Option", id "1"; false when the segment is malformed.
bool parseRcPathSegment(const std::string& segment, std::string& name, std::string& id);

// ---- validation ----
ValidationRule specForNode(const xmlparser::Node* node);
// "" when the value passes; else the first failing check's message.
std::string validateRcValue(const ValidationRule& rule, const std::string& value);
std::string validateRcNode(const xmlparser::Node* node);
// The named validator: "" when the value passes.
std::string ValidateRcField(const std::string& funcName, const std::string& value);
// Problems by section name -> the report shown instead of saving; "" when none.
std::string validateRcBeforeSave(const Editor* editor);
std::string formatRcSaveProblems(const std::map<std::string, std::vector<std::string>>& problems);

// Go-compatible number reading and printing used by the checks.
bool parseDecimalInt(const std::string& s, long long& out);
bool parseFloat64(const std::string& s, double& out);
std::string formatFloatShortest(double v);

}  // namespace orvik::rceditor
