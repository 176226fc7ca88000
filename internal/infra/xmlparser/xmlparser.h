#pragma once
// A comment-preserving XML node tree: documents are read into Node records in
// which comments are nodes of their own, merged onto a template, restructured by
// ref/tag pairs, looked up by path and printed back in the RC file's layout.
//
// Nodes live in a NodeArena and are never freed one by one, so every Node* stays
// valid while its arena lives, whatever restructuring does to the lists that
// point at it.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvik::xmlparser {

// The local name of comment nodes.
inline constexpr std::string_view kCommentName = "<!--";

struct QName {
  std::string space;  // namespace in force (elements) or resolved prefix (attributes)
  std::string local;
};

struct Attr {
  QName name;
  std::string value;
};

// Attribute lists are shared between a node and its copies; a routine that
// changes attributes installs a new list instead of editing a shared one.
using AttrList = std::shared_ptr<const std::vector<Attr>>;

struct Node {
  QName name;
  AttrList attrs;
  std::vector<Node*> children;  // elements and comments in document order
  std::string text;             // last run of character data; a comment's body
  std::vector<Node*> comments;  // documentation comments (also in children)
  Node* parent = nullptr;       // set on the editing tree only
  std::string lastValue;

  bool IsComment() const { return name.local == kCommentName; }
  const std::vector<Attr>& Attrs() const;
  // The value of the first attribute with this local name, or nullptr.
  const std::string* FindAttr(std::string_view local) const;
};

class NodeArena {
 public:
  Node* New() { return &nodes_.emplace_back(); }
  size_t size() const { return nodes_.size(); }

 private:
  std::deque<Node> nodes_;  // deque: growing never moves existing nodes
};

// A root together with the arena that owns its nodes.
struct Tree {
  std::shared_ptr<NodeArena> arena;
  Node* root = nullptr;
};

// Editing node -> the saving node it was copied from.
using NodeMap = std::unordered_map<const Node*, Node*>;

// The result of the two load pipelines. Both trees share one arena.
struct LoadedTrees {
  std::string listing;  // tree listing of the editing tree
  std::shared_ptr<NodeArena> arena;
  Node* editRoot = nullptr;
  Node* saveRoot = nullptr;
  NodeMap nodeMap;
};

// Elements and comments read from one document at most; the rest is ignored.
inline constexpr size_t kMaxNodes = 250000;

// Reads a document. Never fails: on a malformed document, an unsupported
// encoding, an entity declaration, an undefined entity or past kMaxNodes it
// returns the tree read so far (a nameless node without children when no
// element was read).
Tree ParseXML(std::string_view text);
// Same, allocating into an existing arena.
Node* ParseXMLInto(std::string_view text, NodeArena& arena);

// User document merged onto the template; the user's tree is discarded.
LoadedTrees XmlPar(std::string_view userDoc, std::string_view templateDoc);
// The template alone.
LoadedTrees NewFileXmlPar(std::string_view templateDoc);

// Copies element texts from matching source nodes onto the destination tree.
void CopyRootValues(const Node* src, Node* dst);
// Deep copy into `arena`; records copy -> original in `map`.
Node* copyNodeTree(const Node* node, NodeMap& map, NodeArena& arena);
// Visits every node (and first a nameless holder whose only child is root),
// each before its children, last sibling first.
void walktree(Node* root, const std::function<void(Node* holder, Node* node)>& visitor);
void findParentNode(Node* holder, Node* node);
void modifyTreeByRef(Node* holder, Node* node);
Node* findNodeByAttr(Node* node, std::string_view attrName, std::string_view value);
bool deleteNode(Node* target, Node* subtree);
bool nodesMatchForCopy(const Node* a, const Node* b);
std::string formatNode(const Node* node, const std::string& parentLine);
void ParseNodeTreeToComments(Node* root);
int getMaxLength(const Node* node);
// Cuts texts longer than the node's maxlength, never inside a UTF-8 character.
void TruncateNodeTextAccordingToMaxLength(Node* node);
// Keeps only the ID, name and xmlns attributes on node and descendants.
Node* FilterAttrs(Node* node);
// First path element: the node's own local name; then first child by name.
Node* FindNode(Node* node, const std::vector<std::string>& path);
std::string PrintNodeToString(const Node* node, int depth);

// Longest prefix of s of at most maxBytes bytes that ends on a character
// boundary of its UTF-8 text.
std::string_view Utf8Prefix(std::string_view s, size_t maxBytes);

}  // namespace orvik::xmlparser
