/*
 * Checks the scriptable DOM over parsed XML: attributes, moving nodes, listeners, lookup by id,
 * and the element objects bound to DOM elements. A DOMElement wraps an XML node and keeps its own
 * child list and level, so the tests compare both trees after a change. Changes are reported
 * through the element's event dispatcher, which Notices records as text. Element objects come in a
 * later step and depend on their parents already having one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/svg/ElementType.h"
#include "format/svg/SVGData.h"
#include "format/svg/SVGEvent.h"
#include "format/svg/dom/DOMDocument.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/DisplayElement.h"
#include "format/svg/element/Element.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Reflect.h"
#include "rt/Xml.h"
#include "support/TestUtil.h"

using format::svg::ElementType;
using format::svg::SVGData;
using format::svg::SVGEvent;
using format::svg::dom::DOMDocument;
using format::svg::dom::DOMElement;
using format::svg::dom::DOMElementPtr;
using format::svg::element::DisplayElement;
using format::svg::element::Element;
using qntest::errorOf;

namespace {

// A DOM tree over a parsed document, each DOM element with the id of its
// XML element, as the loader leaves it (without element objects).
struct Tree {
  // Declared before root and all, and parsed before the constructor body walks it.
  rt::Xml::Ptr doc;
  DOMElementPtr root;
  std::vector<DOMElementPtr> all;  // pre-order

  explicit Tree(const std::string& text) : doc(rt::Xml::parse(text)) { root = build(nullptr, doc->firstElement()); }

  DOMElementPtr build(const DOMElementPtr& parent, const rt::Xml::Ptr& node) {
    DOMElementPtr d = DOMElement::create(parent, node);
    d->id = node->get("id");
    if (node->get_nodeName() == "svg") d->type = ElementType::elmSvg;
    if (node->get_nodeName() == "foreignObject") d->type = ElementType::elmForeignObject;
    // Added before its children are visited, which makes the list pre-order; tests rely on that
    // when they pick all[2] or all[3].
    all.push_back(d);
    for (const rt::Xml::Ptr& c : node->elements()) build(d, c);
    return d;
  }

  DOMElementPtr named(const std::string& id) const {
    for (const auto& d : all)
      if (d->id == id) return d;
    // Ids may repeat, in which case the first match in pre-order is returned; null means there was
    // none.
    return nullptr;
  }
};

// Records the "change" and "added" notices of a DOM element.
struct Notices {
  std::vector<std::string> seen;
  explicit Notices(const DOMElementPtr& d) {
    d->_event->addEventListener("change", [this](SVGEvent& e) {
      // For "change" the target is the attribute's name as a string; for "added" it is the child
      // element.
      seen.push_back("change " + e.svgTarget.asString() + " on " + e.svgCurrentTarget.toString());
    });
    d->_event->addEventListener("added", [this](SVGEvent& e) {
      seen.push_back("added " + e.svgTarget.toString() + " to " + e.svgCurrentTarget.toString());
    });
  }
};

DOMDocument documentOf(const DOMElementPtr& root) {
  auto svg = std::make_shared<SVGData>();
  // Lookups start from this root, so no file has to be loaded.
  svg->mRoot = root;
  return DOMDocument(svg);
}

// Each call gives a separate function object, and listener lists tell two of them apart although
// they do the same.
rt::Dynamic fn() {
  return rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(); });
}

}  // namespace

TEST(DOMElement, AttributeChangesAreAnnouncedOnlyWhenRealAndLoaded) {
  Tree t(R"(<svg id="r"><rect id="a" x="1"/></svg>)");
  DOMElementPtr a = t.named("a");
  Notices n(a);

  // The new value is compared as text with the stored one, and equal text sends no notice.
  a->setAttribute("x", rt::Dynamic(std::string("1")));  // same text: nothing
  a->setAttribute("x", rt::Dynamic(5));
  EXPECT_EQ(a->getAttribute("x"), "5");
  a->removeAttribute("absent");  // still announced
  // The namespace is not part of the key: the value stored under "ns" is found again with a null
  // namespace.
  a->setAttributeNS(rt::Dynamic(std::string("ns")), "y", rt::Dynamic(2.5));
  EXPECT_EQ(a->getAttributeNS(rt::Dynamic(), "y"), "2.5");
  EXPECT_TRUE(a->hasAttributeNS(rt::Dynamic(), "y"));
  EXPECT_EQ(n.seen, (std::vector<std::string>{"change x on DOMElement a", "change absent on DOMElement a",
                                              "change y on DOMElement a"}));

  // Null is refused before anything is written; the old "5" is still there two checks later.
  EXPECT_EQ(errorOf([&] { a->setAttribute("x", rt::Dynamic()); }), "Invalid value for <rect> attribute x=\"null\"");
  EXPECT_EQ(errorOf([&] { a->setAttributeNS(rt::Dynamic(), "x", rt::Dynamic()); }),
            "Invalid value for <rect> attribute x=\"null\"");
  EXPECT_EQ(a->getAttribute("x"), "5");

  a->isOrphan = true;  // detached elements change their XML silently
  a->setAttribute("x", rt::Dynamic(7));
  EXPECT_EQ(a->getAttribute("x"), "7");
  EXPECT_EQ(n.seen.size(), 3u);
}

TEST(DOMElement, NodeKindAndMissingNodeErrors) {
  DOMElementPtr text = DOMElement::create(nullptr, rt::Xml::createPCData("hi"), true);
  // The kind of the node is checked before access, and the number in the message is that kind.
  EXPECT_EQ(errorOf([&] { text->get_nodeName(); }), "Bad node type, expected Element but found 1");
  EXPECT_EQ(errorOf([&] { text->getAttribute("x"); }), "Bad node type, expected Element but found 1");
  // With no node at all the error is the runtime's null error, not the one about the kind.
  DOMElementPtr none = DOMElement::create(nullptr, nullptr, true);
  EXPECT_EQ(errorOf([&] { none->hasAttribute("x"); }), "Null Object Reference");
  EXPECT_EQ(errorOf([&] { none->removeAttribute("x"); }), "Null Object Reference");
}

TEST(DOMElement, AppendChildMovesTheElementAndKeepsTheLiveList) {
  Tree t(R"(<svg id="r"><g id="g"/><g id="h"><rect id="a"><title id="t"/></rect></g></svg>)");
  DOMElementPtr g = t.named("g"), h = t.named("h"), a = t.named("a");
  Notices n(g);
  // Fetched before any child is added, so the length of 1 below proves that this is the element's
  // own list and not a snapshot.
  auto live = g->get_childNodes();

  g->appendChild(rt::Dynamic());  // nothing
  EXPECT_EQ(errorOf([&] { g->appendChild(rt::Dynamic(3)); }), "Unknown child type");
  g->appendChild(a->self());
  EXPECT_EQ(live->length(), 1u);
  EXPECT_EQ(a->get_parentNode(), g);
  EXPECT_EQ(a->xml->get_parent(), g->xml);
  EXPECT_TRUE(h->xml->children().empty());
  // Appending first takes the element out of its old parent, in the child list as well as in the
  // XML.
  EXPECT_EQ(h->children->length(), 0u);  // one element, one place
  EXPECT_EQ(n.seen, std::vector<std::string>{"added DOMElement a to DOMElement g"});
  EXPECT_EQ(t.root->xml->toString(), R"(<svg id="r"><g id="g"><rect id="a"><title id="t"/></rect></g><g id="h"/></svg>)");

  // Appended one level deeper, the whole subtree's levels follow.
  h->appendChild(g->self());
  // h is at level 1, so g moves to 2, a to 3 and t to 4. Updating g alone would leave its
  // descendants at stale levels.
  EXPECT_EQ(a->_level, 3);
  EXPECT_EQ(t.named("t")->_level, 4);

  // An ancestor (or the element itself) is refused and nothing moves.
  for (const DOMElementPtr& target : {a, t.named("t")}) {
    // a and t both lie below h. Accepting the move would cut the loop off from the root, so the
    // check has to come before any detaching.
    EXPECT_EQ(errorOf([&] { target->appendChild(h->self()); }), "Bad node: a node cannot be added inside itself");
  }
  EXPECT_EQ(errorOf([&] { a->appendChild(a->self()); }), "Bad node: a node cannot be added inside itself");
  EXPECT_EQ(h->get_parentNode(), t.root);
  EXPECT_EQ(t.root->xml->toString(), R"(<svg id="r"><g id="h"><g id="g"><rect id="a"><title id="t"/></rect></g></g></svg>)");

  // A child without a node, or a receiver that is text, changes nothing.
  DOMElementPtr empty = DOMElement::create(nullptr, nullptr, true);
  // The failure must come before the lists change, which the last two checks confirm: a is still
  // the one child of g.
  EXPECT_EQ(errorOf([&] { g->appendChild(empty->self()); }), "Null Object Reference");
  DOMElementPtr text = DOMElement::create(nullptr, rt::Xml::createPCData("x"), true);
  EXPECT_EQ(errorOf([&] { text->appendChild(a->self()); }), "Bad node type, expected Element or Document but found 1");
  EXPECT_EQ(a->get_parentNode(), g);
  EXPECT_EQ(g->children->length(), 1u);
}

TEST(DOMElement, ListenersByLowerCaseTypeWithoutDuplicates) {
  Tree t("<svg/>");
  DOMElementPtr r = t.root;
  rt::Dynamic f = fn(), g = fn();
  // The type is lowered before it is stored, so this and the next call name the same list, and the
  // repeated function is not added twice.
  r->addEventListener(rt::Dynamic(std::string("CLICK")), f);
  r->addEventListener(rt::Dynamic(std::string("click")), f);
  r->addEventListener(rt::Dynamic(std::string("click")), g);
  // A null type or a null listener is ignored and creates no key, hence the size of 1 below.
  r->addEventListener(rt::Dynamic(), f);
  r->addEventListener(rt::Dynamic(std::string("click")), rt::Dynamic());
  ASSERT_TRUE(r->_events->get("click").asArray());
  EXPECT_EQ(r->_events->get("click").asArray()->length(), 2u);
  EXPECT_EQ(r->_events->size(), 1u);

  r->removeEventListener(rt::Dynamic(std::string("Click")), f);
  // Removing a listener that is gone, or one of a type without a list, does nothing.
  r->removeEventListener(rt::Dynamic(std::string("click")), f);  // gone already
  r->removeEventListener(rt::Dynamic(std::string("keyup")), g);  // no list
  r->removeEventListener(rt::Dynamic(std::string("click")), g);
  ASSERT_TRUE(r->_events->has("click"));  // the list stays, empty
  EXPECT_EQ(r->_events->get("click").asArray()->length(), 0u);
}

TEST(DOMElement, HandlerPropertiesByNameStoreWhatScriptsSet) {
  Tree t("<svg/>");
  rt::Dynamic d = t.root->self();
  for (const char* name : DOMElement::HANDLER_NAMES) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(rt::Reflect::getProperty(d, name).isNull());
    rt::Dynamic h = fn();
    EXPECT_EQ(rt::Reflect::setProperty(d, name, h), h);
    EXPECT_EQ(rt::Reflect::getProperty(d, name), h);
    // The same handler is reached through the generated accessor method, so property and method
    // must read the same storage.
    EXPECT_EQ(rt::Reflect::callMethod(d, rt::Reflect::field(d, std::string("get_") + name), {}), h);
    rt::Reflect::setProperty(d, name, rt::Dynamic());  // a null handler is stored too
    // Setting null keeps the key with a null value; it does not delete the entry.
    EXPECT_TRUE(t.root->_staticEvents->has(name));
    EXPECT_TRUE(t.root->getEvent(name).isNull());
  }
  // Unlike addEventListener, static handlers keep the name as written, so "onClick" and "onclick"
  // are separate entries.
  t.root->setStaticEvent("onClick", fn());  // keys are case-sensitive
  EXPECT_TRUE(t.root->getEvent("onclick").isNull());
  EXPECT_FALSE(t.root->getEvent("onClick").isNull());
}

TEST(DOMElement, TextFormAndGeometryFallbacks) {
  Tree t(R"(<svg><rect id="a"/><rect id=""/></svg>)");
  EXPECT_EQ(t.all[1]->toString(), "DOMElement a");
  // An empty id is treated like a missing one in the text form.
  EXPECT_EQ(t.all[2]->toString(), "DOMElement");
  EXPECT_EQ(t.root->toString(), "DOMElement");
  // Geometry comes from the bound element object. Without one, or with one that cannot be
  // displayed, x and width are null, while offsetWidth gives 0.
  EXPECT_TRUE(t.all[1]->get_x().isNull());  // no element object
  Element::create<Element>(t.all[1]);
  EXPECT_TRUE(t.all[1]->get_width().isNull());  // not displayable
  EXPECT_EQ(t.all[1]->get_offsetWidth(), 0);
}

TEST(DOMDocument, FindsByIdInPreOrderRootFirst) {
  Tree t(R"(<svg id="x"><g id="g"><rect id="dup"/><foreignObject id="fo"><rect id="hidden"/></foreignObject></g>)"
         R"(<rect id="dup"/><rect id="x"/></svg>)");
  DOMDocument doc = documentOf(t.root);
  EXPECT_EQ(doc.get_documentElement(), t.root);
  EXPECT_EQ(doc.getElementById("x"), t.root);
  // Pre-order finds the copy inside g before the later sibling of the root's own level.
  EXPECT_EQ(doc.getElementById("dup"), t.all[2]);
  EXPECT_EQ(doc.getElementById("fo"), t.all[3]);
  // The foreignObject itself can be found, but the search does not go down into it.
  EXPECT_EQ(doc.getElementById("hidden"), nullptr);
  EXPECT_EQ(doc.getElementById("nothing"), nullptr);
  // Only descendants are compared, so getElementById has to test the root on its own. The two
  // elements called "x" lie outside this group.
  EXPECT_EQ(doc.findChildInGroup(t.all[1], "x"), nullptr);  // the group itself is not compared
  EXPECT_EQ(errorOf([&] { doc.findChildInGroup(nullptr, "x"); }), "Null Object Reference");
  // This entry is not a DOM element and spoils the tree for later lookups, so it comes last. A
  // search that finds no match runs into it.
  t.root->children->push(rt::Dynamic(1));
  EXPECT_EQ(errorOf([&] { doc.getElementById("nothing"); }), "Null Object Reference");
  EXPECT_EQ(errorOf([] { DOMDocument(nullptr); }), "Null Object Reference");
}

TEST(DOMDocument, CreatesDetachedElementsAndTextNodes) {
  Tree t("<svg/>");
  DOMDocument doc = documentOf(t.root);
  DOMElementPtr c = doc.createElementNS(rt::Dynamic(std::string("http://www.w3.org/2000/svg")), "circle");
  EXPECT_EQ(c->get_nodeName(), "circle");
  // A created element starts as an orphan at level 0 with no parent in either tree; it becomes
  // part of the document when it is appended.
  EXPECT_TRUE(c->isOrphan);
  EXPECT_EQ(c->_level, 0);
  EXPECT_EQ(c->get_parentNode(), nullptr);
  EXPECT_EQ(c->xml->get_parent(), nullptr);
  // The root has no id here, and an absent id equals an absent id.
  EXPECT_EQ(doc.getElementById(std::nullopt), t.root);  // null ids match

  EXPECT_EQ(doc.createElement("svg:rect")->get_nodeName(), "svg:rect");
  // A name is only a name: markup in it is refused, not parsed.
  for (const char* bad : {"rect onclick=\"evil()\"", "1bad", "", "a>b", "a/"}) {
    EXPECT_EQ(errorOf([&] { doc.createElement(bad); }), std::string("Invalid element name: ") + bad);
  }

  DOMElementPtr text = doc.createTextNode("hello");
  EXPECT_EQ(text->xml->type(), rt::XmlType::PCData);
  EXPECT_EQ(errorOf([&] { text->get_nodeName(); }), "Bad node type, expected Element but found 1");
  EXPECT_EQ(doc.createTextNode("<g/>")->get_nodeName(), "g");
  DOMElementPtr empty = doc.createTextNode("");
  // Empty text yields no XML node, so the wrapper exists but access to its attributes fails.
  EXPECT_EQ(empty->xml, nullptr);
  EXPECT_EQ(errorOf([&] { empty->getAttribute("x"); }), "Null Object Reference");
}

TEST(Element, BindsToItsDomAndFindsItsOwnerSvg) {
  Tree t(R"(<svg id="root"><rect id="a"/><g id="g"><rect id="b"/><svg id="inner"><rect id="c"/></svg></g></svg>)");
  auto make = [&](const std::string& id) { return Element::create<Element>(t.named(id)); };
  auto root = make("root");
  EXPECT_EQ(root->get_ownerSVG(), nullptr);
  EXPECT_EQ(t.root->element, root);
  EXPECT_EQ(root->get_dom(), t.root);

  // The owner is worked out while the element is created, by way of the parent's element object.
  // Building "g" further down is what makes the second attempt succeed.
  EXPECT_EQ(errorOf([&] { make("b"); }), "Null Object Reference");  // its "g" has no element object yet
  EXPECT_EQ(make("a")->get_ownerSVG(), t.root);
  make("g");
  EXPECT_EQ(make("b")->get_ownerSVG(), t.root);
  make("inner");
  // The nearest enclosing svg is the owner, not the outermost one.
  EXPECT_EQ(make("c")->get_ownerSVG(), t.named("inner"));

  // Created with the orphan flag set; binding an element object to it clears the flag.
  DOMElementPtr script = DOMElement::create(t.root, rt::Xml::createElement("script"), true);
  auto s = Element::create<Element>(script);
  EXPECT_EQ(script->element, s);
  EXPECT_FALSE(script->isOrphan);
  s->setAttribute("x");  // the base re-reads nothing
}

TEST(DisplayElement, DomLengthRecords) {
  Tree t(R"(<svg><rect id="a" x="10mm"/></svg>)");
  // The root gets its element object first, because the owner lookup of "a" needs it.
  Element::create<Element>(t.root);
  auto a = Element::create<DisplayElement>(t.named("a"));
  EXPECT_TRUE(a->matrixTransform->isIdentity());
  EXPECT_EQ(a->styles, nullptr);
  EXPECT_TRUE(a->getDOMX().isNull());

  // The text is chosen in this order: the element's own attribute, then the text passed in, then
  // the number itself. "x" is present as 10mm, so it wins over "5"; "width" is absent, so "100%"
  // is used.
  struct Case {
    double value;
    std::string name;
    std::optional<std::string> text;
    std::string expect;
  } cases[] = {{37.8, "x", std::nullopt, "10mm"}, {37.8, "x", "5", "10mm"}, {5, "y", std::nullopt, "5"},
               {0.5, "y", std::nullopt, "0.5"},   {1e20, "y", std::nullopt, "1e+20"},
               {120, "width", "100%", "100%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    rt::Dynamic r = a->getDOMFloatValue(c.value, c.name, c.text);
    rt::Dynamic base = r.get("baseVal"), anim = r.get("animVal");
    EXPECT_EQ(base.get("valueAsString").asString(), c.expect);
    EXPECT_EQ(base.get("unitType").asInt(), 1);
    EXPECT_EQ(base.get("value").asFloat(), c.value);
    EXPECT_EQ(base.get("valueInSpecifiedUnits").asFloat(), c.value);
    EXPECT_EQ(anim.toString(), base.toString());
    // Both records hold the same values but are separate objects, so a script that changes one
    // does not change the other.
    EXPECT_NE(anim.asRecord(), base.asRecord());
  }
}

TEST(SvgDom, EventsAndKindsByName) {
  auto payload = std::make_shared<rt::Array>();
  SVGEvent e("change", rt::Dynamic::fromObject(payload), rt::Dynamic(std::string("x")), true);
  auto copy = std::dynamic_pointer_cast<SVGEvent>(e.clone());
  ASSERT_TRUE(copy);
  // The clone refers to the same payload object; the comparison is by address.
  EXPECT_EQ(copy->svgTarget.asArray(), payload.get());
  EXPECT_EQ(copy->svgCurrentTarget.asString(), "x");
  EXPECT_TRUE(copy->bubbles);
  EXPECT_FALSE(copy->cancelable);

  const rt::ClassInfo* cls = rt::ClassInfo::byName("format.svg.SVGEvent");
  ASSERT_NE(cls, nullptr);
  // The arguments left out take their defaults, which leaves the target null.
  rt::Dynamic args[] = {rt::Dynamic(std::string("added"))};
  rt::Dynamic byName = rt::Type::createInstance(*cls, args);
  EXPECT_EQ(byName.get("type").asString(), "added");
  EXPECT_TRUE(byName.get("svgTarget").isNull());

  const rt::EnumInfo* kinds = rt::EnumInfo::byName("format.svg.ElementType");
  ASSERT_NE(kinds, nullptr);
  // Count and positions are fixed here because code that works by index depends on the order of
  // the kinds.
  ASSERT_EQ(kinds->constructors().size(), 15u);
  EXPECT_EQ(kinds->indexOf("elmForeignObject"), 14);
  EXPECT_EQ(kinds->indexOf("elmDesc"), 13);

  // A DOM element made by name (parent, node, orphan) joins its parent.
  Tree t("<svg/>");
  // The third argument is left out and defaults to false, so the child is attached to the root at
  // level 1.
  rt::Dynamic domArgs[] = {t.root->self(), rt::Dynamic::fromObject(rt::Xml::createElement("g"))};
  rt::Dynamic child = rt::Type::createInstance(*rt::ClassInfo::byName("format.svg.dom.DOMElement"), domArgs);
  EXPECT_EQ(t.root->children->length(), 1u);
  EXPECT_EQ(child.get("_level").asInt(), 1);
  EXPECT_FALSE(child.get("isOrphan").asBool());
  // A kind of the wrong enum stores null.
  rt::Reflect::setField(child, "type", rt::Dynamic(3));
  EXPECT_TRUE(child.get("type").isNull());
  rt::Reflect::setField(child, "type", format::svg::ElementTypeInfo().createByName("elmRect"));
  EXPECT_EQ(child.as<DOMElement>()->type, ElementType::elmRect);
}
