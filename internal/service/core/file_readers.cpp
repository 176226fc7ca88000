#include "internal/service/core/file_readers.h"

#include <expat.h>

#include <memory>

#include "internal/infra/fileio/fileio.h"

namespace orvik::core {

namespace {

// Far beyond any settings or disk-list file; a larger file is refused before it
// is held in memory.
constexpr size_t kMaxFileBytes = size_t{64} << 20;
// Deeper nesting is no settings file either, and would only cost stack later on.
constexpr size_t kMaxDepth = 256;

std::optional<std::string> readWholeFile(const std::string& path, std::string& out) {
  auto data = fileio::ReadRegularFile(path, kMaxFileBytes, fileio::ErrorText::ReasonOnly);
  if (!data.ok()) return data.error().message;
  out = std::move(*data);
  return std::nullopt;
}

struct TreeBuilder {
  XmlElement root;
  std::vector<XmlElement*> open;  // the path from the root to the current element
  bool haveRoot = false;
  std::string failure;
  XML_Parser parser = nullptr;

  static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attrs) {
    auto* b = static_cast<TreeBuilder*>(self);
    if (b->open.size() >= kMaxDepth) {
      b->failure = "elements are nested too deeply";
      XML_StopParser(b->parser, XML_FALSE);
      return;
    }
    XmlElement* e;
    if (b->open.empty()) {
      e = &b->root;
      b->haveRoot = true;
    } else {
      b->open.back()->children.emplace_back();
      e = &b->open.back()->children.back();
    }
    e->name = name;
    for (size_t i = 0; attrs[i]; i += 2) e->attributes.emplace_back(attrs[i], attrs[i + 1]);
    b->open.push_back(e);
  }
  static void XMLCALL onEnd(void* self, const XML_Char*) { static_cast<TreeBuilder*>(self)->open.pop_back(); }
  static void XMLCALL onText(void* self, const XML_Char* s, int len) {
    auto* b = static_cast<TreeBuilder*>(self);
    if (!b->open.empty()) b->open.back()->text.append(s, static_cast<size_t>(len));
  }
};

}  // namespace

const std::string* XmlElement::Attribute(std::string_view attrName) const {
  for (const auto& [k, v] : attributes) {
    if (k == attrName) return &v;
  }
  return nullptr;
}

const XmlElement* XmlElement::Child(std::string_view childName) const {
  for (const auto& c : children) {
    if (c.name == childName) return &c;
  }
  return nullptr;
}

std::vector<const XmlElement*> XmlElement::Children(std::string_view childName) const {
  std::vector<const XmlElement*> out;
  for (const auto& c : children) {
    if (c.name == childName) out.push_back(&c);
  }
  return out;
}

std::optional<std::string> ReadXmlStructFromFile(const std::string& path, const XmlDecoder& decode) {
  std::string data;
  if (auto err = readWholeFile(path, data)) return "Error reading xml file(" + path + "): \n" + *err;
  const std::string unmarshalling = "Error unmarshalling xml file(" + path + "): \n";

  // Without namespace processing, so "xmlns" stays an ordinary attribute.
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                                      &XML_ParserFree);
  if (!parser) return unmarshalling + "out of memory";
  // The open path points at the last child of each open element; appending a child
  // to the deepest one moves only closed siblings, so those pointers stay valid.
  TreeBuilder b;
  b.parser = parser.get();
  XML_SetUserData(parser.get(), &b);
  XML_SetElementHandler(parser.get(), &TreeBuilder::onStart, &TreeBuilder::onEnd);
  XML_SetCharacterDataHandler(parser.get(), &TreeBuilder::onText);
  if (XML_Parse(parser.get(), data.data(), static_cast<int>(data.size()), XML_TRUE) != XML_STATUS_OK) {
    if (!b.failure.empty()) return unmarshalling + b.failure;
    return unmarshalling + "XML syntax error on line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) +
           ": " + XML_ErrorString(XML_GetErrorCode(parser.get()));
  }
  if (!b.haveRoot) return unmarshalling + "EOF";
  if (auto err = decode(b.root)) return unmarshalling + *err;
  return std::nullopt;
}

std::optional<std::string> ReadJsonStructFromFile(const std::string& path, const JsonDecoder& decode) {
  std::string data;
  if (auto err = readWholeFile(path, data)) return "Error reading json file(" + path + "): \n" + *err;
  const std::string unmarshalling = "Error unmarshalling json file(" + path + "): \n";
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(data);
  } catch (const nlohmann::json::exception& e) {
    return unmarshalling + e.what();
  }
  if (auto err = decode(doc)) return unmarshalling + *err;
  return std::nullopt;
}

}  // namespace orvik::core
