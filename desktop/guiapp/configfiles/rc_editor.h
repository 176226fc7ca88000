#pragma once
// The RC editor behind the facade: records of the RC operations and the one
// editor that they share under one lock.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/guiapp/configfiles/file_browsing.h"
#include "desktop/guiapp/records.h"
#include "internal/service/rceditor/editor.h"

namespace orvik::guiapp {

struct RcEditorState {
  std::mutex mu;                               // held for the whole of every RC operation
  std::unique_ptr<rceditor::Editor> editor;    // none until a load succeeds
};

struct RcLoadRequest {
  std::string mode;
  std::string path;
};
void from_json(const json& j, RcLoadRequest& v);
void to_json(json& j, const RcLoadRequest& v);

struct RcFieldPreview {
  std::string path;
  std::string label;
  std::string value;  // a stored password is sent as the masked placeholder
  bool required = false;
  std::string fieldType;
  std::vector<std::string> options;
  std::string defaultVal;
  std::string funcName;
  std::string hint;
};
void to_json(json& j, const RcFieldPreview& v);

struct RcSectionPreview {
  std::string name;
  std::vector<RcFieldPreview> fields;
};
void to_json(json& j, const RcSectionPreview& v);

struct RcLoadResponse {
  bool ok = false;
  std::string mode;
  std::string path;
  std::vector<RcSectionPreview> sections;
  std::string error;
};
void to_json(json& j, const RcLoadResponse& v);

struct RcSetFieldRequest {
  std::string path;
  std::string value;
};
void from_json(const json& j, RcSetFieldRequest& v);

struct RcSetFieldResponse {
  bool ok = false;
  std::string error;
  std::string warning;
};
void to_json(json& j, const RcSetFieldResponse& v);

struct RcSaveRequest {
  std::string path;
};
void from_json(const json& j, RcSaveRequest& v);

struct RcSaveResponse {
  bool ok = false;
  std::string path;
  std::string message;
  std::string error;
};
void to_json(json& j, const RcSaveResponse& v);

// The suggested name of the save dialog: "orviksvcrc.xml" when blank, else the
// trimmed name with ".xml" appended unless present in any case.
std::string defaultFilenameXML(const std::string& name);
std::string ensureXMLSuffix(const std::string& path);

}  // namespace orvik::guiapp
