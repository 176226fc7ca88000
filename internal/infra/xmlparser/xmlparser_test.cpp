#include "internal/infra/xmlparser/xmlparser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvik::xmlparser {
namespace {

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(ORVIK_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> ChildNames(const Node* n) {
  std::vector<std::string> out;
  for (const Node* c : n->children) out.push_back(c->name.local);
  return out;
}

TEST(ParseXML, TextRunsAreJoinedBetweenMarkup) {
  struct Case {
    const char* doc;
    const char* text;  // root's text
  };
  const Case cases[] = {
      {"<a>x<!--c-->y</a>", "y"},
      {"<a>x&amp;y &lt;z&gt;</a>", "x&y <z>"},
      {"<a>line1\nline2\r\nline3</a>", "line1\nline2\nline3"},
      {"<a>&#65;&#x42;c</a>", "ABc"},
      {"<a>x<![CDATA[<b>&amp;]]></a>", "<b>&amp;"},
      {"<a><![CDATA[q]]>z</a>", "z"},
      {"<a>q<![CDATA[]]></a>", ""},
      {"<a>p<?pi x?>q</a>", "q"},
      {"<a><b>1</b>\n  </a>", "\n  "},
      {"<a><b>1</b></a>", ""},
      {"<a>r</a>\n<!-- after -->\n", "r"},
  };
  for (const auto& c : cases) {
    Tree t = ParseXML(c.doc);
    ASSERT_EQ(t.root->name.local, "a") << c.doc;
    EXPECT_EQ(t.root->text, c.text) << c.doc;
  }
}

TEST(ParseXML, CommentsBeforeRootSkippedAfterRootKept) {
  Tree t = ParseXML("<?xml version=\"1.0\"?>\n<!-- head -->\n<r><a>x<!--c-->y</a></r>\n<!-- tail -->\n");
  ASSERT_EQ(ChildNames(t.root), (std::vector<std::string>{"a", "<!--"}));
  EXPECT_EQ(t.root->children[1]->text, " tail ");
  const Node* a = t.root->children[0];
  EXPECT_EQ(a->text, "y");
  ASSERT_EQ(a->children.size(), 1u);
  EXPECT_TRUE(a->children[0]->IsComment());
  EXPECT_EQ(a->children[0]->text, "c");
}

TEST(ParseXML, RefusedDocumentsGiveTreeReadSoFar) {
  const char* emptyCases[] = {
      "",
      "not xml at all",
      // entity declarations are refused outright (no expansion bombs)
      "<!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><r>&b;</r>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>x</r>",
      "\xff\xfe<r/>",  // not UTF-8 before the root
  };
  for (const char* doc : emptyCases) {
    Tree t = ParseXML(doc);
    EXPECT_TRUE(t.root->name.local.empty()) << doc;
    EXPECT_TRUE(t.root->children.empty()) << doc;
  }

  // An undeclared or external entity stops the reading where it stands.
  Tree ext = ParseXML("<!DOCTYPE r SYSTEM \"http://example.invalid/x.dtd\"><r><a>1</a><b>&ext;</b><c>3</c></r>");
  EXPECT_EQ(ChildNames(ext.root), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ext.root->children[0]->text, "1");

  // A malformed document keeps the values read before the fault.
  Tree bad = ParseXML("<r><a>1</a><b>2</c><d>4</d></r>");
  EXPECT_EQ(ChildNames(bad.root), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(bad.root->children[1]->text, "2");

  Tree invalid = ParseXML("<r><a>1</a><b>\xff\xfe</b></r>");
  EXPECT_EQ(ChildNames(invalid.root), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(invalid.root->children[1]->text, "");

  // Lower-case encoding names are UTF-8 all the same.
  EXPECT_EQ(ParseXML("<?xml version=\"1.0\" encoding=\"utf-8\"?><r>x</r>").root->text, "x");
}

TEST(ParseXML, NamespacesResolvedXmlnsKeptAsAttribute) {
  Tree t = ParseXML("<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:a p:k=\"v\" j=\"&amp;\"/><b/></r>");
  EXPECT_EQ(t.root->name.space, "urn:d");
  ASSERT_EQ(t.root->Attrs().size(), 2u);
  EXPECT_EQ(t.root->Attrs()[0].name.local, "xmlns");
  EXPECT_EQ(t.root->Attrs()[0].value, "urn:d");
  EXPECT_EQ(t.root->Attrs()[1].name.space, "xmlns");
  const Node* a = t.root->children[0];
  EXPECT_EQ(a->name.local, "a");
  EXPECT_EQ(a->name.space, "urn:p");
  EXPECT_EQ(a->Attrs()[0].name.space, "urn:p");
  EXPECT_EQ(a->Attrs()[0].name.local, "k");
  EXPECT_EQ(*a->FindAttr("j"), "&");
  EXPECT_EQ(t.root->children[1]->name.space, "urn:d");
}

TEST(ParseXML, InnerBindingsEndWithTheirElement) {
  Tree t = ParseXML(
      "<r xmlns:p=\"urn:1\"><p:b xmlns:p=\"urn:2\" xmlns=\"urn:d\"><p:c/><e/></p:b>"
      "<p:d/><f/><q:g/><h xmlns=\"\"/></r>");
  const Node* b = t.root->children[0];
  EXPECT_EQ(b->name.space, "urn:2");  // its own declaration counts for itself
  EXPECT_EQ(b->children[0]->name.space, "urn:2");
  EXPECT_EQ(b->children[1]->name.space, "urn:d");
  EXPECT_EQ(t.root->children[1]->name.space, "urn:1");  // the outer binding is back
  EXPECT_EQ(t.root->children[2]->name.space, "");      // the default ended with b
  EXPECT_EQ(t.root->children[3]->name.space, "q");      // an unbound prefix stays as written
  EXPECT_EQ(t.root->children[4]->name.space, "");
}

TEST(CopyRootValues, MatchesByNameAndId) {
  Tree tpl = ParseXML(
      "<r><o ID=\"1\"><v>t1</v></o><o><v>t-none</v></o><o ID=\"2\"><v>t2</v></o>"
      "<keep>tk</keep><empty>te</empty><!--tc--></r>");
  Tree user = ParseXML(
      "<r><o><v>u-none</v></o><o ID=\"1\"><v>u1a</v></o><o ID=\"1\"><v>u1b</v></o>"
      "<o ID=\"3\"><v>u3</v></o><empty></empty><extra>x</extra><!--uc--></r>");
  CopyRootValues(user.root, tpl.root);
  const auto& k = tpl.root->children;
  EXPECT_EQ(k[0]->children[0]->text, "u1b");  // last matching source wins
  EXPECT_EQ(k[1]->children[0]->text, "u-none");
  EXPECT_EQ(k[2]->children[0]->text, "t2");  // ID 3 matches nothing
  EXPECT_EQ(k[3]->text, "tk");                // absent in the user's file
  EXPECT_EQ(k[4]->text, "");                  // present but empty
  EXPECT_EQ(k[5]->text, "tc");                // comments untouched
  EXPECT_EQ(k.size(), 6u);
}

TEST(Pipeline, NewFileRestructuresListsAndAttachesComments) {
  LoadedTrees t = NewFileXmlPar(ReadFixture("ref_template.xml"));
  const std::string expected =
      "Cfg\n"
      "Cfg->Description\n"
      "Cfg->Description:<!--\n"
      "Cfg->Description:<!--\n"
      "Cfg->General\n"
      "Cfg->General->Level\n"
      "Cfg->General:<!--\n"
      "Cfg->General->Name\n"
      "Cfg->General:<!--\n"
      "Cfg->General:<!--\n"
      "Cfg->Common\n"
      "Cfg->Common->SourceId\n"
      "Cfg->Common->Source\n"
      "Cfg->Common->Source->Option\n"
      "Cfg->Common->Source->Option->URL\n"
      "Cfg->Common->Source->Option\n"
      "Cfg->Common->Source->Option->URL\n"
      "Cfg->Common:<!--\n";
  EXPECT_EQ(t.listing, expected);

  // The saving tree keeps the template's layout.
  EXPECT_EQ(ChildNames(t.saveRoot), (std::vector<std::string>{"Description", "General", "Common", "Repo"}));
  EXPECT_EQ(ChildNames(t.editRoot), (std::vector<std::string>{"Description", "General", "Common"}));

  Node* desc = FindNode(t.editRoot, {"Cfg", "Description"});
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->comments.size(), 2u);
  Node* name = FindNode(t.editRoot, {"Cfg", "General", "Name"});
  ASSERT_EQ(name->comments.size(), 2u);
  EXPECT_EQ(name->comments[1]->text, " documents Name, line two ");
  // The moved block now stands between the setting and its comment, so the
  // comment index gives that comment to the block.
  Node* sourceId = FindNode(t.editRoot, {"Cfg", "Common", "SourceId"});
  EXPECT_TRUE(sourceId->comments.empty());
  Node* movedSource = FindNode(t.editRoot, {"Cfg", "Common", "Source"});
  ASSERT_EQ(movedSource->comments.size(), 1u);
  EXPECT_EQ(movedSource->comments[0]->text, " documents SourceId ");
  EXPECT_EQ(sourceId->parent, FindNode(t.editRoot, {"Cfg", "Common"}));
  EXPECT_EQ(t.editRoot->parent, nullptr);

  // Every editing node maps to the saving node it was copied from.
  Node* editUrl = FindNode(t.editRoot, {"Cfg", "Common", "Source", "Option", "URL"});
  ASSERT_NE(editUrl, nullptr);
  EXPECT_EQ(t.nodeMap.at(editUrl), FindNode(t.saveRoot, {"Cfg", "Repo", "Source", "Option", "URL"}));
  EXPECT_EQ(t.nodeMap.at(desc->comments[0]), FindNode(t.saveRoot, {"Cfg", "Description"})->children[0]);
}

TEST(Pipeline, UserFileMergedOntoTemplate) {
  LoadedTrees t = XmlPar(ReadFixture("ref_user.xml"), ReadFixture("ref_template.xml"));
  EXPECT_EQ(FindNode(t.saveRoot, {"Cfg", "General", "Level"})->text, "");
  EXPECT_EQ(FindNode(t.saveRoot, {"Cfg", "General", "Name"})->text, "far-too-");  // maxlength 8
  EXPECT_EQ(FindNode(t.editRoot, {"Cfg", "General", "Name"})->text, "far-too-");
  EXPECT_EQ(FindNode(t.saveRoot, {"Cfg", "Common", "SourceId"})->text, "2");
  Node* source = FindNode(t.saveRoot, {"Cfg", "Repo", "Source"});
  EXPECT_EQ(source->children[0]->children[0]->text, "");  // the user's Option without ID is not ID 0
  EXPECT_EQ(source->children[1]->children[0]->text, "http://one");

  std::string saved = PrintNodeToString(FilterAttrs(t.saveRoot), 0);
  EXPECT_EQ(saved.find("Unknown"), std::string::npos);
  EXPECT_EQ(saved.find("user's own comment"), std::string::npos);
  EXPECT_EQ(saved.find("maxlength"), std::string::npos);
  EXPECT_NE(saved.find("\t\t\t<Option ID=\"1\" name=\"one\">\n\t\t\t\t<URL>http://one</URL>\n"), std::string::npos);
  EXPECT_EQ(saved.rfind("<Cfg xmlns=\"demo\">\n\t<Description>\n\t\t<!--first line of the description-->\n", 0), 0u);
  // The editing tree keeps its metadata for display and validation.
  EXPECT_NE(FindNode(t.editRoot, {"Cfg", "General", "Name"})->FindAttr("maxlength"), nullptr);
}

TEST(Restructure, RefWithoutTargetAndSelfContainingTargetLeaveTree) {
  Tree t = ParseXML("<r><a ref=\"none\"/><b tag=\"T\"><c ref=\"T\"/></b></r>");
  walktree(t.root, findParentNode);
  std::string before = formatNode(t.root, "");
  walktree(t.root, modifyTreeByRef);
  EXPECT_EQ(formatNode(t.root, ""), before);
}

TEST(Print, LayoutAndEscaping) {
  Tree t = ParseXML(
      "<r k=\"a&amp;&quot;b\"><!--  spaced  --><e></e><v> a&lt;b&amp;\"c'\t</v>"
      "<mixed>keep<c>1</c>tail</mixed><bad>x&#1;</bad></r>");
  // Character reference &#1; is not XML 1.0: the reader stops inside <bad>.
  std::string out = PrintNodeToString(t.root, 0);
  EXPECT_EQ(out,
            "<r k=\"a&amp;&#34;b\">\n"
            "\t<!--spaced-->\n"
            "\t<e></e>\n"
            "\t<v>a&lt;b&amp;&#34;c&#39;</v>\n"
            "\t<mixed>tail\n"
            "\t\t<c>1</c>\n"
            "</mixed>\n"
            "\t<bad>x</bad>\n"
            "</r>\n");

  Node n;
  n.name.local = "s";
  n.text = std::string("a\xff") + "b\x01" + "\n" + "c";
  EXPECT_EQ(PrintNodeToString(&n, 1), "\t<s>a\xEF\xBF\xBD" "b\xEF\xBF\xBD&#xA;c</s>\n");
}

TEST(Truncate, MaxLengthInBytesNeverSplitsCharacters) {
  struct Case {
    const char* maxlength;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"0", "abcdef", "abcdef"},
      {"-3", "abcdef", "abcdef"},
      {"x", "abcdef", "abcdef"},
      {"6", "abcdef", "abcdef"},
      {"4", "abcdef", "abcd"},
      {"4", "ab\xC3\xA9" "cd", "ab\xC3\xA9"},       // é fits exactly
      {"3", "ab\xC3\xA9" "cd", "ab"},               // é would be split
      {"5", "a\xE2\x82\xAC\xE2\x82\xAC", "a\xE2\x82\xAC"},  // € is three bytes
  };
  for (const auto& c : cases) {
    Tree t = ParseXML(std::string("<r><v maxlength=\"") + c.maxlength + "\"/></r>");
    t.root->children[0]->text = c.text;
    TruncateNodeTextAccordingToMaxLength(t.root);
    EXPECT_EQ(t.root->children[0]->text, c.want) << c.maxlength << " " << c.text;
  }
}

TEST(FilterAttrs, ReplacesSharedListsLeavingCopiesIntact) {
  Tree t = ParseXML("<r xmlns=\"x\" a=\"1\"><o ID=\"1\" name=\"n\" type=\"int\" maxlength=\"3\"/></r>");
  NodeMap map;
  NodeArena arena;
  Node* copy = copyNodeTree(t.root, map, arena);
  EXPECT_EQ(copy->children[0]->attrs, t.root->children[0]->attrs);  // shared, not duplicated
  FilterAttrs(t.root);
  EXPECT_EQ(t.root->Attrs().size(), 1u);
  ASSERT_EQ(t.root->children[0]->Attrs().size(), 2u);
  EXPECT_EQ(t.root->children[0]->Attrs()[1].name.local, "name");
  EXPECT_EQ(copy->children[0]->Attrs().size(), 4u);
  EXPECT_EQ(copy->Attrs().size(), 2u);
}

TEST(FindNode, FirstMatchWithoutBacktracking) {
  Tree t = ParseXML("<r><a><x/></a><a><y/></a></r>");
  EXPECT_EQ(FindNode(t.root, {}), nullptr);
  EXPECT_EQ(FindNode(t.root, {"q"}), nullptr);
  EXPECT_EQ(FindNode(t.root, {"r"}), t.root);
  EXPECT_NE(FindNode(t.root, {"r", "a", "x"}), nullptr);
  EXPECT_EQ(FindNode(t.root, {"r", "a", "y"}), nullptr);
}

TEST(Comments, RunsBelongToThePrecedingSibling) {
  Tree t = ParseXML("<r><!--lead--><a/><!--a1--><!--a2--><b><!--only--></b><c><d/></c><!--c1--></r>");
  ParseNodeTreeToComments(t.root);
  const auto& k = t.root->children;
  EXPECT_EQ(k[1]->comments.size(), 2u);  // a
  EXPECT_EQ(k[4]->comments.size(), 1u);  // b owns its only comment
  EXPECT_EQ(k[5]->comments.size(), 1u);  // c gets the trailing comment
  EXPECT_EQ(k[5]->comments[0]->text, "c1");
  EXPECT_EQ(t.root->comments.size(), 0u);
}

}  // namespace
}  // namespace orvik::xmlparser

namespace orvik::xmlparser {
namespace {

TEST(ParseXML, HugeDocumentsAreReadUpToTheNodeLimit) {
  std::string doc = "<r>";
  for (size_t i = 0; i < kMaxNodes + 10; ++i) doc += "<a/>";
  doc += "</r>";
  Tree t = ParseXML(doc);
  EXPECT_EQ(t.root->children.size(), kMaxNodes - 1);  // the root counts too
  EXPECT_EQ(t.arena->size(), kMaxNodes + 1);  // and the placeholder made before reading
}

}  // namespace
}  // namespace orvik::xmlparser
