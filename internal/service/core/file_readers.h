#pragma once
// Reading a whole XML or JSON file into a caller's record. The caller supplies
// the decoding; these functions own reading, parsing and the error texts.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvik::core {

// One element of an XML document: attributes (namespace declarations such as
// "xmlns" included), its own character data concatenated, and child elements in
// document order.
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<XmlElement> children;

  const std::string* Attribute(std::string_view attrName) const;
  const XmlElement* Child(std::string_view childName) const;  // the first of that name
  std::vector<const XmlElement*> Children(std::string_view childName) const;
};

// Fills the record from the parsed document; returns why it cannot, or nothing.
using XmlDecoder = std::function<std::optional<std::string>(const XmlElement& root)>;
using JsonDecoder = std::function<std::optional<std::string>(const nlohmann::json& doc)>;

// Absent on success. Otherwise "Error reading xml file(<path>): " + line end + the
// system's error text, or "Error unmarshalling xml file(<path>): " + line end + the
// parser's or the decoder's error text.
std::optional<std::string> ReadXmlStructFromFile(const std::string& path, const XmlDecoder& decode);

// The same for JSON ("Error reading json file(", "Error unmarshalling json file(").
// Files the tool writes name their members in any case: decoders look members up
// with jsonutil::FindMemberFold.
std::optional<std::string> ReadJsonStructFromFile(const std::string& path, const JsonDecoder& decode);

}  // namespace orvik::core
