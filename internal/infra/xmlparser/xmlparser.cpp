#include "internal/infra/xmlparser/xmlparser.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <map>

#include "internal/infra/base/strings.h"

namespace orvik::xmlparser {

namespace {

const std::vector<Attr>& EmptyAttrs() {
  static const std::vector<Attr> empty;
  return empty;
}

// ---------------------------------------------------------------- reading

// Splits "p:local" into its prefix and local part.
std::pair<std::string_view, std::string_view> SplitQualified(std::string_view q) {
  auto colon = q.find(':');
  if (colon == std::string_view::npos) return {{}, q};
  return {q.substr(0, colon), q.substr(colon + 1)};
}

class Reader {
 public:
  explicit Reader(NodeArena& arena) : arena_(arena), result_(arena.New()) {}

  Node* Run(std::string_view text) {
    parser_ = XML_ParserCreate("UTF-8");
    if (parser_ == nullptr) return result_;
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Reader::OnStart, &Reader::OnEnd);
    XML_SetCharacterDataHandler(parser_, &Reader::OnText);
    XML_SetCommentHandler(parser_, &Reader::OnComment);
    XML_SetCdataSectionHandler(parser_, &Reader::OnCdataStart, &Reader::OnCdataEnd);
    XML_SetProcessingInstructionHandler(parser_, &Reader::OnPI);
    XML_SetXmlDeclHandler(parser_, &Reader::OnXmlDecl);
    // No entity may be declared and none may be left unexpanded: this keeps out
    // entity expansion attacks and anything that would read outside the text.
    XML_SetEntityDeclHandler(parser_, &Reader::OnEntityDecl);
    XML_SetSkippedEntityHandler(parser_, &Reader::OnSkippedEntity);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);

    constexpr size_t kChunk = 1 << 20;
    size_t pos = 0;
    do {
      size_t n = std::min(kChunk, text.size() - pos);
      bool last = pos + n == text.size();
      if (XML_Parse(parser_, text.data() + pos, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
          XML_STATUS_OK) {
        break;
      }
      pos += n;
    } while (pos < text.size());
    // Text read before a fault still counts, as it would for a tokenizer that
    // hands out each run before it meets the next item.
    FlushText();
    XML_ParserFree(parser_);
    parser_ = nullptr;
    return result_;
  }

 private:
  static Reader* Self(void* p) { return static_cast<Reader*>(p); }

  // Expat may still deliver a few events after a stop; they are ignored.
  void Stop() {
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  // Expat splits character data at entity references, line ends and buffer
  // edges; the tree wants one run per stretch between two markup items.
  void FlushText() {
    if (!pending_) return;
    if (!stack_.empty()) stack_.back()->text = runText_;
    runText_.clear();
    pending_ = false;
  }

  std::string ResolvePrefix(std::string_view prefix) const {
    auto f = bindings_.find(prefix);
    if (f != bindings_.end() && !f->second.empty()) return f->second.back();
    return std::string(prefix);
  }

  // The innermost binding of each prefix sits on top of its own stack, so a
  // lookup costs the same at any depth; each element remembers what it bound.
  void OpenScope(const XML_Char** atts) {
    std::vector<std::string> bound;
    for (const XML_Char** a = atts; a && *a; a += 2) {
      std::string_view an(a[0]);
      std::string prefix;
      if (an == "xmlns") {
        prefix = "";
      } else if (an.substr(0, 6) == "xmlns:") {
        prefix = std::string(an.substr(6));
      } else {
        continue;
      }
      bindings_[prefix].push_back(a[1]);
      bound.push_back(std::move(prefix));
    }
    scopes_.push_back(std::move(bound));
  }

  void CloseScope() {
    if (scopes_.empty()) return;
    for (const auto& prefix : scopes_.back()) {
      auto f = bindings_.find(prefix);
      if (f == bindings_.end()) continue;
      f->second.pop_back();
      if (f->second.empty()) bindings_.erase(f);
    }
    scopes_.pop_back();
  }

  // Counts a node about to be made; false (and the reading stops) past the
  // limit, which no settings file comes near but a hostile one could.
  bool Budget() {
    if (++made_ <= kMaxNodes) return true;
    Stop();
    return false;
  }

  static void OnStart(void* ud, const XML_Char* name, const XML_Char** atts) {
    auto* r = Self(ud);
    if (r->stopped_) return;
    r->FlushText();
    if (!r->Budget()) return;
    r->OpenScope(atts);

    Node* n = r->arena_.New();
    auto [prefix, local] = SplitQualified(name);
    n->name.local = std::string(local);
    n->name.space = r->ResolvePrefix(prefix);  // "" resolves the default namespace
    auto list = std::make_shared<std::vector<Attr>>();
    if (atts == nullptr || *atts == nullptr) list.reset();
    for (const XML_Char** a = atts; a && *a; a += 2) {
      auto [ap, al] = SplitQualified(a[0]);
      Attr attr;
      attr.name.local = std::string(al);
      if (!ap.empty()) attr.name.space = ap == "xmlns" ? std::string("xmlns") : r->ResolvePrefix(ap);
      attr.value = a[1];
      list->push_back(std::move(attr));
    }
    n->attrs = std::move(list);
    if (r->stack_.empty()) {
      r->result_ = n;
    } else {
      r->stack_.back()->children.push_back(n);
    }
    r->stack_.push_back(n);
  }

  static void OnEnd(void* ud, const XML_Char*) {
    auto* r = Self(ud);
    if (r->stopped_) return;
    r->FlushText();
    r->CloseScope();
    // The root is never popped: whatever follows its end tag counts as inside it.
    if (r->stack_.size() > 1) r->stack_.pop_back();
  }

  static void OnText(void* ud, const XML_Char* s, int len) {
    auto* r = Self(ud);
    if (r->stopped_) return;
    r->runText_.append(s, static_cast<size_t>(len));
    r->pending_ = true;
  }

  static void OnComment(void* ud, const XML_Char* data) {
    auto* r = Self(ud);
    if (r->stopped_) return;
    r->FlushText();
    if (r->stack_.empty() || !r->Budget()) return;
    Node* c = r->arena_.New();
    c->name.local = std::string(kCommentName);
    c->text = data;
    r->stack_.back()->children.push_back(c);
  }

  static void OnCdataStart(void* ud) {
    auto* r = Self(ud);
    if (r->stopped_) return;
    r->FlushText();
    r->pending_ = true;  // an empty section is a run of its own too
  }

  static void OnCdataEnd(void* ud) {
    if (!Self(ud)->stopped_) Self(ud)->FlushText();
  }

  static void OnPI(void* ud, const XML_Char*, const XML_Char*) { Self(ud)->FlushText(); }

  static void OnXmlDecl(void* ud, const XML_Char*, const XML_Char* encoding, int) {
    if (encoding != nullptr && !str::EqualFold(encoding, "UTF-8")) Self(ud)->Stop();
  }

  static void OnEntityDecl(void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                           const XML_Char*, const XML_Char*, const XML_Char*) {
    Self(ud)->Stop();
  }

  static void OnSkippedEntity(void* ud, const XML_Char*, int) { Self(ud)->Stop(); }

  NodeArena& arena_;
  XML_Parser parser_ = nullptr;
  Node* result_;
  std::vector<Node*> stack_;
  std::map<std::string, std::vector<std::string>, std::less<>> bindings_;  // prefix -> URIs, innermost last
  std::vector<std::vector<std::string>> scopes_;                         // prefixes each open element bound
  std::string runText_;
  bool pending_ = false;
  size_t made_ = 0;
  bool stopped_ = false;
};

// ---------------------------------------------------------------- printing

// Decodes one UTF-8 character at s[i]; returns its length, or 0 when the bytes
// there are not a valid encoding.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t len;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendEscaped(std::string& out, std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t len = DecodeUtf8(s, i, cp);
    if (len == 0 || !IsXmlChar(cp)) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      i += len == 0 ? 1 : len;
      continue;
    }
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default: out.append(s.substr(i, len));
    }
    i += len;
  }
}

void PrintInto(std::string& out, const Node* node, int depth) {
  const std::string tabs(static_cast<size_t>(std::max(depth, 0)), '\t');
  out += tabs;
  const std::string_view text = str::TrimView(node->text);
  if (node->IsComment()) {
    // A parsed comment cannot contain "--", and comments are never edited.
    out += "<!--";
    out += text;
  } else {
    out += '<';
    out += node->name.local;
    for (const auto& a : node->Attrs()) {
      out += ' ';
      out += a.name.local;
      out += "=\"";
      AppendEscaped(out, a.value);
      out += '"';
    }
    out += '>';
    AppendEscaped(out, text);
  }
  if (!node->children.empty()) {
    out += '\n';
    for (const Node* c : node->children) PrintInto(out, c, depth + 1);
    if (text.empty()) out += tabs;
  }
  if (node->IsComment()) {
    out += "-->";
  } else {
    out += "</";
    out += node->name.local;
    out += '>';
  }
  out += '\n';
}

bool Contains(const Node* subtree, const Node* target) {
  if (subtree == target) return true;
  for (const Node* c : subtree->children) {
    if (Contains(c, target)) return true;
  }
  return false;
}

void FormatInto(std::string& out, const Node* node, const std::string& parentLine) {
  std::string line;
  if (parentLine.empty()) {
    line = node->name.local;
  } else {
    bool structured = !node->children.empty() || !node->Attrs().empty();
    line = parentLine + (structured ? "->" : ":") + node->name.local;
  }
  out += line;
  out += '\n';
  for (const Node* c : node->children) FormatInto(out, c, line);
}

LoadedTrees FinishPipeline(std::shared_ptr<NodeArena> arena, Node* saveRoot) {
  LoadedTrees t;
  t.arena = std::move(arena);
  t.saveRoot = saveRoot;
  t.editRoot = copyNodeTree(saveRoot, t.nodeMap, *t.arena);
  walktree(t.editRoot, findParentNode);
  walktree(t.editRoot, modifyTreeByRef);
  t.listing = formatNode(t.editRoot, "");
  ParseNodeTreeToComments(t.editRoot);
  TruncateNodeTextAccordingToMaxLength(t.editRoot);
  TruncateNodeTextAccordingToMaxLength(t.saveRoot);
  return t;
}

}  // namespace

const std::vector<Attr>& Node::Attrs() const { return attrs ? *attrs : EmptyAttrs(); }

const std::string* Node::FindAttr(std::string_view local) const {
  for (const auto& a : Attrs()) {
    if (a.name.local == local) return &a.value;
  }
  return nullptr;
}

Node* ParseXMLInto(std::string_view text, NodeArena& arena) { return Reader(arena).Run(text); }

Tree ParseXML(std::string_view text) {
  Tree t;
  t.arena = std::make_shared<NodeArena>();
  t.root = ParseXMLInto(text, *t.arena);
  return t;
}

LoadedTrees XmlPar(std::string_view userDoc, std::string_view templateDoc) {
  auto arena = std::make_shared<NodeArena>();
  Node* saveRoot = ParseXMLInto(templateDoc, *arena);
  {
    // The user's tree lives only for the merge.
    NodeArena userArena;
    Node* userRoot = ParseXMLInto(userDoc, userArena);
    CopyRootValues(userRoot, saveRoot);
  }
  return FinishPipeline(std::move(arena), saveRoot);
}

LoadedTrees NewFileXmlPar(std::string_view templateDoc) {
  auto arena = std::make_shared<NodeArena>();
  Node* saveRoot = ParseXMLInto(templateDoc, *arena);
  return FinishPipeline(std::move(arena), saveRoot);
}

bool nodesMatchForCopy(const Node* a, const Node* b) {
  if (a->name.local != b->name.local) return false;
  const std::string* ia = a->FindAttr("ID");
  const std::string* ib = b->FindAttr("ID");
  if (!ia && !ib) return true;
  return ia && ib && *ia == *ib;
}

void CopyRootValues(const Node* src, Node* dst) {
  for (Node* d : dst->children) {
    if (d->IsComment()) continue;
    for (const Node* s : src->children) {
      if (s->IsComment() || !nodesMatchForCopy(s, d)) continue;
      d->text = s->text;
      CopyRootValues(s, d);
    }
  }
}

Node* copyNodeTree(const Node* node, NodeMap& map, NodeArena& arena) {
  Node* n = arena.New();
  n->name = node->name;
  n->attrs = node->attrs;
  n->text = node->text;
  n->lastValue = node->lastValue;
  n->children.reserve(node->children.size());
  for (const Node* c : node->children) n->children.push_back(copyNodeTree(c, map, arena));
  for (const Node* c : node->comments) n->comments.push_back(copyNodeTree(c, map, arena));
  map[n] = const_cast<Node*>(node);
  return n;
}

void walktree(Node* root, const std::function<void(Node* holder, Node* node)>& visitor) {
  Node holder;
  holder.children.push_back(root);
  std::vector<Node*> stack{&holder};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    visitor(&holder, n);
    for (Node* c : n->children) stack.push_back(c);
  }
  // The holder dies here; nothing may keep pointing at it.
  for (Node* c : holder.children) {
    if (c->parent == &holder) c->parent = nullptr;
  }
}

void findParentNode(Node* holder, Node* node) {
  if (node == holder) {
    node->parent = nullptr;
    return;
  }
  std::vector<Node*> stack{holder};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (std::find(n->children.begin(), n->children.end(), node) != n->children.end()) {
      node->parent = n;
      return;
    }
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
  }
}

Node* findNodeByAttr(Node* node, std::string_view attrName, std::string_view value) {
  for (const auto& a : node->Attrs()) {
    if (a.name.local == attrName && a.value == value) return node;
  }
  for (Node* c : node->children) {
    if (Node* f = findNodeByAttr(c, attrName, value)) return f;
  }
  return nullptr;
}

bool deleteNode(Node* target, Node* subtree) {
  auto& kids = subtree->children;
  auto it = std::find(kids.begin(), kids.end(), target);
  if (it != kids.end()) {
    kids.erase(it);
    return true;
  }
  for (Node* c : kids) {
    if (deleteNode(target, c)) return true;
  }
  return false;
}

void modifyTreeByRef(Node* holder, Node* node) {
  const std::string* ref = node->FindAttr("ref");
  if (ref == nullptr) return;
  Node* target = findNodeByAttr(holder, "tag", *ref);
  if (target == nullptr || node->parent == nullptr) return;
  Node* parent = node->parent;
  // Moving a block into its own subtree would make the tree a cycle.
  if (Contains(target, parent)) return;
  auto& kids = parent->children;
  auto pos = std::find(kids.begin(), kids.end(), node);
  if (pos == kids.end()) return;
  const std::vector<Node*> moved = target->children;
  kids.insert(pos + 1, moved.begin(), moved.end());
  deleteNode(target, holder);
}

std::string formatNode(const Node* node, const std::string& parentLine) {
  std::string out;
  FormatInto(out, node, parentLine);
  return out;
}

void ParseNodeTreeToComments(Node* root) {
  std::vector<Node*> stack{root};
  while (!stack.empty()) {
    Node* el = stack.back();
    stack.pop_back();
    Node* prev = nullptr;
    std::vector<Node*> pending;
    for (size_t i = 0; i < el->children.size(); ++i) {
      Node* c = el->children[i];
      if (c->IsComment()) {
        pending.push_back(c);
        if (i + 1 == el->children.size()) {
          if (prev) prev->comments.insert(prev->comments.end(), pending.begin(), pending.end());
          pending.clear();
        }
        continue;
      }
      if (!c->children.empty() &&
          std::all_of(c->children.begin(), c->children.end(), [](const Node* k) { return k->IsComment(); })) {
        c->comments.insert(c->comments.end(), c->children.begin(), c->children.end());
      }
      if (prev) prev->comments.insert(prev->comments.end(), pending.begin(), pending.end());
      pending.clear();
      prev = c;
      stack.push_back(c);
    }
  }
}

int getMaxLength(const Node* node) {
  const std::string* v = node->FindAttr("maxlength");
  if (v == nullptr) return 0;
  int n = 0;
  auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  if (ec != std::errc() || end != v->data() + v->size()) return 0;
  return n;
}

std::string_view Utf8Prefix(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  size_t cut = maxBytes;
  // s[cut] is the first byte left out; when it continues a character, that
  // character starts before the limit and has to go entirely.
  for (int back = 0; cut > 0 && back < 3 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80; ++back) --cut;
  if (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) cut = maxBytes;  // not UTF-8 there
  return s.substr(0, cut);
}

void TruncateNodeTextAccordingToMaxLength(Node* node) {
  std::vector<Node*> stack{node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    int limit = getMaxLength(n);
    if (limit > 0 && n->text.size() > static_cast<size_t>(limit)) {
      n->text = std::string(Utf8Prefix(n->text, static_cast<size_t>(limit)));
    }
    for (Node* c : n->children) stack.push_back(c);
  }
}

Node* FilterAttrs(Node* node) {
  std::vector<Node*> stack{node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    auto kept = std::make_shared<std::vector<Attr>>();
    for (const auto& a : n->Attrs()) {
      if (a.name.local == "ID" || a.name.local == "name" || a.name.local == "xmlns") kept->push_back(a);
    }
    n->attrs = std::move(kept);
    for (Node* c : n->children) stack.push_back(c);
  }
  return node;
}

Node* FindNode(Node* node, const std::vector<std::string>& path) {
  if (node == nullptr || path.empty() || node->name.local != path[0]) return nullptr;
  Node* cur = node;
  for (size_t i = 1; i < path.size(); ++i) {
    Node* next = nullptr;
    for (Node* c : cur->children) {
      if (c->name.local == path[i]) {
        next = c;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    cur = next;
  }
  return cur;
}

std::string PrintNodeToString(const Node* node, int depth) {
  std::string out;
  if (node != nullptr) PrintInto(out, node, depth);
  return out;
}

}  // namespace orvik::xmlparser
