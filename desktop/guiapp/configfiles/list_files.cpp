#include "desktop/guiapp/configfiles/list_files.h"

#include <arpa/inet.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/masked_secret.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"

namespace orvik::guiapp {

using jsonutil::GetIfPresent;
using jsonutil::PutIfNotEmpty;
using ojson = nlohmann::ordered_json;

// ---------------------------------------------------------------- records

namespace {

// The three kinds of file answer a save alike.
template <class Response>
json SaveResponseJson(const Response& v) {
  json j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "path", v.path);
  PutIfNotEmpty(j, "exists", v.exists);
  PutIfNotEmpty(j, "error", v.error);
  return j;
}

}  // namespace

void to_json(json& j, const SystemListRow& v) {
  j = json{{"bmcIp", v.bmcIp},   {"username", v.username},     {"password", v.password},
           {"osIp", v.osIp},     {"osUsername", v.osUsername}, {"osPassword", v.osPassword}};
}
void from_json(const json& j, SystemListRow& v) {
  GetIfPresent(j, "bmcIp", v.bmcIp);
  GetIfPresent(j, "username", v.username);
  GetIfPresent(j, "password", v.password);
  GetIfPresent(j, "osIp", v.osIp);
  GetIfPresent(j, "osUsername", v.osUsername);
  GetIfPresent(j, "osPassword", v.osPassword);
}

void from_json(const json& j, SystemListLoadRequest& v) {
  GetIfPresent(j, "path", v.path);
  GetIfPresent(j, "fields", v.fields);
}
void to_json(json& j, const SystemListLoadResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "path", v.path);
  PutIfNotEmpty(j, "rows", v.rows);
  PutIfNotEmpty(j, "error", v.error);
}
void from_json(const json& j, SystemListSaveRequest& v) {
  GetIfPresent(j, "path", v.path);
  GetIfPresent(j, "rows", v.rows);
  GetIfPresent(j, "overwrite", v.overwrite);
  GetIfPresent(j, "fields", v.fields);
}
void to_json(json& j, const SystemListSaveResponse& v) { j = SaveResponseJson(v); }

void to_json(json& j, const FirmwareConfigTask& v) {
  j = json{{"firmwareType", v.firmwareType},
           {"firmwareIndex", v.firmwareIndex},
           {"productPartNumber", v.productPartNumber},
           {"pcbRevision", v.pcbRevision}};
}
void from_json(const json& j, FirmwareConfigTask& v) {
  GetIfPresent(j, "firmwareType", v.firmwareType);
  GetIfPresent(j, "firmwareIndex", v.firmwareIndex);
  GetIfPresent(j, "productPartNumber", v.productPartNumber);
  GetIfPresent(j, "pcbRevision", v.pcbRevision);
}
void to_json(json& j, const FirmwareConfigLoadResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "path", v.path);
  PutIfNotEmpty(j, "rows", v.rows);
  PutIfNotEmpty(j, "error", v.error);
}
void from_json(const json& j, FirmwareConfigSaveRequest& v) {
  GetIfPresent(j, "path", v.path);
  GetIfPresent(j, "rows", v.rows);
  GetIfPresent(j, "overwrite", v.overwrite);
}
void to_json(json& j, const FirmwareConfigSaveResponse& v) { j = SaveResponseJson(v); }

void to_json(json& j, const RackConfigNode& v) {
  j = json{{"ip", v.ip}, {"username", v.username}, {"password", v.password}};
}
void from_json(const json& j, RackConfigNode& v) {
  GetIfPresent(j, "ip", v.ip);
  GetIfPresent(j, "username", v.username);
  GetIfPresent(j, "password", v.password);
}
void to_json(json& j, const RackConfigRack& v) {
  j = json{{"rackName", v.rackName}, {"computeTray", v.computeTray}, {"chassis", v.chassis}};
}
void from_json(const json& j, RackConfigRack& v) {
  GetIfPresent(j, "rackName", v.rackName);
  GetIfPresent(j, "computeTray", v.computeTray);
  GetIfPresent(j, "chassis", v.chassis);
}
void to_json(json& j, const RackConfigLoadResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "path", v.path);
  PutIfNotEmpty(j, "racks", v.racks);
  PutIfNotEmpty(j, "error", v.error);
}
void from_json(const json& j, RackConfigSaveRequest& v) {
  GetIfPresent(j, "path", v.path);
  GetIfPresent(j, "racks", v.racks);
  GetIfPresent(j, "overwrite", v.overwrite);
}
void to_json(json& j, const RackConfigSaveResponse& v) { j = SaveResponseJson(v); }

// ---------------------------------------------------------------- shared

Result<std::string> AbsoluteListPath(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  if (ec) return Error{ec.message()};
  std::string s = abs.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

namespace {

constexpr const char* kFileExists = "File already exists.";

std::string Format(std::string pattern, std::initializer_list<std::string> args) {
  size_t from = 0;
  for (const auto& a : args) {
    size_t pos = pattern.find('%', from);
    if (pos == std::string::npos || pos + 1 >= pattern.size()) break;
    pattern.replace(pos, 2, a);
    from = pos + a.size();
  }
  return pattern;
}

std::string N(size_t n) { return std::to_string(n); }

// How a save ends before writing: the existing-file answer or an error text.
struct SaveCheck {
  bool exists = false;
  std::string error;
};

SaveCheck CheckTarget(const std::string& abs, bool overwrite) {
  auto present = fileio::PathExists(abs);
  if (!present.ok()) return {false, present.error().message};
  if (*present && !overwrite) return {true, kFileExists};
  return {};
}

// Puts a failed step's message in the response; true when the step failed.
template <class Response, class T>
bool Failed(const Result<T>& step, Response& r) {
  if (step.ok()) return false;
  r.error = step.error().message;
  return true;
}

struct LoadedFile {
  std::string path;  // absolute, as the page shows it back
  std::string data;
};

Result<LoadedFile> ReadListFile(const std::string& path) {
  auto abs = AbsoluteListPath(str::Trim(path));
  if (!abs.ok()) return abs.error();
  auto data = fileio::ReadRegularFile(*abs);
  if (!data.ok()) return data.error();
  return LoadedFile{std::move(*abs), std::move(*data)};
}

// The absolute path a save goes to, or nothing when the save ends before
// writing (the existing-file answer or an error, already in the response).
template <class Response>
std::optional<std::string> SaveTarget(const std::string& path, bool overwrite, Response& r) {
  auto abs = AbsoluteListPath(path);
  if (Failed(abs, r)) return std::nullopt;
  auto check = CheckTarget(*abs, overwrite);
  if (check.exists) {
    r.exists = true;
    r.path = *abs;
  }
  if (!check.error.empty()) {
    r.error = check.error;
    return std::nullopt;
  }
  return *abs;
}

// Replaces the file whole; one that appeared since the check still gets the
// existing-file answer instead of being overwritten. A file replaced keeps its
// mode, one holding passwords never stays readable by others; a new file gets
// the umask, and a new file with passwords is the owner's alone.
template <class Response>
void WriteSaved(const std::string& abs, const std::string& content, const char* tempPrefix, bool holdsPasswords,
                bool overwrite, Response& r) {
  fileio::ReplaceOptions opts;
  opts.tempPrefix = tempPrefix;
  opts.mode = holdsPasswords ? 0600 : 0644;
  opts.keepExistingMode = true;
  opts.clearBits = holdsPasswords ? 0077 : 0;
  opts.overwrite = overwrite;
  auto out = fileio::ReplaceFile(abs, content, opts);
  if (out.exists) {
    r.exists = true;
    r.path = abs;
    r.error = kFileExists;
    return;
  }
  if (out.error) {
    r.error = out.error->message;
    return;
  }
  r.ok = true;
  r.path = abs;
}

bool HasBlankTabOrLineEnd(const std::string& s) { return s.find_first_of(" \t\r\n") != std::string::npos; }

bool HasListSeparator(const std::string& s) {
  for (char c : s) {
    if (str::IsSpace(c)) return true;
  }
  return false;
}

// Keys of stored passwords: the same identity must come back with the
// placeholder, and an identity stored with two passwords restores neither.
class SecretBook {
 public:
  void Add(const std::string& key, const std::string& secret) {
    if (secret.empty()) return;
    auto [it, inserted] = secrets_.emplace(key, secret);
    if (!inserted && it->second != secret) ambiguous_.insert(key);
  }
  const std::string* Find(const std::string& key) const {
    if (ambiguous_.count(key)) return nullptr;
    auto it = secrets_.find(key);
    return it == secrets_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, std::string> secrets_;
  std::set<std::string> ambiguous_;
};

std::string Key(const std::string& kind, const std::string& address, const std::string& user) {
  return kind + '\n' + str::Trim(address) + '\n' + str::Trim(user);
}

// ---- system list columns

struct Column {
  const char* name;
  const char* label;
  std::string SystemListRow::*field;
  bool address;
};

const Column kColumns[] = {
    {"bmcIp", "BMC IP", &SystemListRow::bmcIp, true},
    {"username", "BMC username", &SystemListRow::username, false},
    {"password", "BMC password", &SystemListRow::password, false},
    {"osIp", "OS IP", &SystemListRow::osIp, true},
    {"osUsername", "OS username", &SystemListRow::osUsername, false},
    {"osPassword", "OS password", &SystemListRow::osPassword, false},
};

std::vector<const Column*> ResolveColumns(const std::vector<std::string>& fields, bool forWriting) {
  std::vector<const Column*> cols;
  for (const auto& f : fields) {
    for (const auto& c : kColumns) {
      if (f == c.name) cols.push_back(&c);
    }
  }
  if (!cols.empty()) return cols;
  size_t n = forWriting ? 3 : 6;
  for (size_t i = 0; i < n; ++i) cols.push_back(&kColumns[i]);
  return cols;
}

bool ShortFormAllowed(const std::vector<const Column*>& cols) {
  return cols.size() == 6 && std::string(cols[0]->name) == "bmcIp" && std::string(cols[3]->name) == "osIp";
}

std::string FormatHint(const std::vector<const Column*>& cols) {
  std::vector<std::string> labels;
  for (const auto* c : cols) labels.push_back(c->label);
  return str::Join(labels, ", ");
}

Result<std::vector<SystemListRow>> ParseSystemList(const std::string& text, const std::vector<const Column*>& cols) {
  const bool shortForm = ShortFormAllowed(cols);
  std::vector<SystemListRow> rows;
  auto lines = str::Split(text, "\n");
  for (size_t i = 0; i < lines.size(); ++i) {
    auto values = str::Fields(lines[i]);
    if (values.empty()) continue;
    if (values.size() != cols.size() && !(shortForm && values.size() == 3)) {
      return Error{Format("Line %d must contain %s.", {N(i + 1), FormatHint(cols)})};
    }
    SystemListRow row;
    for (size_t k = 0; k < values.size(); ++k) row.*(cols[k]->field) = values[k];
    rows.push_back(std::move(row));
  }
  return rows;
}

void AddSystemSecrets(SecretBook& book, const std::vector<SystemListRow>& rows) {
  for (const auto& r : rows) {
    book.Add(Key("bmc", r.bmcIp, r.username), r.password);
    book.Add(Key("os", r.osIp, r.osUsername), r.osPassword);
  }
}

// ---- JSON files

std::string JsonTypeName(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "bool";
    case json::value_t::string: return "string";
    case json::value_t::array: return "array";
    case json::value_t::object: return "object";
    default: return "number";
  }
}

Error Mismatch(const json& v, const std::string& where, const std::string& want) {
  return Error{"invalid JSON: json: cannot unmarshal " + JsonTypeName(v) + " into " + where + " of type " + want};
}

// A string member, trimmed; missing or null reads as empty.
MaybeError ReadString(const json& obj, const char* key, const std::string& where, std::string& out) {
  const json* m = jsonutil::FindMemberFold(obj, key);
  if (m == nullptr || m->is_null()) return std::nullopt;
  if (!m->is_string()) return Mismatch(*m, where + "." + key, "string");
  out = str::Trim(m->get<std::string>());
  return std::nullopt;
}

// An array member: nullptr when missing or null.
Result<const json*> ReadArray(const json& obj, const char* key, const std::string& where) {
  const json* m = jsonutil::FindMemberFold(obj, key);
  if (m == nullptr || m->is_null()) return static_cast<const json*>(nullptr);
  if (!m->is_array()) return Mismatch(*m, where.empty() ? key : where + "." + key, "array");
  return m;
}

Result<json> ParseDocument(const std::string& data) {
  json doc;
  try {
    doc = json::parse(data);
  } catch (const json::exception& e) {
    // Not only syntax errors: a number beyond the range of a double is refused
    // with an out-of-range error, and it is as malformed for this file.
    std::string msg = e.what();
    if (auto pos = msg.find("] "); msg.rfind("[json.exception", 0) == 0 && pos != std::string::npos) {
      msg = msg.substr(pos + 2);
    }
    // The decoder quotes the text it read last, which may be part of a password.
    if (auto pos = msg.find("; last read:"); pos != std::string::npos) msg.erase(pos);
    return Error{"invalid JSON: " + msg};
  }
  if (!doc.is_object() && !doc.is_null()) return Mismatch(doc, "document", "object");
  return doc;
}

std::string EncodeJson(const ojson& doc) {
  std::string raw = doc.dump(2, ' ', false, ojson::error_handler_t::replace);
  std::string out;
  out.reserve(raw.size() + 16);
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // Only strings can hold these: the structure is plain ASCII punctuation.
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < raw.size() && raw[i + 1] == '\x80' && (raw[i + 2] == '\xA8' || raw[i + 2] == '\xA9')) {
      out += raw[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  out += '\n';
  return out;
}

Result<std::vector<RackConfigNode>> ReadNodes(const json& rack, const char* group, const std::string& where) {
  std::vector<RackConfigNode> nodes;
  const json* g = jsonutil::FindMemberFold(rack, group);
  if (g == nullptr || g->is_null()) return nodes;
  if (!g->is_object()) return Mismatch(*g, where + "." + group, "object");
  auto arr = ReadArray(*g, "Node", where + "." + group);
  if (!arr.ok()) return arr.error();
  if (*arr == nullptr) return nodes;
  for (const auto& n : **arr) {
    RackConfigNode node;
    if (!n.is_null()) {
      const std::string at = where + "." + group + ".Node";
      if (!n.is_object()) return Mismatch(n, at, "object");
      if (auto e = ReadString(n, "IP", at, node.ip)) return *e;
      if (auto e = ReadString(n, "Username", at, node.username)) return *e;
      if (auto e = ReadString(n, "Password", at, node.password)) return *e;
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

std::vector<RackConfigNode> TrimNodes(const std::vector<RackConfigNode>& nodes) {
  std::vector<RackConfigNode> out;
  for (const auto& n : nodes) out.push_back({str::Trim(n.ip), str::Trim(n.username), str::Trim(n.password)});
  return out;
}

std::string validateRackNodes(size_t rack, const std::string& group, const std::vector<RackConfigNode>& nodes) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::string label = Format("Rack %d %s node %d", {N(rack), group, N(i + 1)});
    const RackConfigNode& n = nodes[i];  // already trimmed
    if (!IsLiteralIP(n.ip)) return label + " has an invalid IP.";
    if (n.username.empty()) return label + " requires Username.";
    if (HasBlankTabOrLineEnd(n.username)) return label + " Username must not contain whitespace.";
    if (n.password.empty()) return label + " requires Password.";
    if (HasBlankTabOrLineEnd(n.password)) return label + " Password must not contain whitespace.";
  }
  return "";
}

std::string validateRackConfig(const std::vector<RackConfigRack>& racks) {
  if (racks.empty()) return "Add at least one rack.";
  std::set<std::string> seen;
  for (size_t i = 0; i < racks.size(); ++i) {
    const auto& r = racks[i];
    if (r.rackName.empty()) return Format("Rack %d requires RackName.", {N(i + 1)});
    if (!seen.insert(r.rackName).second) return Format("Rack name %s is duplicated.", {r.rackName});
    if (r.computeTray.empty() && r.chassis.empty()) {
      return Format("Rack %d needs a compute tray or chassis node.", {N(i + 1)});
    }
    if (auto m = validateRackNodes(i + 1, "compute tray", r.computeTray); !m.empty()) return m;
    if (auto m = validateRackNodes(i + 1, "chassis", r.chassis); !m.empty()) return m;
  }
  return "";
}

}  // namespace

// ---------------------------------------------------------------- public helpers

bool IsLiteralIP(const std::string& s) {
  if (s.find(':') != std::string::npos) {
    in6_addr a6{};
    return ::inet_pton(AF_INET6, s.c_str(), &a6) == 1;
  }
  for (const auto& part : str::Split(s, ".")) {
    if (part.size() > 1 && part[0] == '0') return false;
  }
  in_addr a4{};
  return ::inet_pton(AF_INET, s.c_str(), &a4) == 1;
}

std::string systemListFormatHint(const std::vector<std::string>& columns) {
  return FormatHint(ResolveColumns(columns, false));
}

std::string systemListProblem(const std::string& text, const std::vector<std::string>& fields) {
  const auto cols = ResolveColumns(fields, false);
  const bool shortForm = ShortFormAllowed(cols);
  auto lines = str::Split(text, "\n");
  size_t systems = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto values = str::Fields(lines[i]);
    if (values.empty()) continue;
    ++systems;
    if (values.size() != cols.size() && !(shortForm && values.size() == 3)) {
      return Format("Line %d must contain %s.", {N(i + 1), FormatHint(cols)});
    }
    for (size_t k = 0; k < values.size(); ++k) {
      if (cols[k]->address && !IsLiteralIP(values[k])) {
        return Format("Line %d has an invalid %s.", {N(i + 1), cols[k]->label});
      }
    }
  }
  return systems == 0 ? "Add at least one system." : "";
}

std::vector<size_t> systemListAddressPositions(const std::vector<std::string>& fields) {
  const auto cols = ResolveColumns(fields, false);
  std::vector<size_t> out;
  for (size_t k = 0; k < cols.size(); ++k) {
    if (cols[k]->address) out.push_back(k);
  }
  return out;
}

std::string EncodeFirmwareConfig(const std::vector<FirmwareConfigTask>& tasks) {
  ojson list = ojson::array();
  for (const auto& t : tasks) {
    ojson o;
    o["FirmwareType"] = t.firmwareType;
    o["FirmwareIndex"] = t.firmwareIndex;
    o["ProductPartNumber"] = t.productPartNumber;
    o["PcbRevision"] = t.pcbRevision;
    list.push_back(std::move(o));
  }
  ojson doc;
  doc["TASK"] = std::move(list);
  return EncodeJson(doc);
}

std::string EncodeRackConfig(const std::vector<RackConfigRack>& racks) {
  auto group = [](const std::vector<RackConfigNode>& nodes) {
    ojson arr = ojson::array();
    for (const auto& n : nodes) {
      ojson o;
      o["IP"] = n.ip;
      o["Username"] = n.username;
      o["Password"] = n.password;
      arr.push_back(std::move(o));
    }
    ojson g;
    g["Node"] = std::move(arr);
    return g;
  };
  ojson list = ojson::array();
  for (const auto& r : racks) {
    ojson o;
    o["RackName"] = r.rackName;
    o["ComputeTray"] = group(r.computeTray);
    o["Chassis"] = group(r.chassis);
    list.push_back(std::move(o));
  }
  ojson doc;
  doc["RACK"] = std::move(list);
  return EncodeJson(doc);
}

Result<std::vector<FirmwareConfigTask>> parseFirmwareConfigData(const std::string& data) {
  auto doc = ParseDocument(data);
  if (!doc.ok()) return doc.error();
  const json empty = json::object();
  const json& root = doc->is_null() ? empty : *doc;
  auto arr = ReadArray(root, "TASK", "");
  if (!arr.ok()) return arr.error();
  if (*arr == nullptr || (*arr)->empty()) return Error{"TASK must be a non-empty array"};
  std::vector<FirmwareConfigTask> tasks;
  for (const auto& t : **arr) {
    FirmwareConfigTask task;
    if (!t.is_null()) {
      if (!t.is_object()) return Mismatch(t, "TASK", "object");
      if (auto e = ReadString(t, "FirmwareType", "TASK", task.firmwareType)) return *e;
      if (auto e = ReadString(t, "FirmwareIndex", "TASK", task.firmwareIndex)) return *e;
      if (auto e = ReadString(t, "ProductPartNumber", "TASK", task.productPartNumber)) return *e;
      if (auto e = ReadString(t, "PcbRevision", "TASK", task.pcbRevision)) return *e;
    }
    tasks.push_back(std::move(task));
  }
  for (size_t i = 0; i < tasks.size(); ++i) {
    if (tasks[i].firmwareType.empty()) return Error{Format("Row %d requires FirmwareType.", {N(i + 1)})};
  }
  return tasks;
}

Result<std::vector<RackConfigRack>> parseRackConfigData(const std::string& data) {
  auto doc = ParseDocument(data);
  if (!doc.ok()) return doc.error();
  const json empty = json::object();
  const json& root = doc->is_null() ? empty : *doc;
  auto arr = ReadArray(root, "RACK", "");
  if (!arr.ok()) return arr.error();
  if (*arr == nullptr) return Error{"RACK must be an array"};
  std::vector<RackConfigRack> racks;
  for (const auto& r : **arr) {
    RackConfigRack rack;
    if (!r.is_null()) {
      if (!r.is_object()) return Mismatch(r, "RACK", "object");
      if (auto e = ReadString(r, "RackName", "RACK", rack.rackName)) return *e;
      auto tray = ReadNodes(r, "ComputeTray", "RACK");
      if (!tray.ok()) return tray.error();
      auto chassis = ReadNodes(r, "Chassis", "RACK");
      if (!chassis.ok()) return chassis.error();
      rack.computeTray = std::move(*tray);
      rack.chassis = std::move(*chassis);
    }
    racks.push_back(std::move(rack));
  }
  return racks;
}

// ---------------------------------------------------------------- system lists

SystemListLoadResponse App::LoadSystemList(const SystemListLoadRequest& req) {
  SystemListLoadResponse r;
  auto file = ReadListFile(req.path);
  if (Failed(file, r)) return r;
  auto rows = ParseSystemList(file->data, ResolveColumns(req.fields, false));
  if (Failed(rows, r)) return r;
  r.rows = std::move(*rows);
  if (r.rows.empty()) r.rows.emplace_back();
  for (auto& row : r.rows) {
    row.password = MaskSecret(row.password);
    row.osPassword = MaskSecret(row.osPassword);
  }
  r.ok = true;
  r.path = file->path;
  return r;
}

SystemListSaveResponse App::SaveSystemList(const SystemListSaveRequest& req) {
  SystemListSaveResponse r;
  const std::string path = str::Trim(req.path);
  if (path.empty()) {
    r.error = "System list path is required.";
    return r;
  }
  if (req.rows.empty()) {
    r.error = "Add at least one system.";
    return r;
  }
  const auto cols = ResolveColumns(req.fields, true);
  std::vector<std::vector<std::string>> table;
  bool masked = false;
  for (size_t i = 0; i < req.rows.size(); ++i) {
    std::vector<std::string> values;
    for (const auto* c : cols) {
      std::string v = str::Trim(req.rows[i].*(c->field));
      if (c->address) {
        if (!IsLiteralIP(v)) {
          r.error = Format("Row %d has an invalid %s.", {N(i + 1), c->label});
          return r;
        }
      } else if (v.empty()) {
        r.error = Format("Row %d requires %s.", {N(i + 1), c->label});
        return r;
      } else if (HasListSeparator(v)) {
        // Exactly what the reader splits on, so that what saves also loads.
        r.error = Format("Row %d %s must not contain whitespace.", {N(i + 1), c->label});
        return r;
      }
      masked = masked || IsMaskedSecret(v);
      values.push_back(std::move(v));
    }
    table.push_back(std::move(values));
  }

  auto abs = SaveTarget(path, req.overwrite, r);
  if (!abs) return r;

  if (masked) {
    // Placeholders stand for the passwords stored in the file being replaced.
    SecretBook book;
    if (auto old = fileio::ReadRegularFile(*abs); old.ok()) {
      for (const auto& attempt : {cols, ResolveColumns({}, false)}) {
        if (auto rows = ParseSystemList(*old, attempt); rows.ok()) AddSystemSecrets(book, *rows);
      }
    }
    for (size_t i = 0; i < req.rows.size(); ++i) {
      const auto& row = req.rows[i];
      for (size_t k = 0; k < cols.size(); ++k) {
        if (!IsMaskedSecret(table[i][k])) continue;
        const std::string* secret = nullptr;
        if (cols[k]->field == &SystemListRow::password) {
          secret = book.Find(Key("bmc", row.bmcIp, row.username));
        } else if (cols[k]->field == &SystemListRow::osPassword) {
          secret = book.Find(Key("os", row.osIp, row.osUsername));
        }
        if (secret == nullptr) {
          r.error = Format("Row %d %s must be entered again.", {N(i + 1), cols[k]->label});
          return r;
        }
        table[i][k] = *secret;
      }
    }
  }

  std::string content;
  for (const auto& values : table) content += str::Join(values, " ") + "\n";
  // Private: the list holds passwords in clear.
  WriteSaved(*abs, content, ".system-list-", true, req.overwrite, r);
  return r;
}

// ---------------------------------------------------------------- firmware configs

FirmwareConfigLoadResponse App::LoadFirmwareConfig(const std::string& path) {
  FirmwareConfigLoadResponse r;
  auto file = ReadListFile(path);
  if (Failed(file, r)) return r;
  auto tasks = parseFirmwareConfigData(file->data);
  if (Failed(tasks, r)) return r;
  r.ok = true;
  r.path = file->path;
  r.rows = std::move(*tasks);
  return r;
}

FirmwareConfigSaveResponse App::SaveFirmwareConfig(const FirmwareConfigSaveRequest& req) {
  FirmwareConfigSaveResponse r;
  const std::string path = str::Trim(req.path);
  if (path.empty()) {
    r.error = "Firmware config path is required.";
    return r;
  }
  if (req.rows.empty()) {
    r.error = "Add at least one firmware task.";
    return r;
  }
  std::vector<FirmwareConfigTask> tasks;
  for (size_t i = 0; i < req.rows.size(); ++i) {
    const auto& t = req.rows[i];
    FirmwareConfigTask clean{str::Trim(t.firmwareType), str::Trim(t.firmwareIndex), str::Trim(t.productPartNumber),
                             str::Trim(t.pcbRevision)};
    if (clean.firmwareType.empty()) {
      r.error = Format("Row %d requires FirmwareType.", {N(i + 1)});
      return r;
    }
    tasks.push_back(std::move(clean));
  }
  const std::string content = EncodeFirmwareConfig(tasks);
  auto abs = SaveTarget(path, req.overwrite, r);
  if (!abs) return r;
  WriteSaved(*abs, content, ".fw-cfg-", false, req.overwrite, r);
  return r;
}

// ---------------------------------------------------------------- rack configs

RackConfigLoadResponse App::LoadRackConfig(const std::string& path) {
  RackConfigLoadResponse r;
  auto file = ReadListFile(path);
  if (Failed(file, r)) return r;
  auto racks = parseRackConfigData(file->data);
  if (Failed(racks, r)) return r;
  r.racks = std::move(*racks);
  if (r.racks.empty()) r.racks.emplace_back();
  for (auto& rack : r.racks) {
    for (auto* group : {&rack.computeTray, &rack.chassis}) {
      for (auto& n : *group) n.password = MaskSecret(n.password);
    }
  }
  r.ok = true;
  r.path = file->path;
  return r;
}

RackConfigSaveResponse App::SaveRackConfig(const RackConfigSaveRequest& req) {
  RackConfigSaveResponse r;
  const std::string path = str::Trim(req.path);
  if (path.empty()) {
    r.error = "Rack config path is required.";
    return r;
  }
  std::vector<RackConfigRack> racks;
  for (const auto& rack : req.racks) {
    racks.push_back({str::Trim(rack.rackName), TrimNodes(rack.computeTray), TrimNodes(rack.chassis)});
  }
  if (std::string msg = validateRackConfig(racks); !msg.empty()) {
    r.error = msg;
    return r;
  }
  auto abs = SaveTarget(path, req.overwrite, r);
  if (!abs) return r;

  bool masked = false;
  for (const auto& rack : racks) {
    for (const auto* group : {&rack.computeTray, &rack.chassis}) {
      for (const auto& n : *group) masked = masked || IsMaskedSecret(n.password);
    }
  }
  if (masked) {
    SecretBook book;
    if (auto old = fileio::ReadRegularFile(*abs); old.ok()) {
      if (auto oldRacks = parseRackConfigData(*old); oldRacks.ok()) {
        for (const auto& rack : *oldRacks) {
          for (const auto* group : {&rack.computeTray, &rack.chassis}) {
            for (const auto& n : *group) book.Add(Key("node", n.ip, n.username), n.password);
          }
        }
      }
    }
    for (size_t i = 0; i < racks.size(); ++i) {
      for (auto [group, label] : {std::pair{&racks[i].computeTray, "compute tray"}, std::pair{&racks[i].chassis, "chassis"}}) {
        for (size_t k = 0; k < group->size(); ++k) {
          auto& n = (*group)[k];
          if (!IsMaskedSecret(n.password)) continue;
          const std::string* secret = book.Find(Key("node", n.ip, n.username));
          if (secret == nullptr) {
            r.error = Format("Rack %d %s node %d Password must be entered again.", {N(i + 1), label, N(k + 1)});
            return r;
          }
          n.password = *secret;
        }
      }
    }
  }

  // Private: the file holds BMC passwords in clear.
  WriteSaved(*abs, EncodeRackConfig(racks), ".rack-cfg-", true, req.overwrite, r);
  return r;
}

}  // namespace orvik::guiapp
