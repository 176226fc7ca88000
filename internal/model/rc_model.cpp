#include "internal/model/rc_model.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>

#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"

namespace orvik::model {
namespace {

// RC files are a few kilobytes; anything far larger is not an RC file and is
// refused before it is held in memory.
constexpr size_t kMaxRcFileBytes = fileio::kMaxReadBytes;
constexpr const char* kRootName = "OrvikServiceConfig";

// Element names are matched on their local part: the RC file's namespace
// prefix (if any) is not checked.
std::string_view localName(const char* name) {
  std::string_view n(name);
  auto colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

Result<int64_t> parseInt(const std::string& text, const char* what) {
  std::string_view t = str::TrimView(text);
  if (t.empty()) return int64_t{0};
  std::string_view digits = t;
  if (digits.front() == '+') digits.remove_prefix(1);
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() ||
      (t.front() == '+' && !digits.empty() && digits.front() == '-')) {
    return MakeError(std::string("invalid integer \"") + std::string(t) + "\" in " + what);
  }
  return v;
}

// Walks the document with expat, keeping the path of local names below the
// root, and collects the direct text of the elements the records need (text of
// nested elements does not belong to their parent).
class RcReader {
 public:
  OrvikServiceRCStruct rc;
  std::string failure;

  static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attrs) {
    static_cast<RcReader*>(self)->start(name, attrs);
  }
  static void XMLCALL onEnd(void* self, const XML_Char*) { static_cast<RcReader*>(self)->end(); }
  static void XMLCALL onText(void* self, const XML_Char* s, int len) {
    static_cast<RcReader*>(self)->text(s, len);
  }

  XML_Parser parser = nullptr;

 private:
  enum class Target { None, SourceId, URL, FilePath, Username, Service };
  struct Frame {
    std::string name;
    Target target = Target::None;
    std::string text;
  };
  std::vector<Frame> stack_;
  bool sawRoot_ = false;

  bool pathIs(std::initializer_list<const char*> path) const {
    // stack_[0] is the root; `path` lists the names below it.
    if (stack_.size() != path.size() + 1) return false;
    size_t i = 1;
    for (const char* p : path) {
      if (stack_[i++].name != p) return false;
    }
    return true;
  }

  void fail(std::string why) {
    if (failure.empty()) failure = std::move(why);
    XML_StopParser(parser, XML_FALSE);
  }

  void start(const XML_Char* name, const XML_Char** attrs) {
    std::string local(localName(name));
    if (stack_.empty()) {
      if (sawRoot_) return;
      sawRoot_ = true;
      if (local != kRootName) {
        fail("expected element type <" + std::string(kRootName) + "> but have <" + local + ">");
        return;
      }
      for (size_t i = 0; attrs[i]; i += 2) {
        if (std::strcmp(attrs[i], "xmlns") == 0) rc.RCType = attrs[i + 1];
      }
    }
    Frame frame;
    frame.name = local;
    stack_.push_back(std::move(frame));
    Frame& f = stack_.back();
    if (pathIs({"CommandCfg", "UpdateCommon", "RepositorySourceId"})) {
      f.target = Target::SourceId;
    } else if (pathIs({"RepositoryCfg", "Source", "Option"})) {
      OptionStruct opt;
      for (size_t i = 0; attrs[i]; i += 2) {
        if (std::strcmp(attrs[i], "ID") == 0) {
          auto id = parseInt(attrs[i + 1], "attribute ID");
          if (!id) return fail(id.error().message);
          opt.ID = *id;
        } else if (std::strcmp(attrs[i], "name") == 0) {
          opt.Name = attrs[i + 1];
        }
      }
      rc.RepoSourceOption.push_back(std::move(opt));
    } else if (stack_.size() == 5 && stack_[1].name == "RepositoryCfg" && stack_[2].name == "Source" &&
               stack_[3].name == "Option") {
      const std::string& n = stack_[4].name;
      if (n == "URL") f.target = Target::URL;
      else if (n == "FilePath") f.target = Target::FilePath;
      else if (n == "Username") f.target = Target::Username;
      else if (n == "Service") f.target = Target::Service;
    }
  }

  void text(const XML_Char* s, int len) {
    if (!stack_.empty() && stack_.back().target != Target::None) stack_.back().text.append(s, len);
  }

  void end() {
    if (stack_.empty()) return;
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    if (f.target == Target::None) return;
    if (f.target == Target::SourceId) {
      if (str::TrimView(f.text).empty()) {
        rc.RepoSource = kDefaultRepoSource;
        return;
      }
      auto v = parseInt(f.text, "RepositorySourceId");
      if (!v) return fail(v.error().message);
      rc.RepoSource = *v;
      return;
    }
    OptionStruct& opt = rc.RepoSourceOption.back();
    switch (f.target) {
      case Target::URL: opt.URL.push_back(std::move(f.text)); break;
      case Target::FilePath: opt.MirrorPath.push_back(std::move(f.text)); break;
      case Target::Username: opt.User.push_back(std::move(f.text)); break;
      case Target::Service: opt.Service.push_back(std::move(f.text)); break;
      default: break;
    }
  }
};

}  // namespace

Result<OrvikServiceRCStruct> ParseRcStruct(const std::string& xml) {
  RcReader reader;
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
      XML_ParserCreate(nullptr), &XML_ParserFree);
  if (!parser) return MakeError("cannot create the XML parser");
  reader.parser = parser.get();
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), &RcReader::onStart, &RcReader::onEnd);
  XML_SetCharacterDataHandler(parser.get(), &RcReader::onText);
  auto status = XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  if (!reader.failure.empty()) return MakeError(reader.failure);
  if (status != XML_STATUS_OK) {
    std::ostringstream why;
    why << "XML syntax error on line " << XML_GetCurrentLineNumber(parser.get()) << ": "
        << XML_ErrorString(XML_GetErrorCode(parser.get()));
    return MakeError(why.str());
  }
  return std::move(reader.rc);
}

Result<OrvikServiceRCStruct> ReadRcStructFromFile(const std::string& path) {
  const std::string readPrefix = "Error reading xml file(" + path + "): \n";
  auto data = fileio::ReadRegularFile(path, kMaxRcFileBytes, fileio::ErrorText::ReasonOnly);
  if (!data.ok()) return MakeError(readPrefix + data.error().message);
  auto rc = ParseRcStruct(*data);
  if (!rc) return MakeError("Error unmarshalling xml file(" + path + "): \n" + rc.error().message);
  return rc;
}

Result<RepoRCStruct> ReadRepoRcFromFile(const std::string& path) {
  auto rc = ReadRcStructFromFile(path);
  if (!rc) return rc.error();
  return RepoRCStruct{std::move(rc->RepoSourceOption)};
}

}  // namespace orvik::model
