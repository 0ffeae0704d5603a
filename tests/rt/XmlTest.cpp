#include "rt/Xml.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

using rt::Xml;
using rt::XmlType;

namespace {

std::string errorOf(std::string_view text) {
  try {
    Xml::parse(text);
  } catch (const rt::Error& e) {
    return e.message();
  }
  return "(no error)";
}

template <class F>
std::string errorOfCall(F&& f) {
  return qntest::errorOf(f);
}

std::string readFixture(const std::string& name) { return qntest::readFixture("rt/fmt/" + name); }

}  // namespace

TEST(Xml, ParsesEachNodeKind) {
  struct Case {
    const char* text;
    XmlType type;
    const char* content;  // name of an element, value of the others
  };
  const Case cases[] = {
      {"<svg/>", XmlType::Element, "svg"},
      {"<svg:svg a='1'></svg:svg>", XmlType::Element, "svg:svg"},
      {"plain text", XmlType::PCData, "plain text"},
      {"<![CDATA[ a < b && c ]]>", XmlType::CData, " a < b && c "},
      {"<!-- note -- here -->", XmlType::Comment, " note -- here "},
      {"<!DOCTYPE html>", XmlType::DocType, "html"},
      {"<!doctype svg [ <!ENTITY a \"x\"> ]>", XmlType::DocType, "svg [ <!ENTITY a \"x\"> ]"},
      {"<?xml version=\"1.0\"?>", XmlType::ProcessingInstruction, "xml version=\"1.0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = Xml::parse(c.text);
    ASSERT_EQ(doc->type(), XmlType::Document);
    ASSERT_EQ(doc->children().size(), 1u);
    auto node = doc->firstChild();
    EXPECT_EQ(node->type(), c.type);
    EXPECT_EQ(node->get_nodeType(), static_cast<int>(c.type));
    EXPECT_EQ(c.type == XmlType::Element ? node->get_nodeName() : node->get_nodeValue(), c.content);
    EXPECT_EQ(node->get_parent(), doc);
  }
}

TEST(Xml, KeepsSeveralTopLevelNodesAndAllText) {
  auto doc = Xml::parse("<?xml version=\"1.0\"?>\n<!-- c --><a> x <b/> </a><c/>tail");
  std::vector<XmlType> kinds;
  for (auto& n : doc->children()) kinds.push_back(n->type());
  EXPECT_EQ(kinds, (std::vector<XmlType>{XmlType::ProcessingInstruction, XmlType::PCData, XmlType::Comment,
                                         XmlType::Element, XmlType::Element, XmlType::PCData}));
  EXPECT_EQ(doc->firstElement()->get_nodeName(), "a");
  auto a = doc->firstElement();
  ASSERT_EQ(a->children().size(), 3u);
  EXPECT_EQ(a->children()[0]->get_nodeValue(), " x ");
  EXPECT_EQ(a->children()[2]->get_nodeValue(), " ");
  EXPECT_TRUE(Xml::parse("")->children().empty());
}

TEST(Xml, CompactPrintAddsNothingAndRoundTrips) {
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"<conf qnversion=\"2.2.0\" themeid=\"1\"><window x=\"0\" y=\"0\" w=\"800\" h=\"600\"/></conf>",
       "<conf qnversion=\"2.2.0\" themeid=\"1\"><window x=\"0\" y=\"0\" w=\"800\" h=\"600\"/></conf>"},
      {"<a></a>", "<a/>"},
      {"<a  b = 'x'\n c=\"y\" ></a >", "<a b=\"x\" c=\"y\"/>"},
      {"<a b='say \"hi\"'/>", "<a b=\"say &quot;hi&quot;\"/>"},
      {"<p>1 &lt; 2 &amp;&amp; 3 &gt; 2</p>", "<p>1 &lt; 2 &amp;&amp; 3 &gt; 2</p>"},
      {"<p>&unknown; &#65;&#x42;&#X43;</p>", "<p>&amp;unknown; ABC</p>"},
      {"<p> a <![CDATA[<raw>]]> b </p>", "<p> a <![CDATA[<raw>]]> b </p>"},
      {"<!DOCTYPE svg [<!ENTITY e \"<g/>\">]><svg/>", "<!DOCTYPE svg [<!ENTITY e \"<g/>\">]><svg/>"},
      {"<?pi data?><!--c--><x/>\n", "<?pi data?><!--c--><x/>\n"},
      {"\xEF\xBB\xBF<a>\xC3\xA9t\xC3\xA9</a>", "<a>\xC3\xA9t\xC3\xA9</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string printed = Xml::parse(c.text)->toString();
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(Xml::parse(printed)->toString(), printed);
  }
}

TEST(Xml, DecodesPredefinedAndCharacterReferencesOnly) {
  auto doc = Xml::parse("<t a=\"&lt;&amp;&quot;&apos;&#233;\" b='&nbsp;&#0;&#xD800;&'>&gt;&#128512;&custom;</t>");
  auto t = doc->firstElement();
  EXPECT_EQ(t->get("a"), "<&\"'\xC3\xA9");
  // Unknown names, invalid code points and a bare ampersand stay as written.
  EXPECT_EQ(t->get("b"), "&nbsp;&#0;&#xD800;&");
  EXPECT_EQ(t->firstChild()->get_nodeValue(), ">\xF0\x9F\x98\x80&custom;");
}

TEST(Xml, DocTypeKeepsItsInternalSubsetForEntityReaders) {
  auto doc = Xml::parse(readFixture("entities.svg"));
  Xml::Ptr docType;
  for (auto& n : doc->children()) {
    if (n->type() == XmlType::DocType && !docType) docType = n;
  }
  ASSERT_TRUE(docType);
  const std::string& text = docType->get_nodeValue();
  EXPECT_EQ(text.rfind("svg PUBLIC", 0), 0u);
  EXPECT_EQ(text.back(), ']');
  std::string subset = text.substr(text.find('[') + 1, text.rfind(']') - text.find('[') - 1);
  std::regex entity("<!ENTITY\\s+(\\S+)\\s+\"([^\"]*)\"\\s*>");
  std::vector<std::pair<std::string, std::string>> found;
  for (std::sregex_iterator it(subset.begin(), subset.end(), entity), end; it != end; ++it) {
    found.emplace_back((*it)[1], (*it)[2]);
  }
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"dot", "<circle cx='5' cy='5' r='2'/>"},
                                                                     {"label", "a > b ]"}}));

  auto svg = doc->firstElement();
  EXPECT_EQ(svg->get_nodeName(), "svg");
  auto g = svg->elementsNamed("g").at(0);
  EXPECT_EQ(g->get("fill"), "::color::");
  EXPECT_EQ(g->firstChild()->get_nodeValue(), "&dot;");
  auto text_ = svg->elementsNamed("text").at(0);
  EXPECT_EQ(text_->firstChild()->get_nodeValue(), "Tom & Jerry &label;");
  auto script = svg->elementsNamed("script").at(0);
  EXPECT_EQ(script->firstChild()->type(), XmlType::CData);
  EXPECT_EQ(script->firstChild()->get_nodeValue(), " if a < b then print(\"<ok>\") end ");

  // An expanded entity's markup moves into the tree in place of its reference.
  auto replacement = Xml::parse(found[0].second);
  auto ref = g->firstChild();
  g->removeChild(ref);
  for (auto node : std::vector<Xml::Ptr>(replacement->children())) g->addChild(node);
  EXPECT_TRUE(replacement->children().empty());
  EXPECT_EQ(g->toString(), "<g fill=\"::color::\"><circle cx=\"5\" cy=\"5\" r=\"2\"/></g>");

  std::string printed = doc->toString();
  EXPECT_EQ(Xml::parse(printed)->toString(), printed);
}

TEST(Xml, AttributesKeepTheirOrder) {
  auto e = Xml::parse("<e b=\"1\" a=\"2\"/>")->firstElement();
  e->set("c", "3");
  e->set("b", "changed");
  EXPECT_EQ(e->attributes(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_TRUE(e->exists("a"));
  e->remove("a");
  e->remove("absent");
  EXPECT_FALSE(e->exists("a"));
  EXPECT_EQ(e->get("a"), std::nullopt);
  EXPECT_EQ(e->get("b"), "changed");
  EXPECT_EQ(e->toString(), "<e b=\"changed\" c=\"3\"/>");
  e->set("q", "<\"&'>");
  EXPECT_EQ(Xml::parse(e->toString())->firstElement()->get("q"), "<\"&'>");
}

TEST(Xml, WrongNodeKindsFailWithTheModelsMessages) {
  auto text = Xml::createPCData("t");
  auto element = Xml::createElement("e");
  auto doc = Xml::createDocument();
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { text->get("a"); }, "Bad node type, expected Element but found 1"},
      {[&] { text->set("a", "1"); }, "Bad node type, expected Element but found 1"},
      {[&] { text->get_nodeName(); }, "Bad node type, expected Element but found 1"},
      {[&] { doc->get_nodeName(); }, "Bad node type, expected Element but found 6"},
      {[&] { Xml::createComment("c")->exists("a"); }, "Bad node type, expected Element but found 3"},
      {[&] { text->addChild(element); }, "Bad node type, expected Element or Document but found 1"},
      {[&] { Xml::createCData("c")->children(); }, "Bad node type, expected Element or Document but found 2"},
      {[&] { element->get_nodeValue(); }, "Bad node type, unexpected 0"},
      {[&] { doc->set_nodeValue("x"); }, "Bad node type, unexpected 6"},
      {[&] { element->addChild(nullptr); }, "Null Object Reference"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOfCall(c.call), c.message);
}

TEST(Xml, AddingMovesANodeFromItsOldParent) {
  auto doc = Xml::parse("<a><x/><y/></a><b><z/></b>");
  auto a = doc->elements()[0];
  auto b = doc->elements()[1];
  auto x = a->firstElement();
  b->addChild(x);
  EXPECT_EQ(doc->toString(), "<a><y/></a><b><z/><x/></b>");
  EXPECT_EQ(x->get_parent(), b);

  b->insertChild(x, 0);
  EXPECT_EQ(b->toString(), "<b><x/><z/></b>");
  a->insertChild(Xml::createPCData("t"), 99);
  a->insertChild(Xml::createComment("c"), -5);
  EXPECT_EQ(a->toString(), "<a><!--c--><y/>t</a>");

  EXPECT_TRUE(b->removeChild(x));
  EXPECT_FALSE(b->removeChild(x));
  EXPECT_EQ(x->get_parent(), nullptr);
  EXPECT_EQ(b->toString(), "<b><z/></b>");

  // A node never ends up inside itself.
  b->addChild(x);
  EXPECT_NE(errorOfCall([&] { x->addChild(b); }), "(no error)");
  EXPECT_NE(errorOfCall([&] { x->addChild(x); }), "(no error)");
  EXPECT_EQ(doc->toString(), "<a><!--c--><y/>t</a><b><z/><x/></b>");
}

TEST(Xml, ChildQueriesAndRenaming) {
  auto root = Xml::parse("<r>text<i n='1'/><!--c--><j/><i n='2'/></r>")->firstElement();
  EXPECT_EQ(root->firstChild()->type(), XmlType::PCData);
  EXPECT_EQ(root->firstElement()->get("n"), "1");
  EXPECT_EQ(root->elements().size(), 3u);
  auto is = root->elementsNamed("i");
  ASSERT_EQ(is.size(), 2u);
  EXPECT_EQ(is[1]->get("n"), "2");
  EXPECT_TRUE(root->elementsNamed("none").empty());
  EXPECT_EQ(Xml::createElement("e")->firstElement(), nullptr);

  is[0]->set_nodeName("svg");
  root->firstChild()->set_nodeValue("a<b");
  EXPECT_EQ(root->toString(), "<r>a&lt;b<svg n=\"1\"/><!--c--><j/><i n=\"2\"/></r>");
}

TEST(Xml, CreatedNodesPrintAsTheirKind) {
  auto doc = Xml::createDocument();
  doc->addChild(Xml::createProcessingInstruction("xml version=\"1.0\""));
  doc->addChild(Xml::createDocType("svg"));
  auto svg = Xml::createElement("svg");
  doc->addChild(svg);
  svg->addChild(Xml::createComment(" c "));
  svg->addChild(Xml::createCData("a]b"));
  svg->addChild(Xml::createPCData("x & y"));
  EXPECT_EQ(doc->toString(), "<?xml version=\"1.0\"?><!DOCTYPE svg><svg><!-- c --><![CDATA[a]b]]>x &amp; y</svg>");
}

TEST(Xml, MalformedMarkupNamesLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"<a><b></a>", "Xml parse error: expected </b> but found </a> at line 1, column 7"},
      {"<a>\n  <b>", "Xml parse error: unclosed node <b> at line 2, column 3"},
      {"<a>\n", "Xml parse error: unclosed node <a> at line 1, column 1"},
      {"</a>", "Xml parse error: unexpected end tag </a> at line 1, column 1"},
      {"<a b>", "Xml parse error: expected = after attribute b at line 1, column 5"},
      {"<a b=1>", "Xml parse error: expected a quoted value for attribute b at line 1, column 6"},
      {"<a b=\"1>", "Xml parse error: unclosed value of attribute b at line 1, column 6"},
      {"<a b='1' b='2'/>", "Xml parse error: duplicate attribute b at line 1, column 10"},
      {"<a =\"1\"/>", "Xml parse error: bad attribute in <a> at line 1, column 4"},
      {"\xC3\xA9\xC3\xA9 < b", "Xml parse error: expected a node name after < at line 1, column 4"},
      {"<a", "Xml parse error: unclosed tag <a at line 1, column 1"},
      {"<!-- x", "Xml parse error: unclosed comment at line 1, column 1"},
      {"<![CDATA[ x", "Xml parse error: unclosed CDATA section at line 1, column 1"},
      {"<?pi", "Xml parse error: unclosed processing instruction at line 1, column 1"},
      {"<!DOCTYPE x [ <!ENTITY a \"b\"> ", "Xml parse error: unclosed DOCTYPE at line 1, column 1"},
      {"<a></ a>", "Xml parse error: expected a node name after </ at line 1, column 6"},
      {"<a></a b>", "Xml parse error: expected > to end </a at line 1, column 8"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.message) << c.text;

  std::string many = "<e";
  for (int i = 0; i < 20000; ++i) many += " a" + std::to_string(i) + "=''";
  EXPECT_EQ(Xml::parse(many + "/>")->firstElement()->attributes().size(), 20000u);
  EXPECT_EQ(errorOf(many + " a19999='x'/>"), "Xml parse error: duplicate attribute a19999 at line 1, column " +
                                                 std::to_string(many.size() + 2));
}

TEST(Xml, DeepNestingNeedsNoCallStack) {
  const int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<d>";
  text += "x";
  for (int i = 0; i < depth; ++i) text += "</d>";
  {
    auto doc = Xml::parse(text);
    EXPECT_EQ(doc->toString(), text);
  }  // the whole chain is released here
  EXPECT_EQ(errorOf(text.substr(0, text.size() - 4)), "Xml parse error: unclosed node <d> at line 1, column 1");

  // A subtree held elsewhere survives its parent.
  Xml::Ptr inner;
  {
    auto doc = Xml::parse("<a><b><c/></b></a>");
    inner = doc->firstElement()->firstElement();
  }
  EXPECT_EQ(inner->get_parent(), nullptr);
  EXPECT_EQ(inner->toString(), "<b><c/></b>");
}

TEST(Xml, SettingsDocumentPrintsAsBuilt) {
  const std::string text =
      "<conf qnversion=\"2.2.0\" themeid=\"0\" uiscale=\"1.25\" editorFontSize=\"12\">"
      "<window x=\"10\" y=\"20\" w=\"1024\" h=\"768\"/></conf>";
  auto doc = Xml::parse(text);
  EXPECT_EQ(doc->toString(), text);
  auto conf = doc->firstElement();
  EXPECT_EQ(conf->get("uiscale"), "1.25");
  EXPECT_EQ(conf->firstElement()->get_nodeName(), "window");
  EXPECT_EQ(conf->firstElement()->get("w"), "1024");
}

TEST(Xml, MarkupMadeFromATagName) {
  auto doc = Xml::parse("<circle r=\"5\" fill='red'/>");
  auto circle = doc->firstElement();
  EXPECT_EQ(circle->get_nodeName(), "circle");
  EXPECT_EQ(circle->attributes(), (std::vector<std::string>{"r", "fill"}));
  EXPECT_EQ(circle->get_parent(), doc);
  EXPECT_NE(errorOf("</>"), "(no error)");
  EXPECT_NE(errorOf("<1abc/>"), "(no error)");
}

TEST(Xml, ScriptsReachTheModelByName) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("Xml");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic xml = cls->value();
  EXPECT_EQ(rt::Reflect::field(xml, "Element"), rt::Dynamic(0));
  EXPECT_EQ(rt::Reflect::field(xml, "Document"), rt::Dynamic(6));
  rt::Dynamic doc = rt::Reflect::field(xml, "parse")("<a b='1'>t</a>");
  rt::Dynamic a = rt::Reflect::field(doc, "firstElement")();
  EXPECT_EQ(a.get("nodeName"), rt::Dynamic("a"));
  EXPECT_EQ(a.get("nodeType"), rt::Dynamic(0));
  EXPECT_EQ(rt::Reflect::field(a, "get")("b"), rt::Dynamic("1"));
  EXPECT_TRUE(rt::Reflect::field(a, "get")("zz").isNull());
  rt::Reflect::field(a, "set")("c", 2);
  rt::Reflect::setProperty(a, "nodeName", "e");
  rt::Dynamic kids = rt::Reflect::field(a, "children")();
  ASSERT_TRUE(kids.isArray());
  EXPECT_EQ(kids.asArray()->get(0).get("nodeValue"), rt::Dynamic("t"));
  EXPECT_EQ(doc.toString(), "<e b=\"1\" c=\"2\">t</e>");
}
