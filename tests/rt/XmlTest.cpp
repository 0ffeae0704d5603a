/*
 * Exercises rt::Xml as a whole: text is parsed into a tree, the tree is queried or edited, and its
 * print is compared with an exact string or parsed again. Failing input goes through errorOf,
 * which turns a thrown rt::Error into its message, so success and failure can both be checked as
 * strings. Trees are compared either by their print or by qntest::dump, which shows raw names and
 * values that escaping in a print would alter. Nodes are held through Xml::Ptr handles, and
 * several tests depend on what those handles keep alive once a parent is gone. Expected messages,
 * positions and prints are spelled out in full in most tables, so a change of wording or of column
 * counting shows up here.
 */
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
#include "rt/XmlDump.h"

using rt::Xml;
using rt::XmlType;

namespace {

std::string errorOf(std::string_view text) {
  try {
    Xml::parse(text);
  } catch (const rt::Error& e) {
    // An exception of another type is not caught here; it leaves the helper and fails the test
    // that called it.
    return e.message();
  }
  // Stands for success. Tests that leave the wording of a failure open compare against this text
  // with EXPECT_NE.
  return "(no error)";
}

// Runs any callable, where errorOf above takes markup and parses it. The separate name keeps a
// lambda from being confused with text.
template <class F>
std::string errorOfCall(F&& f) {
  return qntest::errorOf(f);
}

using qntest::dump;

std::string readFixture(const std::string& name) { return qntest::readFixture("rt/fmt/" + name); }

}  // namespace

TEST(Xml, ParsesEachNodeKind) {
  struct Case {
    const char* text;
    XmlType type;
    const char* content;  // name of an element, value of the others
  };
  // Content kinds are read inside a root "<r>", the others before a "<r/>".
  const Case cases[] = {
      {"<svg/>", XmlType::Element, "svg"},
      {"<svg:svg a='1'></svg:svg>", XmlType::Element, "svg:svg"},
      {"plain text", XmlType::PCData, "plain text"},
      {"<![CDATA[ a < b && c ]]>", XmlType::CData, " a < b && c "},
      {"<!-- note - here -->", XmlType::Comment, " note - here "},
      {"<?target some data?>", XmlType::ProcessingInstruction, "target some data"},
      {"<!DOCTYPE html>", XmlType::DocType, "html"},
      {"<!DOCTYPE svg [ <!ENTITY a \"x\"> ]>", XmlType::DocType, "svg [ <!ENTITY a \"x\"> ]"},
      {"<?xml version=\"1.0\"?>", XmlType::ProcessingInstruction, "xml version=\"1.0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Chooses where the snippet is legal. "<!DOCTYPE html>" starts with "<!" and is neither CDATA
    // nor a comment, so it goes before "<r/>"; a comment also starts with "<!" but is read inside
    // "<r>".
    bool prolog = std::string_view(c.text).substr(0, 2) == "<!" && c.type != XmlType::CData && c.type != XmlType::Comment;
    // The XML declaration has to open the text, so it joins the prolog cases. "<?target some
    // data?>" begins "<?tar" and stays inside the root.
    prolog = prolog || std::string_view(c.text).substr(0, 5) == "<?xml";
    auto doc = Xml::parse(prolog ? std::string(c.text) + "<r/>" : "<r>" + std::string(c.text) + "</r>");
    ASSERT_EQ(doc->type(), XmlType::Document);
    auto parent = prolog ? doc : doc->firstElement();
    // In the prolog the document holds the snippet and the "<r/>" after it, hence 2; inside "<r>"
    // the snippet is the sole child. The ASSERT guards the firstChild() call below.
    ASSERT_EQ(parent->children().size(), prolog ? 2u : 1u);
    auto node = parent->firstChild();
    EXPECT_EQ(node->type(), c.type);
    EXPECT_EQ(node->get_nodeType(), static_cast<int>(c.type));
    // The accessor has to match the kind: get_nodeValue() fails on an element and get_nodeName()
    // fails on the other kinds, so the choice is made before either is called.
    EXPECT_EQ(c.type == XmlType::Element ? node->get_nodeName() : node->get_nodeValue(), c.content);
    EXPECT_EQ(node->get_parent(), parent);
  }
}

TEST(Xml, KeepsEveryTopLevelNodeAndAllText) {
  // The newline after the declaration and the one after "</a>" each become a PCData child of the
  // document. Nothing stands between the comment and "<a>", so no text node appears there.
  auto doc = Xml::parse("<?xml version=\"1.0\"?>\n<!-- c --><a> x <b/> </a>\n<?end?>");
  std::vector<XmlType> kinds;
  for (auto& n : doc->children()) kinds.push_back(n->type());
  EXPECT_EQ(kinds, (std::vector<XmlType>{XmlType::ProcessingInstruction, XmlType::PCData, XmlType::Comment,
                                         XmlType::Element, XmlType::PCData, XmlType::ProcessingInstruction}));
  EXPECT_EQ(doc->firstElement()->get_nodeName(), "a");
  auto a = doc->firstElement();
  // Text that is white space alone counts as a child too: " x ", "<b/>" and " " make 3.
  ASSERT_EQ(a->children().size(), 3u);
  EXPECT_EQ(a->children()[0]->get_nodeValue(), " x ");
  EXPECT_EQ(a->children()[2]->get_nodeValue(), " ");
}

TEST(Xml, CompactPrintAddsNothingAndRoundTrips) {
  struct Case {
    const char* text;
    const char* printed;
  };
  // References are decoded once. "&#38;lt;" gives "&" followed by the plain letters "lt;", which
  // prints as "&amp;lt;" and not as "&lt;". Tab, LF and CR in an attribute print as references
  // because literal ones would read back as spaces; in text a literal CR would read back as LF.
  const Case cases[] = {
      {"<conf qnversion=\"2.2.0\" themeid=\"1\"><window x=\"0\" y=\"0\" w=\"800\" h=\"600\"/></conf>",
       "<conf qnversion=\"2.2.0\" themeid=\"1\"><window x=\"0\" y=\"0\" w=\"800\" h=\"600\"/></conf>"},
      {"<a></a>", "<a/>"},
      {"<a  b = 'x'\n c=\"y\" ></a >", "<a b=\"x\" c=\"y\"/>"},
      {"<a b='say \"hi\"'/>", "<a b=\"say &quot;hi&quot;\"/>"},
      {"<p>1 &lt; 2 &amp;&amp; 3 &gt; 2</p>", "<p>1 &lt; 2 &amp;&amp; 3 &gt; 2</p>"},
      {"<p>&#65;&#x42;&#x43;&#38;lt;</p>", "<p>ABC&amp;lt;</p>"},
      {"<p a='x&#9;y&#10;z&#13;'>1&#13;2</p>", "<p a=\"x&#9;y&#10;z&#13;\">1&#13;2</p>"},
      {"<p> a <![CDATA[<raw>]]> b </p>", "<p> a <![CDATA[<raw>]]> b </p>"},
      {"<!DOCTYPE svg [<!ENTITY e \"<g/>\">]><svg/>", "<!DOCTYPE svg [<!ENTITY e \"<g/>\">]><svg/>"},
      {"<?pi data?><!--c--><x/>\n", "<?pi data?><!--c--><x/>\n"},
      {"\xEF\xBB\xBF<a>\xC3\xA9t\xC3\xA9</a>", "<a>\xC3\xA9t\xC3\xA9</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string printed = Xml::parse(c.text)->toString();
    EXPECT_EQ(printed, c.printed);
    // The print must be a fixed point: parsing and printing it again changes nothing, even where
    // the first print differed from the input, as "<a></a>" does from "<a/>".
    EXPECT_EQ(Xml::parse(printed)->toString(), printed);
  }
}

TEST(Xml, DecodesReferencesAndNormalisesAsXmlDefines) {
  auto doc = Xml::parse(
      "<!DOCTYPE t [<!ENTITY custom \"[&#233;]\"><!ATTLIST t n NMTOKENS #IMPLIED d CDATA 'dflt'>]>"
      "<t a=\"&lt;&amp;&quot;&apos;&#233;\" b='x\ty\nz\r\nw&#10;' n='  one   two '>&gt;&#128512;&custom;\r\n.\r.</t>");
  auto t = doc->firstElement();
  // The four predefined-style references and the numeric one decode without any declaration;
  // &#233; becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(t->get("a"), "<&\"'\xC3\xA9");
  // White space in a value becomes a space, a referenced one is kept; a
  // value declared as tokens loses the spaces around and between them.
  EXPECT_EQ(t->get("b"), "x y z w\n");
  // The ATTLIST type NMTOKENS triggers this trimming. Attribute b, which has no declared type,
  // keeps one space for each white space character or CR LF pair.
  EXPECT_EQ(t->get("n"), "one two");
  // An attribute the declaration defaults comes after those written.
  EXPECT_EQ(t->attributes(), (std::vector<std::string>{"a", "b", "n", "d"}));
  EXPECT_EQ(t->get("d"), "dflt");
  // Entities of the internal subset are expanded; CR LF and CR read as LF.
  ASSERT_EQ(t->children().size(), 1u);
  // References, the expanded entity and the literal text around them merge into one PCData node,
  // which is why the child count above is 1.
  EXPECT_EQ(t->firstChild()->get_nodeValue(), ">\xF0\x9F\x98\x80[\xC3\xA9]\n.\n.");

  // An entity's markup becomes part of the tree, in text and nested.
  auto nested = Xml::parse("<!DOCTYPE r [<!ENTITY in '<i>&amp;</i>'><!ENTITY out 'a&in;b'>]><r>&out;&out;</r>");
  // Expansion is recursive: "out" gives "a", then the markup of "in", then "b". Two references in
  // a row leave "b" and "a" side by side, printed as "ba".
  EXPECT_EQ(nested->firstElement()->toString(), "<r>a<i>&amp;</i>ba<i>&amp;</i>b</r>");
  // Two decoding steps are at work. Reading the declaration turns "&#38;" into "&", so the entity
  // holds "x&#60;y"; using it in the value then decodes "&#60;" to "<". A bare "<" in the entity's
  // text would not be allowed in an attribute.
  auto attr = Xml::parse("<!DOCTYPE r [<!ENTITY q 'x&#38;#60;y'>]><r v='&q;'/>");
  EXPECT_EQ(attr->firstElement()->get("v"), "x<y");

  // Entities declared outside the document are never fetched: a reference to
  // one stays as written, in the model's raw-text form.
  auto outside = Xml::parse(
      "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ENTITY pw SYSTEM \"file:///etc/passwd\">]><r>&pw; &fromDtd;</r>");
  EXPECT_EQ(outside->firstElement()->firstChild()->get_nodeValue(), "&pw; &fromDtd;");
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
  // The subset runs from the first '[' to the last ']'. The search from the back matters because
  // the value of "label" itself contains a ']' and would cut the subset short.
  std::string subset = text.substr(text.find('[') + 1, text.rfind(']') - text.find('[') - 1);
  std::regex entity("<!ENTITY\\s+(\\S+)\\s+\"([^\"]*)\"\\s*>");
  std::vector<std::pair<std::string, std::string>> found;
  // The iterator refers to subset and entity without copying them, so both have to be named
  // variables that outlive the loop.
  for (std::sregex_iterator it(subset.begin(), subset.end(), entity), end; it != end; ++it) {
    found.emplace_back((*it)[1], (*it)[2]);
  }
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"dot", "<circle cx='5' cy='5' r='2'/>"},
                                                                     {"label", "a > b ]"}}));

  auto svg = doc->firstElement();
  EXPECT_EQ(svg->get_nodeName(), "svg");
  auto g = svg->elementsNamed("g").at(0);
  EXPECT_EQ(g->get("fill"), "::color::");
  // The parser has expanded the entities already.
  EXPECT_EQ(g->toString(), "<g fill=\"::color::\"><circle cx=\"5\" cy=\"5\" r=\"2\"/></g>");
  auto text_ = svg->elementsNamed("text").at(0);
  // Both the predefined &amp; and the declared entity have been folded into one text node, with
  // the '>' and ']' of the entity's value taken as plain characters.
  EXPECT_EQ(text_->firstChild()->get_nodeValue(), "Tom & Jerry a > b ]");
  auto script = svg->elementsNamed("script").at(0);
  EXPECT_EQ(script->firstChild()->type(), XmlType::CData);
  EXPECT_EQ(script->firstChild()->get_nodeValue(), " if a < b then print(\"<ok>\") end ");

  // A declared entity's markup read on its own moves into the tree.
  auto replacement = Xml::parse(found[0].second);
  // Takes out the circle the parser expanded, so that the final print can only be right if the
  // separately parsed one was moved in.
  g->removeChild(g->firstChild());
  // The loop walks a copy of the child list. addChild takes each node away from replacement, so
  // its own list shrinks during the loop and iterating over it directly would be invalid.
  for (auto node : std::vector<Xml::Ptr>(replacement->children())) g->addChild(node);
  EXPECT_TRUE(replacement->children().empty());
  EXPECT_EQ(g->toString(), "<g fill=\"::color::\"><circle cx=\"5\" cy=\"5\" r=\"2\"/></g>");

  std::string printed = doc->toString();
  EXPECT_EQ(Xml::parse(printed)->toString(), printed);
}

TEST(Xml, AttributesKeepTheirOrder) {
  auto e = Xml::parse("<e b=\"1\" a=\"2\"/>")->firstElement();
  e->set("c", "3");
  // Setting an attribute that exists changes its value in place, so b stays first; a new name such
  // as c goes to the end.
  e->set("b", "changed");
  EXPECT_EQ(e->attributes(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_TRUE(e->exists("a"));
  e->remove("a");
  // Removing a name that is not there is accepted and does nothing.
  e->remove("absent");
  EXPECT_FALSE(e->exists("a"));
  // An absent attribute reads as nullopt, which keeps it distinct from one that is present with an
  // empty value.
  EXPECT_EQ(e->get("a"), std::nullopt);
  EXPECT_EQ(e->get("b"), "changed");
  EXPECT_EQ(e->toString(), "<e b=\"changed\" c=\"3\"/>");
  e->set("q", "<\"&'>");
  // All five characters with a predefined reference go through a print and a parse unchanged.
  EXPECT_EQ(Xml::parse(e->toString())->firstElement()->get("q"), "<\"&'>");
}

TEST(Xml, WrongNodeKindsFailWithTheModelsMessages) {
  auto text = Xml::createPCData("t");
  auto element = Xml::createElement("e");
  auto doc = Xml::createDocument();
  struct Case {
    // The lambdas capture the three nodes above by reference, so those nodes must be declared
    // before the table and live until the loop ends.
    std::function<void()> call;
    const char* message;
  };
  // The number in a message is the integer value of the node's XmlType, such as 1 for PCData and 6
  // for Document. A Document takes children as an Element does but has no name, so the two groups
  // of messages expect different kinds.
  const Case cases[] = {
      {[&] { text->get("a"); }, "Bad node type, expected Element but found 1"},
      {[&] { text->set("a", "1"); }, "Bad node type, expected Element but found 1"},
      {[&] { text->get_nodeName(); }, "Bad node type, expected Element but found 1"},
      {[&] { doc->get_nodeName(); }, "Bad node type, expected Element but found 6"},
      {[&] { Xml::createComment("c")->exists("a"); }, "Bad node type, expected Element but found 3"},
      {[&] { text->addChild(element); }, "Bad node type, expected Element or Document but found 1"},
      {[&] { Xml::createCData("c")->children(); }, "Bad node type, expected Element or Document but found 2"},
      {[&] { element->get_nodeValue(); },
       "Bad node type, an Element (0) has no nodeValue: its text is in its children"},
      {[&] { doc->set_nodeValue("x"); }, "Bad node type, a Document (6) has no nodeValue: its text is in its children"},
      {[&] { element->addChild(nullptr); }, "Null Object Reference"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOfCall(c.call), c.message);
}

TEST(Xml, AddingMovesANodeFromItsOldParent) {
  auto doc = Xml::createDocument();
  // The element still hangs under the temporary document that parse returned; addChild detaches it
  // from there before it joins doc.
  doc->addChild(Xml::parse("<a><x/><y/></a>")->firstElement());
  doc->addChild(Xml::parse("<b><z/></b>")->firstElement());
  auto a = doc->elements()[0];
  auto b = doc->elements()[1];
  auto x = a->firstElement();
  // Adding appends at the end, so x leaves <a> and lands after <z/>.
  b->addChild(x);
  EXPECT_EQ(doc->toString(), "<a><y/></a><b><z/><x/></b>");
  EXPECT_EQ(x->get_parent(), b);

  // Inserting a node into the parent it already has moves it there and does not duplicate it: x
  // goes from index 1 to index 0.
  b->insertChild(x, 0);
  EXPECT_EQ(b->toString(), "<b><x/><z/></b>");
  // Positions outside the list are clamped: 99 appends after <y/>, and -5 below inserts at the
  // front.
  a->insertChild(Xml::createPCData("t"), 99);
  a->insertChild(Xml::createComment("c"), -5);
  EXPECT_EQ(a->toString(), "<a><!--c--><y/>t</a>");

  EXPECT_TRUE(b->removeChild(x));
  // The result tells whether the node was a child. A second removal reports false and raises no
  // error.
  EXPECT_FALSE(b->removeChild(x));
  EXPECT_EQ(x->get_parent(), nullptr);
  EXPECT_EQ(b->toString(), "<b><z/></b>");

  // A node never ends up inside itself.
  b->addChild(x);
  EXPECT_NE(errorOfCall([&] { x->addChild(b); }), "(no error)");
  EXPECT_NE(errorOfCall([&] { x->addChild(x); }), "(no error)");
  // The refused calls must leave the tree as it was: x is still the last child of b, so the check
  // has to come before any detaching.
  EXPECT_EQ(doc->toString(), "<a><!--c--><y/>t</a><b><z/><x/></b>");
}

TEST(Xml, ChildQueriesAndRenaming) {
  auto root = Xml::parse("<r>text<i n='1'/><!--c--><j/><i n='2'/></r>")->firstElement();
  EXPECT_EQ(root->firstChild()->type(), XmlType::PCData);
  EXPECT_EQ(root->firstElement()->get("n"), "1");
  // Counts both <i> elements and <j/>; the text and the comment are passed over.
  EXPECT_EQ(root->elements().size(), 3u);
  auto is = root->elementsNamed("i");
  ASSERT_EQ(is.size(), 2u);
  EXPECT_EQ(is[1]->get("n"), "2");
  EXPECT_TRUE(root->elementsNamed("none").empty());
  // With no child element the result is a null pointer, not an error, so callers can use it as a
  // loop condition.
  EXPECT_EQ(Xml::createElement("e")->firstElement(), nullptr);

  is[0]->set_nodeName("svg");
  // The value is set raw: "a<b" is stored as it stands and escaped when printed.
  root->firstChild()->set_nodeValue("a<b");
  EXPECT_EQ(root->toString(), "<r>a&lt;b<svg n=\"1\"/><!--c--><j/><i n=\"2\"/></r>");
}

TEST(Xml, CreatedNodesPrintAsTheirKind) {
  auto doc = Xml::createDocument();
  // A created node's value excludes its delimiters. The printer supplies "<?" and "?>", "<!DOCTYPE
  // " and ">", and so on for the other kinds.
  doc->addChild(Xml::createProcessingInstruction("xml version=\"1.0\""));
  doc->addChild(Xml::createDocType("svg"));
  auto svg = Xml::createElement("svg");
  doc->addChild(svg);
  svg->addChild(Xml::createComment(" c "));
  // CDATA content prints unescaped, and a single ']' in it needs no treatment, while the PCData
  // below has its '&' escaped.
  svg->addChild(Xml::createCData("a]b"));
  svg->addChild(Xml::createPCData("x & y"));
  EXPECT_EQ(doc->toString(), "<?xml version=\"1.0\"?><!DOCTYPE svg><svg><!-- c --><![CDATA[a]b]]>x &amp; y</svg>");
}

TEST(Xml, MalformedMarkupNamesLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Columns count characters, not bytes: after "<r>", two é and a space, the stray '<' is at
  // column 7, though it is the ninth byte. An unclosed element is reported where its start tag
  // begins, with the innermost open one named.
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
      {"<r>\xC3\xA9\xC3\xA9 < b</r>", "Xml parse error: expected a node name after < at line 1, column 7"},
      {"<a", "Xml parse error: unclosed tag <a at line 1, column 1"},
      {"<!-- x", "Xml parse error: unclosed comment at line 1, column 1"},
      {"<r><![CDATA[ x", "Xml parse error: unclosed CDATA section at line 1, column 4"},
      {"<?pi", "Xml parse error: unclosed processing instruction at line 1, column 1"},
      {"<!DOCTYPE x [ <!ENTITY a \"b\"> ", "Xml parse error: unclosed DOCTYPE at line 1, column 1"},
      {"<a></ a>", "Xml parse error: expected a node name after </ at line 1, column 6"},
      {"<a></a b>", "Xml parse error: expected > to end </a at line 1, column 8"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.message) << c.text;

  std::string many = "<e";
  for (int i = 0; i < 20000; ++i) many += " a" + std::to_string(i) + "=''";
  EXPECT_EQ(Xml::parse(many + "/>")->firstElement()->attributes().size(), 20000u);
  // The appended text starts with a space at column many.size() + 1, so the name of the duplicate
  // begins at many.size() + 2. The text is a single line of ASCII, which lets a byte size serve as
  // a column.
  EXPECT_EQ(errorOf(many + " a19999='x'/>"), "Xml parse error: duplicate attribute a19999 at line 1, column " +
                                                 std::to_string(many.size() + 2));
}

TEST(Xml, RefusesTextThatIsNotWellFormed) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Messages are listed without their common prefix. An error met while expanding an entity is
  // placed at the reference in the content: for &e; that is column 36, after 32 characters of
  // DOCTYPE and the 3 of "<a>", not the place inside the declaration.
  const Case cases[] = {
      {"<a>x & y</a>", "bad reference (a literal & is written &amp;) at line 1, column 6"},
      {"<a>&#x;</a>", "bad reference (a literal & is written &amp;) at line 1, column 4"},
      {"<a b=\"x<y\"/>", "'<' in the value of attribute b (write &lt;) at line 1, column 8"},
      {"<a/>\n<b/>", "a second root element <b> at line 2, column 1"},
      {"<a/>tail", "text after the root element at line 1, column 5"},
      {"head<a/>", "text outside the root element at line 1, column 1"},
      {"", "no root element at line 1, column 1"},
      {"<?xml version=\"1.0\"?>\n<!-- only -->\n", "no root element at line 3, column 1"},
      {"<a>\x01</a>", "control character U+0001 not allowed at line 1, column 4"},
      {"<a b='\x1F'/>", "control character U+001F not allowed at line 1, column 7"},
      {"<a>\xC3\x28</a>", "invalid UTF-8 at line 1, column 4"},
      {"<a>\xED\xA0\x80</a>", "invalid UTF-8 at line 1, column 4"},
      {"<a>\xC0\xAF</a>", "invalid UTF-8 at line 1, column 4"},
      {"<a>\xE2\x82</a>", "invalid UTF-8 at line 1, column 4"},
      {"<a>&#0;</a>", "reference &#0; to a character XML does not allow at line 1, column 4"},
      {"<a v='&#xD800;'/>", "reference &#xD800; to a character XML does not allow at line 1, column 7"},
      {"<a>\n<!-- a -- b --></a>", "\"--\" inside a comment at line 2, column 8"},
      {"<a>]]></a>", "\"]]>\" in text (write ]]&gt;) at line 1, column 4"},
      {"<a>&nbsp;</a>", "undeclared entity &nbsp; at line 1, column 4"},
      {"<a b=\"&x;\"/>", "undeclared entity &x; at line 1, column 7"},
      {"<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>", "entity &e; refers to itself at line 1, column 36"},
      {"<!DOCTYPE a [<!ENTITY e \"<b>\">]><a>&e;</a>", "Xml parse error: "},
      {"<a b='1'c='2'/>", "expected a space after attribute b at line 1, column 9"},
      {" <?xml version=\"1.0\"?><a/>", "XML or text declaration not at start of entity at line 1, column 2"},
      {"<!doctype a><a/>", "Xml parse error: "},
      {"\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><a/>",
       "the encoding declared, ISO-8859-1, contradicts the UTF-8 byte order mark at line 1, column 2"},
      {"<a><1abc/></a>", "expected a node name after < at line 1, column 4"},
      // CR LF and a lone CR end lines as LF does.
      {"<a>\r\n\r<b>\r\n \xC3\xA9 & </b></a>", "bad reference (a literal & is written &amp;) at line 4, column 4"},
  };
  for (const Case& c : cases) {
    std::string message = errorOf(c.text);
    // An entry that begins with the common prefix leaves the rest of the wording open, so the
    // start alone is compared. The others are completed with the prefix and must match in full.
    // The test is case-sensitive, so the message starting "XML or" belongs to the second group.
    if (std::string_view(c.message).substr(0, 5) == "Xml p") {
      EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.text << ": " << message;
    } else {
      EXPECT_EQ(message, std::string("Xml parse error: ") + c.message) << c.text;
    }
  }
}

TEST(Xml, FragmentsHoldAnyContent) {
  auto kinds = [](const Xml::Ptr& doc) {
    std::vector<XmlType> out;
    for (auto& n : doc->children()) out.push_back(n->type());
    return out;
  };
  auto text = Xml::parseFragment("hello &amp; bye");
  ASSERT_EQ(kinds(text), (std::vector<XmlType>{XmlType::PCData}));
  EXPECT_EQ(text->firstChild()->get_nodeValue(), "hello & bye");
  // The returned container is a real parent of the fragment's top-level nodes, just as a document
  // is.
  EXPECT_EQ(text->firstChild()->get_parent(), text);
  // An empty fragment is valid and has no children, whereas parse("") fails for want of a root
  // element.
  EXPECT_TRUE(Xml::parseFragment("")->children().empty());
  // Several top-level elements with text between them are accepted, and even the leading space is
  // kept as a PCData node.
  auto mixed = Xml::parseFragment(" <g/>t<!--c--><![CDATA[<]]><?p x?><h a='1'/>");
  EXPECT_EQ(kinds(mixed), (std::vector<XmlType>{XmlType::PCData, XmlType::Element, XmlType::PCData, XmlType::Comment,
                                                XmlType::CData, XmlType::ProcessingInstruction, XmlType::Element}));
  EXPECT_EQ(mixed->toString(), " <g/>t<!--c--><![CDATA[<]]><?p x?><h a=\"1\"/>");

  struct Case {
    const char* text;
    const char* message;
  };
  // Positions start at the fragment's own first character, so whatever the parser does to allow
  // rootless content must not shift them.
  const Case cases[] = {
      {"a & b", "Xml parse error: bad reference (a literal & is written &amp;) at line 1, column 3"},
      {"x\n  <a>", "Xml parse error: unclosed node <a> at line 2, column 3"},
      {"</a>", "Xml parse error: unexpected end tag </a> at line 1, column 1"},
      {"<a></b>", "Xml parse error: expected </a> but found </b> at line 1, column 4"},
      {"&e;", "Xml parse error: undeclared entity &e; at line 1, column 1"},
      {"\x01", "Xml parse error: control character U+0001 not allowed at line 1, column 1"},
  };
  for (const Case& c : cases) {
    // The qualified name is needed: the unqualified errorOf of this file would take text and call
    // Xml::parse.
    std::string message = qntest::errorOf([&] { Xml::parseFragment(c.text); });
    EXPECT_EQ(message, c.message) << c.text;
  }
  EXPECT_NE(qntest::errorOf([] { Xml::parseFragment("<!DOCTYPE a><a/>"); }), "(no error)");
}

TEST(Xml, OtherEncodingsReadIntoUtf8) {
  // In Latin-1 the single byte E9 is é; in the tree it is held as the UTF-8 pair C3 A9.
  auto latin = Xml::parse("<?xml version='1.0' encoding='ISO-8859-1'?><a b='\xE9'>\xE9t\xE9</a>");
  EXPECT_EQ(latin->firstElement()->get("b"), "\xC3\xA9");
  // The print is UTF-8, so its declaration names no other encoding.
  EXPECT_EQ(latin->toString(), "<?xml version=\"1.0\"?><a b=\"\xC3\xA9\">\xC3\xA9t\xC3\xA9</a>");

  // Builds little-endian UTF-16 with its byte order mark. '*' is a placeholder for one character
  // beyond ASCII: U+00E9 is written as the bytes E9 00, low byte first.
  auto utf16 = [](std::string_view ascii, char16_t extra) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
      char16_t u = c == '*' ? extra : static_cast<char16_t>(c);
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    }
    return out;
  };
  auto doc = Xml::parse(utf16("<!DOCTYPE a [<!ENTITY e '*'>]><a x='&e;'>*</a>", u'\u00E9'));
  EXPECT_EQ(doc->firstElement()->get("x"), "\xC3\xA9");
  EXPECT_EQ(doc->firstElement()->firstChild()->get_nodeValue(), "\xC3\xA9");
  // For UTF-16 input the DocType value is the name alone, while the entity declared in the subset
  // has still been expanded above.
  EXPECT_EQ(doc->firstChild()->get_nodeValue(), "a");
  // Positions count characters there too.
  EXPECT_EQ(errorOf(utf16("<a>\n*<b></a>", u'\u00E9')), "Xml parse error: mismatched tag at line 2, column 7");
}

TEST(Xml, PrintReadsBackInTheEncodingItDeclares) {
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      // What the declared encoding cannot hold is written as references.
      {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a b=\"&#160;\">&#233;&#x1F600;</a>",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a b=\"&#160;\">&#233;&#128512;</a>"},
      {"<?xml version='1.0' encoding='us-ascii' standalone='yes'?><a>&lt;&#65;</a>",
       "<?xml version='1.0' encoding='us-ascii' standalone='yes'?><a>&lt;A</a>"},
      // The subset keeps its text; what an entity brings in is escaped.
      {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><!DOCTYPE a [<!ENTITY e \"&#233;\">]><a>&e;</a>",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><!DOCTYPE a [<!ENTITY e \"&#233;\">]><a>&#233;</a>"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA9</a>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA9</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Xml::Ptr doc = Xml::parse(c.text);
    std::string printed = doc->toString();
    EXPECT_EQ(printed, c.printed);
    // Comparing dumps as well as prints shows that a reference written for the declared encoding
    // reads back to the same raw value, here on the whole tree, declaration included.
    EXPECT_EQ(dump(*Xml::parse(printed)), dump(*doc));
  }

  // Trees a script builds, under each declaration the parser accepts.
  struct Built {
    const char* declaration;
    const char* comment;
    const char* printed;
  };
  // Under ISO-8859-1 and US-ASCII, characters beyond ASCII print as references, é as &#233; and €
  // as &#8364;, even though Latin-1 could hold é. Under UTF-16 the output is UTF-8, so the
  // encoding is dropped from the declaration while standalone stays.
  const Built built[] = {
      {"xml version=\"1.0\" encoding=\"ISO-8859-1\"", "c",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!--c--><r t=\"&#233;&#8364;\">&#233;&#8364;</r>"},
      // No reference can stand in a comment: the print is UTF-8 and says so.
      {"xml version=\"1.0\" encoding=\"US-ASCII\"", "\xC3\xA9",
       "<?xml version=\"1.0\"?><!--\xC3\xA9--><r t=\"\xC3\xA9\xE2\x82\xAC\">\xC3\xA9\xE2\x82\xAC</r>"},
      {"xml version=\"1.0\" encoding = 'UTF-16' standalone=\"no\"", "c",
       "<?xml version=\"1.0\" standalone=\"no\"?><!--c--><r t=\"\xC3\xA9\xE2\x82\xAC\">\xC3\xA9\xE2\x82\xAC</r>"},
      {"xml version=\"1.0\" encoding=\"UTF-16LE\"", "c",
       "<?xml version=\"1.0\"?><!--c--><r t=\"\xC3\xA9\xE2\x82\xAC\">\xC3\xA9\xE2\x82\xAC</r>"},
  };
  for (const Built& b : built) {
    SCOPED_TRACE(b.declaration);
    auto doc = Xml::createDocument();
    doc->addChild(Xml::createProcessingInstruction(b.declaration));
    doc->addChild(Xml::createComment(b.comment));
    auto r = Xml::createElement("r");
    r->set("t", "\xC3\xA9\xE2\x82\xAC");
    r->addChild(Xml::createPCData("\xC3\xA9\xE2\x82\xAC"));
    doc->addChild(r);
    std::string printed = doc->toString();
    EXPECT_EQ(printed, b.printed);
    Xml::Ptr back = Xml::parse(printed);
    // The root alone is compared, because the printed declaration may have lost its encoding and
    // whole documents would then differ.
    EXPECT_EQ(dump(*back->firstElement()), dump(*r));
    // Index 1 is the comment: the print puts no white space after the declaration, so no text node
    // comes between them.
    EXPECT_EQ(back->children()[1]->get_nodeValue(), b.comment);
  }
}

TEST(Xml, EntityExpansionIsBounded) {
  // Each level refers ten times to the one below: 10^9 copies at the top.
  std::string subset = "<!ENTITY l0 \"lol\">";
  // Level i is ten references to level i-1, so l1 is 30 characters and l9 would be 3 * 10^9, from
  // a subset of well under a thousand characters.
  for (int i = 1; i <= 9; ++i) {
    subset += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) subset += "&l" + std::to_string(i - 1) + ";";
    subset += "\">";
  }
  std::string text = "<!DOCTYPE r [" + subset + "]>\n<r>&l9;</r>";
  // rfind with position 0 tests for a prefix, leaving the limit's wording and the position free.
  EXPECT_EQ(errorOf(text).rfind("Xml parse error: entity expansion over the limit", 0), 0u) << errorOf(text);
  // The same in an attribute value.
  EXPECT_EQ(errorOf("<!DOCTYPE r [" + subset + "]><r a='&l9;'/>").rfind("Xml parse error: entity expansion over", 0), 0u);
  // Levels that stay within the limit expand in full.
  auto doc = Xml::parse("<!DOCTYPE r [" + subset + "]>\n<r>&l4;</r>");
  // l4 stands for 10^4 copies of the 3 letters "lol", which end up in one text node of 30000.
  EXPECT_EQ(doc->firstElement()->firstChild()->get_nodeValue().size(), 30000u);
}

TEST(Xml, DeepNestingNeedsNoCallStack) {
  const int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<d>";
  text += "x";
  for (int i = 0; i < depth; ++i) text += "</d>";
  {
    // The inner scope makes the release part of the test: destroying 200000 nested nodes by
    // recursion could exhaust the stack, as parsing or printing them that way could.
    auto doc = Xml::parse(text);
    EXPECT_EQ(doc->toString(), text);
  }  // the whole chain is released here
  // Cutting the last 4 characters drops one "</d>", which leaves the outermost element open; hence
  // column 1.
  EXPECT_EQ(errorOf(text.substr(0, text.size() - 4)), "Xml parse error: unclosed node <d> at line 1, column 1");

  // A subtree held elsewhere survives its parent.
  Xml::Ptr inner;
  {
    auto doc = Xml::parse("<a><b><c/></b></a>");
    inner = doc->firstElement()->firstElement();
  }
  // The parent link is cleared when the parent goes, so a surviving subtree becomes a root of its
  // own and does not point at freed memory.
  EXPECT_EQ(inner->get_parent(), nullptr);
  EXPECT_EQ(inner->toString(), "<b><c/></b>");
}

// A script builds a deep tree one addChild at a time, from the top or from
// the bottom; a chain of a million elements builds, prints and goes, and a
// node still never ends up inside itself, however deep the two stand.
TEST(Xml, ChainsOfAMillionBuildFromEitherEndAndKeepTheirChecks) {
  const int depth = 1000000;
  const std::string inside = "Bad node: a node cannot be added inside itself";
  Xml::Ptr root = Xml::createElement("d");
  Xml::Ptr middle, deepest = root;
  for (int i = 1; i < depth; ++i) {
    Xml::Ptr child = Xml::createElement("d");
    deepest->addChild(child);
    deepest = child;
    // middle has depth / 2 elements above it and starts a lower half of the same length, which the
    // size checks further down rely on.
    if (i == depth / 2) middle = child;
  }
  Xml::Ptr bottomUp = Xml::createElement("u");
  // Building from the bottom puts an ever taller subtree under a fresh parent. The check for
  // cycles must not walk that whole subtree at every step, or a million steps would take quadratic
  // time.
  for (int i = 1; i < depth; ++i) {
    Xml::Ptr parent = Xml::createElement("u");
    parent->addChild(bottomUp);
    bottomUp = parent;
  }
  std::string text = root->toString();
  // All elements but the innermost print as "<d>" and "</d>", 7 characters; the innermost is
  // "<d/>", 4. That is 7 * (depth - 1) + 4 = 7 * depth - 3.
  EXPECT_EQ(text.size(), std::size_t(depth) * 7 - 3);  // <d>...<d/>...</d>
  EXPECT_EQ(text.substr(text.size() - 8), "</d></d>");
  EXPECT_EQ(bottomUp->toString().size(), std::size_t(depth) * 7 - 3);

  EXPECT_EQ(errorOfCall([&] { deepest->addChild(root); }), inside);
  EXPECT_EQ(errorOfCall([&] { deepest->insertChild(middle, 0); }), inside);
  EXPECT_EQ(errorOfCall([&] { middle->addChild(middle); }), inside);
  EXPECT_EQ(errorOfCall([&] { root->firstElement()->addChild(root); }), inside);
  // Goes two levels up and two down again to confirm that the refused calls left middle's links
  // intact in both directions.
  EXPECT_EQ(middle->get_parent()->get_parent()->firstElement()->firstElement(), middle);

  // The lower half moves to the bottom of the other chain, and back.
  Xml::Ptr above = middle->get_parent();
  // Walks to the lowest <u>; firstElement() returns null there and ends the loop.
  Xml::Ptr other = bottomUp;
  while (other->firstElement()) other = other->firstElement();
  other->addChild(middle);
  EXPECT_EQ(middle->get_parent(), other);
  // After the move, deepest has bottomUp among its ancestors, so the check must follow the new
  // parent links and not an answer remembered from the old chain.
  EXPECT_EQ(errorOfCall([&] { deepest->addChild(bottomUp); }), inside);
  // One and a half million elements now hang in this chain. The names are one letter long in both
  // halves, so the same formula holds: 7 * 1500000 - 3.
  EXPECT_EQ(bottomUp->toString().size(), std::size_t(depth + depth / 2) * 7 - 3);
  EXPECT_EQ(root->toString().size(), std::size_t(depth / 2) * 7 - 3);
  // above lost its one child in the move, so index 0 is the only position, and the original text
  // comes back in full.
  above->insertChild(middle, 0);
  EXPECT_EQ(root->toString(), text);
  // These handles are dropped one by one so that the long chains are released while middle still
  // keeps the lower half, and deepest must stay usable.
  above.reset();
  root.reset();
  bottomUp.reset();
  other.reset();
  EXPECT_EQ(deepest->toString(), "<d/>");
}

TEST(Xml, SettingsDocumentPrintsAsBuilt) {
  const std::string text =
      "<conf qnversion=\"2.2.0\" themeid=\"0\" uiscale=\"1.25\" editorFontSize=\"12\">"
      "<window x=\"10\" y=\"20\" w=\"1024\" h=\"768\"/></conf>";
  auto doc = Xml::parse(text);
  // The input already has the printer's form, with double quotes, no added white space and "/>"
  // for empty elements, so it must come back byte for byte.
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
  // The wording is left open here; what counts is that an empty or digit-led tag name is refused.
  EXPECT_NE(errorOf("</>"), "(no error)");
  EXPECT_NE(errorOf("<1abc/>"), "(no error)");
}

TEST(Xml, ScriptsReachTheModelByName) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("Xml");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic xml = cls->value();
  // Scripts see the node kinds as the same integers that the error messages print, 0 for Element
  // and 6 for Document.
  EXPECT_EQ(rt::Reflect::field(xml, "Element"), rt::Dynamic(0));
  EXPECT_EQ(rt::Reflect::field(xml, "Document"), rt::Dynamic(6));
  // field() yields a method as a callable value, which is invoked at once with script arguments.
  rt::Dynamic doc = rt::Reflect::field(xml, "parse")("<a b='1'>t</a>");
  rt::Dynamic a = rt::Reflect::field(doc, "firstElement")();
  EXPECT_EQ(a.get("nodeName"), rt::Dynamic("a"));
  EXPECT_EQ(a.get("nodeType"), rt::Dynamic(0));
  EXPECT_EQ(rt::Reflect::field(a, "get")("b"), rt::Dynamic("1"));
  // The nullopt of an absent attribute reaches a script as null.
  EXPECT_TRUE(rt::Reflect::field(a, "get")("zz").isNull());
  // The integer argument is stored as attribute text, which the final print shows as c="2".
  rt::Reflect::field(a, "set")("c", 2);
  rt::Reflect::setProperty(a, "nodeName", "e");
  rt::Dynamic kids = rt::Reflect::field(a, "children")();
  ASSERT_TRUE(kids.isArray());
  EXPECT_EQ(kids.asArray()->get(0).get("nodeValue"), rt::Dynamic("t"));
  // Printing doc shows the edits made through a, so both script values refer to the same tree and
  // not to copies.
  EXPECT_EQ(doc.toString(), "<e b=\"1\" c=\"2\">t</e>");
}
