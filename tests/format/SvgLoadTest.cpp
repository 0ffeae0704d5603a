/*
 * Loads small SVG texts into SVGData and checks the document, shapes, styles, scripts and change
 * batches that result. Parsing builds a DOM reachable by id through mDocument, and a DOM element
 * that has been loaded points at the element object that holds its geometry and style. A resize or
 * rebuild puts a new element object behind the same DOM element, so a test that has changed
 * something must fetch the element again. Attribute changes collect in mDOMChanged until
 * reloadChangedDOMElements works them off and dispatches COMPLETE. The trace handler and the
 * Config instance are shared by the whole process, so tests that alter them put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "format/gfx/GfxScriptSprite.h"
#include "format/svg/PathSegment.h"
#include "format/svg/QuadraticSegment.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMDocument.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/Circle.h"
#include "format/svg/element/Group.h"
#include "format/svg/element/Line.h"
#include "format/svg/element/Path.h"
#include "format/svg/element/Polygon.h"
#include "format/svg/element/Polyline.h"
#include "format/svg/element/Rect.h"
#include "format/svg/element/SvgGroup.h"
#include "format/svg/element/Text.h"
#include "format/svg/element/Use.h"
#include "format/svg/element/foreign/ForeignObject.h"
#include "rt/Trace.h"
#include "format/svg/Config.h"
#include "hlua/LuaLib.h"
#include "nme/events/Event.h"
#include "rt/Function.h"
#include "rt/NumberText.h"
#include "rt/Reflect.h"
#include "rt/Xml.h"
#include "support/TestUtil.h"

using format::svg::SVGData;
using format::svg::dom::DOMElementPtr;
using namespace format::svg::element;
using qntest::errorOf;

namespace {

// Here w and h are the size of the owner that percentages are resolved against. When they are left
// out the document falls back to 400 by 400, which is where numbers such as a 50% width of 200 in
// later tests come from.
std::shared_ptr<SVGData> load(const std::string& text, std::optional<double> w = std::nullopt,
                              std::optional<double> h = std::nullopt) {
  auto svg = std::make_shared<SVGData>();
  svg->parse(rt::Xml::parse(text), false, w, h);
  return svg;
}

// Gives null in three cases: the id is unknown, the DOM element has no element object, or that
// object is of another class than T. A true result therefore proves both that the id was
// registered and that the right class was picked.
template <class T = Element>
std::shared_ptr<T> byId(const std::shared_ptr<SVGData>& svg, const std::string& id) {
  DOMElementPtr d = svg->mDocument->getElementById(id);
  return d ? std::dynamic_pointer_cast<T>(d->element) : nullptr;
}

// Segments as "M x,y", "L x,y", "Q cx,cy x,y".
std::string outline(const PathBase& shape) {
  std::string s;
  for (const auto& seg : *shape.segments) {
    if (!s.empty()) s += " ";
    auto n = [](double v) { return rt::NumberText::floatToString(v); };
    // Quadratics are recognised by their class because they carry a control point besides the end
    // point. A segment that is neither a quadratic nor a MOVE prints as L, so the text is exact
    // for shapes made of moves, lines and quadratics.
    if (auto* q = dynamic_cast<format::svg::QuadraticSegment*>(seg.get())) {
      s += "Q" + n(q->cx) + "," + n(q->cy) + " " + n(q->x) + "," + n(q->y);
    } else {
      s += std::string(seg->getType() == format::svg::PathSegment::MOVE ? "M" : "L") + n(seg->x) + "," + n(seg->y);
    }
  }
  return s;
}

}  // namespace

TEST(SVGDataParse, RootsSizesAndScriptTypes) {
  auto svg = load("<svg/>");
  EXPECT_EQ(svg->width, 400);
  EXPECT_EQ(svg->height, 400);
  // Half of the owner's width of 200 gives 100; the owner's height plays no part in it.
  EXPECT_EQ(load(R"x(<svg width="50%"/>)x", 200, 100)->width, 100);
  EXPECT_EQ(load("<svg:svg/>")->getRoot()->xml->get_nodeName(), "svg:svg");
  // The error names the root that was found, or null when there is none. A fragment that holds
  // just an XML comment counts as having no root element, while a bare text node is rejected
  // earlier for its node type.
  EXPECT_EQ(errorOf([] { load("<html/>"); }), "Not an SVG file (html)");
  EXPECT_EQ(errorOf([] { SVGData().parse(nullptr); }), "Not an SVG file (null)");
  EXPECT_EQ(errorOf([] { std::make_shared<SVGData>()->parse(rt::Xml::parseFragment("<!-- nothing -->")); }),
            "Not an SVG file (null)");
  EXPECT_EQ(errorOf([] { std::make_shared<SVGData>()->parse(rt::Xml::createPCData("x")); }),
            "Bad node type, expected Element but found 1");

  // The type is trimmed and compared without regard to case, so " TEXT/LUA " is accepted. A bare
  // "lua" is not a known type and falls back to the host type, as does a missing attribute.
  struct Case {
    std::string attr;
    format::svg::ScriptType expect;
  } cases[] = {{R"x( contentScriptType=" TEXT/LUA ")x", format::svg::ScriptType::sctLua},
               {R"x( contentScriptType="application/lua")x", format::svg::ScriptType::sctLua},
               {R"x( contentScriptType="lua")x", format::svg::ScriptType::sctHost},
               {"", format::svg::ScriptType::sctHost}};
  for (const Case& c : cases) EXPECT_EQ(load("<svg" + c.attr + "/>")->contentScriptType, c.expect) << c.attr;

  // The window object exists without an engine; the sizes are copies.
  rt::Dynamic window = svg->mWindow;
  EXPECT_EQ(window.get("innerWidth").asFloat(), 400);
  EXPECT_EQ(window.get("document").as<format::svg::dom::DOMDocument>(), svg->mDocument);
  // The root is not a foreignObject, so the lookup answers null instead of throwing.
  EXPECT_TRUE(window.get("getForeignObjectSprite")(svg->getRoot()->self()).isNull());
}

TEST(SVGDataParse, EntitiesOfTheInternalSubset) {
  // &zz; is declared, if anywhere, in the external subset, which is not read.
  auto svg = load(R"x(<!DOCTYPE svg SYSTEM "svg.dtd" [ <!ENTITY  a  " <g id='fromEntity'/> "> <!ENTITY b "plain"> <!ENTITY c 'single'> <!ENTITY e ""> ]>)x"
                  R"x(<svg><text id="t1"> &a; </text><text id="t2">words &b;</text><text id="t3">&zz;</text>)x"
                  R"x(<text id="t4">&e;<g/></text></svg>)x");
  // Four entities are declared in the subset and three are kept. The stored value of a has lost
  // the blanks around its markup, although the declaration has one on each side.
  EXPECT_EQ(svg->mEntities.size(), 3u);
  EXPECT_EQ(svg->mEntities["a"], "<g id='fromEntity'/>");
  EXPECT_EQ(svg->mEntities["b"], "plain");
  // In t1 the blank in the text and the blank inside the entity's value both survive, which makes
  // two on each side of the g. The expansion thus works on the value as declared, not on the
  // trimmed one in mEntities. The g has no REFID because the content of a text is not numbered.
  const std::string xml = svg->getRoot()->xml->toString();
  // The XML parser has expanded the declared entities already, inside
  // longer text too; a reference it could not resolve stays as written.
  EXPECT_NE(xml.find(R"x(<text id="t1" REFID="1">  <g id="fromEntity"/>  </text>)x"), std::string::npos) << xml;
  EXPECT_NE(xml.find("words plain"), std::string::npos) << xml;
  EXPECT_NE(xml.find("&amp;zz;"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"x(<text id="t4" REFID="4"><g/></text>)x"), std::string::npos) << xml;
}

TEST(SVGDataLoad, NumbersElementsAndPicksClassesByName) {
  auto svg = load(R"x(<svg><g id="g"><rect id="r"/></g><circle id="c"/><svg:rect id="prefixed"/><RECT id="caps"/>)x"
                  R"x(<switch id="sw"><rect id="inside"/></switch><symbol id="sym"><path/></symbol><symbol id="none"/></svg>)x");
  // Numbers follow document order, parents before their children: g is 1, the rect inside it 2,
  // the circle after it 3. The root stays without a number.
  EXPECT_FALSE(svg->getRoot()->xml->exists("REFID"));
  EXPECT_EQ(svg->mDocument->getElementById("g")->getAttribute("REFID"), "1");
  EXPECT_EQ(svg->mDocument->getElementById("r")->getAttribute("REFID"), "2");
  EXPECT_EQ(svg->mDocument->getElementById("c")->getAttribute("REFID"), "3");
  EXPECT_TRUE(byId<Group>(svg, "g"));
  EXPECT_TRUE(byId<Rect>(svg, "r"));
  EXPECT_TRUE(byId<Circle>(svg, "c"));
  // The namespace prefix is ignored when the class is chosen, but case is not: svg:rect becomes a
  // Rect while RECT becomes a plain element.
  EXPECT_TRUE(byId<Rect>(svg, "prefixed"));
  EXPECT_EQ(svg->mDocument->getElementById("caps"), nullptr);  // plain elements carry no id
  EXPECT_EQ(svg->mDocument->getElementById("inside"), nullptr);  // a switch's children are not loaded
  // A symbol is kept in its own table under its id, and what is stored is the child element, here
  // the path, not the symbol node. A symbol without children gives null.
  ASSERT_TRUE(svg->symbols["sym"]);
  EXPECT_EQ(svg->symbols["sym"]->get_nodeName(), "path");
  EXPECT_EQ(svg->symbols["none"], nullptr);
  for (const rt::Dynamic& c : svg->getRoot()->children->items) EXPECT_TRUE(c.as<format::svg::dom::DOMElement>()->element->isLoaded);

  // A file that brings REFIDs along is numbered afresh.
  auto numbered = load(R"x(<svg><rect id="a" REFID="7"/><rect id="b"/></svg>)x");
  EXPECT_EQ(numbered->mDocument->getElementById("a")->getAttribute("REFID"), "1");
  EXPECT_EQ(numbered->mDocument->getElementById("b")->getAttribute("REFID"), "2");
}

TEST(SVGDataLoad, ShapeOutlines) {
  auto svg = load(R"x(<svg><rect id="r0"/><rect id="rx" rx="4" width="10" height="10"/>)x"
                  R"x(<rect id="rr" rx="4" ry="2" width="20" height="10"/><circle id="c" r="1"/>)x"
                  R"x(<line id="l" x2="10" y2="5"/><line id="nan" x1="a"/><polyline id="pl" points="0,0 10,0 10,10"/>)x"
                  R"x(<polygon id="pg" points="0 0 10 0&#10;10,10"/><polygon id="odd" points="0,0 10,0 10"/>)x"
                  R"x(<polygon id="empty" points=""/><polygon id="absent"/><path id="p" d="M1 2L3 4"/><path id="nod"/></svg>)x");
  // Without a size the outline still has its five segments, all at the origin. An rx without ry
  // leaves the corners square.
  EXPECT_EQ(outline(*byId<Rect>(svg, "r0")), "M0,0 L0,0 L0,0 L0,0 L0,0");
  EXPECT_EQ(outline(*byId<Rect>(svg, "rx")), "M0,0 L10,0 L10,10 L0,10 L0,0");
  // Each rounded corner is one quadratic with its control point on the square corner. With rx 4
  // and ry 2 on 20 by 10 the straight edges run from 4 to 16 across and from 2 to 8 down.
  EXPECT_EQ(outline(*byId<Rect>(svg, "rr")),
            "M0,2 Q0,0 4,0 L16,0 Q20,0 20,2 L20,8 Q20,10 16,10 L4,10 Q0,10 0,8 L0,2");
  auto c = byId<Circle>(svg, "c");
  // One move and eight arcs of 45 degrees make nine segments. For radius 1 the first arc ends at x
  // = cos 45° = 0.7071 and its control point lies at y = tan 22.5° = 0.4142.
  ASSERT_EQ(c->segments->size(), 9u);
  auto* q = dynamic_cast<format::svg::QuadraticSegment*>((*c->segments)[1].get());
  ASSERT_TRUE(q);
  EXPECT_EQ(q->cy, 0.41421356237309503);
  EXPECT_EQ(q->x, 0.7071067811865476);
  // A line is drawn there and back, so its outline ends where it began.
  EXPECT_EQ(outline(*byId<Line>(svg, "l")), "M0,0 L10,5 L0,0");
  EXPECT_TRUE(byId<Line>(svg, "nan")->segments->empty());  // no number: nothing drawn, nothing thrown
  EXPECT_EQ(outline(*byId<Polyline>(svg, "pl")), "M0,0 L10,0 L10,10");  // left open
  // A polygon adds a line back to its first point, and a line break separates numbers as well as a
  // blank does. In "odd" the last 10 has no partner and is dropped. An empty list still yields the
  // closing line, whereas a missing attribute leaves points null.
  EXPECT_EQ(outline(*byId<Polygon>(svg, "pg")), "M0,0 L10,0 L10,10 L0,0");
  EXPECT_EQ(outline(*byId<Polygon>(svg, "odd")), "M0,0 L10,0 L0,0");
  EXPECT_EQ(outline(*byId<Polygon>(svg, "empty")), "L0,0");
  EXPECT_FALSE(byId<Polygon>(svg, "absent")->points);
  EXPECT_EQ(outline(*byId<Path>(svg, "p")), "M1,2 L3,4");
  EXPECT_TRUE(byId<Path>(svg, "nod")->segments->empty());
  // A damaged path keeps what stands before the damage and tells why.
  std::vector<std::string> traces;
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos&) { traces.push_back(v.toString()); });
  auto damaged = load(R"x(<svg><path id="x" d="M1 2 L3 4 X"/><path id="h" d="M1 2 L3 4 h"/></svg>)x");
  // The handler refers to the local traces vector, so it has to be removed before the test ends; a
  // later trace would otherwise write to a vector that is gone.
  rt::setTraceHandler(nullptr);
  EXPECT_EQ(outline(*byId<Path>(damaged, "x")), "M1,2 L3,4");
  EXPECT_EQ(outline(*byId<Path>(damaged, "h")), "M1,2 L3,4");
  EXPECT_EQ(traces, (std::vector<std::string>{"Path data drawn up to an error: failed parsing path near 'X'",
                                              "Path data drawn up to an error: Unfinished command (0/1) near 'h'"}));
}

TEST(SVGDataLoad, ShapeStylesAndTransforms) {
  // The x in the raw string delimiters is needed because the markup contains a closing parenthesis
  // followed by a quote, as in the transform attributes, which would end a plain raw string.
  auto svg = load(R"x(<svg><g id="g" transform="translate(10,20)" fill="red" opacity="0.5" display="none">)x"
                  R"x(<rect id="plain"/><g id="inner" transform="scale(2)"><rect id="deep" stroke="none" stroke-linecap="butt"/></g>)x"
                  R"x(<rect id="own" opacity="0.5" stroke="#00f" stroke-linejoin="odd" fill="none"/></g></svg>)x");
  auto plain = byId<Rect>(svg, "plain");
  EXPECT_EQ(plain->fill.color(), 0xFF0000);
  EXPECT_EQ(plain->alpha, 0.5);
  // Fill and opacity pass from the group to the rect, but display does not. The stroke values
  // below it are the defaults for a shape that names none.
  EXPECT_FALSE(plain->styles->has("display"));
  EXPECT_FALSE(plain->stroke_colour);
  EXPECT_EQ(plain->stroke_width, 1);
  EXPECT_EQ(plain->miter_limit, 3);
  EXPECT_EQ(plain->matrixTransform->toString(), nme::geom::Matrix(1, 0, 0, 1, 10, 20).toString());
  auto deep = byId<Rect>(svg, "deep");
  // The inner scale applies before the outer translation, so the offset stays 10,20 and is not
  // doubled. The outer group's own matrix, checked next, must be untouched by what its children
  // add.
  EXPECT_EQ(deep->matrixTransform->toString(), nme::geom::Matrix(2, 0, 0, 2, 10, 20).toString());
  EXPECT_EQ(byId<Group>(svg, "g")->matrixTransform->toString(), nme::geom::Matrix(1, 0, 0, 1, 10, 20).toString());
  EXPECT_EQ(deep->stroke_caps, nme::display::CapsStyle::NONE);
  auto own = byId<Rect>(svg, "own");
  // Opacities multiply on the way down: 0.5 on the group times 0.5 on the rect is 0.25.
  EXPECT_EQ(own->alpha, 0.25);
  EXPECT_EQ(own->stroke_colour, 0x0000FF);
  // An unknown line join is treated as if none had been given. A fill of none is a value of its
  // own and overrides the inherited red.
  EXPECT_FALSE(own->joint_style);
  EXPECT_EQ(own->fill.kind(), format::svg::FillType::Kind::FillNone);
  EXPECT_EQ(svg->mDocument->getElementById("plain")->id, "plain");
}

TEST(SvgGroup, ViewportsViewBoxesAndAspectRatios) {
  // The viewport is 200 by 100 and the box mostly 100 by 100, so the possible scales are 2 across
  // and 1 down. Meeting takes the smaller, 1, and leaves 100 units across: shift 50 for mid, 100
  // for max, 0 for min. Slicing takes the larger, 2, which makes the content 200 high and shifts
  // it by (100 - 200) / 2 = -50. With none, each axis keeps its own scale. A box of zero width
  // gives an all-zero matrix instead of a division by zero.
  struct Case {
    std::string attrs;
    nme::geom::Matrix m;
    double sx, sy;
  } cases[] = {
      {R"x(width="200" height="100" viewBox="0 0 100 100")x", {1, 0, 0, 1, 50, 0}, 1, 1},
      {R"x(width="200" height="100" viewBox="0 0 100 100" preserveAspectRatio="xMaxYMax")x", {1, 0, 0, 1, 100, 0}, 1, 1},
      {R"x(width="200" height="100" viewBox="0 0 100 100" preserveAspectRatio="xMinYMin")x", {1, 0, 0, 1, 0, 0}, 1, 1},
      {R"x(width="200" height="100" viewBox="0 0 100 100" preserveAspectRatio="xMidYMid slice")x", {2, 0, 0, 2, 0, -50}, 2, 2},
      {R"x(width="200" height="100" viewBox="0 0 100 100" preserveAspectRatio="none")x", {2, 0, 0, 1, 0, 0}, 2, 1},
      {R"x(width="200" height="100" viewBox="0  0 100 100")x", {1, 0, 0, 1, 50, 0}, 1, 1},
      {R"x(width="200" height="100" viewBox="0 0,100, 100")x", {1, 0, 0, 1, 50, 0}, 1, 1},
      {R"x(width="200" height="100" viewBox="0 0 0 100")x", {0, 0, 0, 0, 0, 0}, 0, 0},
      {R"x(width="200" height="100")x", {1, 0, 0, 1, 0, 0}, 1, 1},
  };
  // Matrices are compared as text, so a mismatch shows all six values, and the scoped trace adds
  // the attributes of the failing row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    auto svg = load("<svg " + c.attrs + "/>");
    auto root = std::dynamic_pointer_cast<SvgGroup>(svg->getRoot()->element);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->matrixTransform->toString(), c.m.toString());
    EXPECT_EQ(root->xAspectRatio, c.sx);
    EXPECT_EQ(root->yAspectRatio, c.sy);
  }
  auto svg = load(R"x(<svg width="200" height="100" viewBox="0 0 50 40" cacheAsBitmap="True" preserveAspectRatio=" defer XMinYMax Meet ")x"
                  R"x( inkscape:label="label" id="id"><svg id="n1"/><svg id="n2" width="50%"/></svg>)x");
  auto root = std::dynamic_pointer_cast<SvgGroup>(svg->getRoot()->element);
  // The flag is case sensitive: "True" does not switch it on.
  EXPECT_FALSE(root->cacheAsBitmap);
  // The value is trimmed, put in lower case and stripped of its leading defer.
  EXPECT_EQ(root->preserveAspectRatio, "xminymax meet");
  // The Inkscape label takes precedence over the id attribute.
  EXPECT_EQ(svg->getRoot()->id, "label");
  EXPECT_EQ(byId<SvgGroup>(svg, "n1")->width, 50);  // fills the parent's viewBox
  EXPECT_EQ(byId<SvgGroup>(svg, "n1")->height, 40);
  // Percentages in a nested svg refer to the parent's viewBox, not to its viewport: 50% of 50 is
  // 25, where the viewport would give 100.
  EXPECT_EQ(byId<SvgGroup>(svg, "n2")->width, 25);
  EXPECT_EQ(root->getDOMWidth().get("baseVal").get("valueAsString").asString(), "200");
  // The DOM gives the width as written, and a missing width reads as 100% although the resolved
  // number is 50.
  EXPECT_EQ(byId<SvgGroup>(svg, "n1")->getDOMWidth().get("baseVal").get("valueAsString").asString(), "100%");
}

TEST(SVGDataLoad, ResizeReloadsIntoNewObjectsThatTakeOver) {
  hlua::LuaLib::loadPrimitives();
  auto lua = hlua::LuaLib::create(rt::Dynamic());
  lua->loadLibs({"base"});
  auto svg = std::make_shared<SVGData>();
  // The Lua state has to be in place before parse, because the script element and the onload
  // handler run during it. The counters checked below are already 1 when parse returns.
  svg->mLua = lua;
  svg->parse(rt::Xml::parse(R"x(<svg width="100%" onload="loads = (loads or 0) + 1" onresize="resizes = (resizes or 0) + 1; w = window.innerWidth; tw = evt.target.innerWidth">)x"
                            R"x(<script>scripts = (scripts or 0) + 1</script><rect id="r" width="10"/></svg>)x"),
             false, 200, 100);
  auto eval = [&](const std::string& e) { return lua->execute("return " + e, rt::Dynamic()); };
  EXPECT_EQ(eval("loads").asInt(), 1);
  EXPECT_EQ(eval("scripts").asInt(), 1);
  EXPECT_EQ(eval("document.documentElement.nodeName").asString(), "svg");

  DOMElementPtr rectDom = svg->mDocument->getElementById("r");
  // Holding the old rect keeps it alive, so the later test for a different object cannot be fooled
  // by a new one at the same address. The sprite and the dirty flag are set on it to see that its
  // successor takes them over.
  auto before = std::dynamic_pointer_cast<Rect>(rectDom->element);
  auto sink = format::gfx::GfxScriptSprite::create(before);
  before->isDirty = true;
  int completes = 0;
  svg->addEventListener(nme::events::Event::COMPLETE, [&](nme::events::Event&) { ++completes; });

  svg->reSize(200, 100);  // the same size: nothing
  EXPECT_EQ(completes, 0);
  svg->reSize(300, 150);
  EXPECT_FALSE(svg->isResizingOwner);
  EXPECT_EQ(svg->mOwnerWidth, 300);
  // The width is 100% and so follows the new owner width of 300.
  EXPECT_EQ(svg->width, 300);
  EXPECT_EQ(svg->mWindow.get("outerHeight").asFloat(), 150);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(eval("resizes").asInt(), 1);
  // The handler saw 300 in window.innerWidth, so the window's sizes are updated before onresize
  // runs. The event's target is the window too, which is why tw agrees with w.
  EXPECT_EQ(eval("w").asFloat(), 300);
  EXPECT_EQ(eval("tw").asFloat(), 300);
  EXPECT_EQ(eval("loads").asInt(), 1);    // not loaded again
  EXPECT_EQ(eval("scripts").asInt(), 1);  // scripts run once

  EXPECT_EQ(svg->mDocument->getElementById("r"), rectDom);  // the same DOM element
  auto after = std::dynamic_pointer_cast<Rect>(rectDom->element);
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_TRUE(after->isDirty);
  EXPECT_EQ(after->iteratedWith, sink);
  // Clearing the flag lets the attribute change below meet an element with no change pending. Had
  // the reload added a second listener, the DOM element would appear twice in the queue.
  after->isDirty = false;
  // One listener of each kind however often it was loaded: one change
  // notice reaches the document once.
  rectDom->setAttribute("width", rt::Dynamic(20));
  EXPECT_EQ(std::count(svg->mDOMChanged->begin(), svg->mDOMChanged->end(), rectDom), 1);
}

TEST(SVGDataChanges, BatchesRebuildOrRedrawWhatChanged) {
  auto svg = load(R"x(<svg><rect id="r"/><text id="t"/><g id="g"><circle id="c"/></g></svg>)x");
  std::vector<std::string> drawn;
  // The batch hands its callback the element and a flag that tells whether it was rebuilt or
  // merely needs drawing again. Names are read through get_dom, since the element objects
  // themselves may be new.
  rt::Dynamic redraw = rt::makeFunction([&](rt::DynamicArgs a) {
    drawn.push_back(a[0].as<Element>()->get_dom()->toString() + (a[1].asBool() ? " rebuilt" : " redrawn"));
    return rt::Dynamic();
  });
  auto dom = [&](const std::string& id) { return svg->mDocument->getElementById(id); };
  auto rect = dom("r")->element;

  dom("r")->setAttribute("x", rt::Dynamic(5));
  ASSERT_EQ(svg->mDOMChanged->size(), 1u);
  dom("r")->setAttribute("fill", rt::Dynamic(std::string("red")));  // queued once
  // Neither a handler nor an x alters what a group is built from, so g is redrawn and keeps its
  // element.
  dom("g")->setAttribute("onclick", rt::Dynamic(std::string("x = 1")));
  dom("g")->setAttribute("x", rt::Dynamic(3));
  // The redraw function merely serves as a listener here and is not called by a click. What
  // matters is that adding a listener queues the circle.
  dom("c")->addEventListener(rt::Dynamic(std::string("click")), redraw);
  svg->reloadChangedDOMElements(redraw);
  // Elements without children come first and groups after them, so c precedes g although g was
  // queued earlier.
  EXPECT_EQ(drawn, (std::vector<std::string>{"DOMElement r rebuilt", "DOMElement c redrawn", "DOMElement g redrawn"}));
  EXPECT_NE(dom("r")->element, rect);
  EXPECT_EQ(std::dynamic_pointer_cast<Rect>(dom("r")->element)->x, 5);
  EXPECT_TRUE(svg->mDOMChanged->empty());
  for (const char* id : {"r", "g", "c"}) {
    EXPECT_FALSE(dom(id)->element->isDirty);
    EXPECT_TRUE(dom(id)->element->isLoaded);
  }

  // A new circle appended to a group is numbered, loaded at once and drawn
  // in the next batch; a rect takes no children.
  drawn.clear();
  auto circle = svg->mDocument->createElement("circle");
  circle->setAttribute("id", rt::Dynamic(std::string("new")));
  dom("g")->appendChild(circle->self());
  // The loaded document used 1 to 4 for r, t, g and c, so numbering continues at 5.
  EXPECT_EQ(circle->getAttribute("REFID"), "5");
  EXPECT_TRUE(std::dynamic_pointer_cast<Circle>(circle->element));
  svg->reloadChangedDOMElements(redraw);
  // The circle was already loaded when it was appended, so the batch has nothing to rebuild and
  // reports it as redrawn.
  EXPECT_EQ(drawn, std::vector<std::string>{"DOMElement new redrawn"});
  auto other = svg->mDocument->createElement("circle");
  EXPECT_EQ(errorOf([&] { dom("r")->appendChild(other->self()); }), "Only appendChild to text/group/svg element supported!");

  // A batch with nothing queued completes at once.
  int completes = 0;
  svg->addEventListener(nme::events::Event::COMPLETE, [&](nme::events::Event&) { ++completes; });
  svg->reloadChangedDOMElements();
  EXPECT_EQ(completes, 1);
}

TEST(SVGDataChanges, DeeperParentsRebuildAfterShallowerOnes) {
  auto svg = load(R"x(<svg><g id="a"><g id="b"><g id="c"><rect/></g></g><rect id="leaf"/></g></svg>)x");
  std::vector<std::string> order;
  rt::Dynamic redraw = rt::makeFunction([&](rt::DynamicArgs a) {
    order.push_back(*a[0].as<Element>()->get_dom()->id);
    return rt::Dynamic();
  });
  // The ids are queued in an order that differs from the expected one, so the result must come
  // from sorting. The leaf goes first, then the groups by depth, a before c. Fill passes from
  // parent to child, so an outer group has to be current before an inner one is built from it.
  // Group b did not change and does not appear.
  for (const char* id : {"c", "a", "leaf"}) svg->mDocument->getElementById(id)->setAttribute("fill", rt::Dynamic(std::string("red")));
  svg->reloadChangedDOMElements(redraw);
  EXPECT_EQ(order, (std::vector<std::string>{"leaf", "a", "c"}));
}

TEST(SVGDataScripts, AnOnclickHandlerChangesTheDocumentThroughItsDom) {
  hlua::LuaLib::loadPrimitives();
  auto lua = hlua::LuaLib::create(rt::Dynamic());
  lua->loadLibs({"base", "string"});
  auto svg = std::make_shared<SVGData>();
  svg->mLua = lua;
  svg->parse(rt::Xml::parse(R"x(<svg contentScriptType="text/lua"><script><![CDATA[
      function grow(target) target:setAttribute("width", tonumber(target:getAttribute("width")) * 2) end
    ]]></script><rect id="box" width="10" height="5" onclick="grow(this)"/></svg>)x"));
  auto box = std::dynamic_pointer_cast<Rect>(svg->mDocument->getElementById("box")->element);
  // The target in the event record may be null because the handler works with this, which stands
  // for the box's DOM element. The handler changes the attribute from 10 to 20; the element that
  // is drawn changes in the batch that follows.
  box->execEvent("click", rt::makeRecord({{"target", rt::Dynamic()}}));
  std::shared_ptr<Rect> drawnRect;
  svg->reloadChangedDOMElements(rt::makeFunction([&](rt::DynamicArgs a) {
    drawnRect = a[0].as<Rect>();
    return rt::Dynamic();
  }));
  ASSERT_TRUE(drawnRect);
  // The callback receives the rebuilt rect, so both its width and its outline show 20, while the
  // Rect fetched before the click is the old object.
  EXPECT_EQ(drawnRect->width, 20);
  EXPECT_EQ(outline(*drawnRect), "M0,0 L20,0 L20,5 L0,5 L0,0");
}

TEST(Text, LoadsItsFormatTextAndMeasuredSize) {
  auto svg = load(R"x(<svg><text id="t">Hi</text><text id="fam" style="font-family:'Open Sans', serif" fill="none" y="20"> a <![CDATA[<b>]]> </text>)x"
                  R"x(<text id="span">One <tspan>two</tspan><!-- note --> three</text></svg>)x");
  auto t = byId<Text>(svg, "t");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->fill.color(), 0);
  EXPECT_EQ(t->font_family, "sans-serif");
  EXPECT_EQ(t->font_size, 12);
  EXPECT_EQ(t->font_weight, "");
  EXPECT_EQ(t->text_anchor, "start");
  EXPECT_EQ(t->alignment_baseline, "auto");
  EXPECT_EQ(t->fill_alpha, 1);
  EXPECT_FALSE(t->stroke_colour);
  // The generic family sans-serif is translated to the platform's device font name, while
  // font_family keeps the name from the SVG.
  EXPECT_EQ(t->textFormat->font, "_sans");
  EXPECT_EQ(t->textFormat->size, 12);
  EXPECT_EQ(t->textFormat->color, 0);
  // The measured size depends on the fonts at hand, so the test asks for a positive value and not
  // for a fixed number.
  EXPECT_GT(t->offsetWidth, 0);
  EXPECT_GT(t->offsetHeight, 0);
  EXPECT_EQ(svg->mDocument->getElementById("t")->get_offsetWidth(), t->offsetWidth);

  auto fam = byId<Text>(svg, "fam");
  // Blanks at both ends are kept and the CDATA content is taken literally, so its angle brackets
  // are text and not an element.
  EXPECT_EQ(fam->text, " a <b> ");
  EXPECT_EQ(fam->textFormat->font, "Open Sans");
  EXPECT_FALSE(fam->textFormat->color);  // no solid fill, no colour
  rt::Dynamic box = fam->getBBox();
  // The y of a text marks the bottom of its box, so the top lies one text height above 20.
  EXPECT_EQ(box.get("y").asFloat(), 20 - fam->offsetHeight);
  EXPECT_EQ(box.get("height").asInt(), fam->offsetHeight);

  // Exported drawings nest their text in tspans and comments: the text is
  // taken whole, not refused.
  EXPECT_EQ(byId<Text>(svg, "span")->text, "One two three");

  using V = std::vector<std::string>;
  // Quotes are stripped, even when they do not match, and empty entries are dropped. Generic names
  // are matched without regard to case and mapped to device fonts; other names keep their
  // spelling.
  EXPECT_EQ(Text::parseFontFamily("'Open Sans', serif"), (V{"Open Sans", "_serif"}));
  EXPECT_EQ(Text::parseFontFamily("Courier, MONOSPACE"), (V{"Courier", "_typewriter"}));
  EXPECT_EQ(Text::parseFontFamily(" , "), V{});
  EXPECT_EQ(Text::parseFontFamily("\"Mixed'"), V{"Mixed"});
}

TEST(Text, TheSettingsFontColourIsTheDefaultFill) {
  auto config = format::svg::Config::getInstance();
  const std::string saved = config->defaultFontColor;
  config->defaultFontColor = "red";
  auto svg = load("<svg><text id='t'>x</text></svg>");
  // The Config instance is shared, so the saved colour goes back as soon as loading is done. The
  // text took its fill while it was loaded and therefore stays red.
  config->defaultFontColor = saved;
  EXPECT_EQ(byId<Text>(svg, "t")->fill.color(), 0xFF0000);
}

TEST(Gradients, GeometryStopsLinksAndMatrices) {
  auto svg = load(R"x(<svg><defs>
      <linearGradient id="a" x1="10" y1="20" x2="110" y2="20"><stop offset="0" stop-color="red"/>
        text<stop offset="0.5" style="stop-color:red" stop-color="blue" stop-opacity="0.5"/></linearGradient>
      <linearGradient id="b" xlink:href="#a" gradientTransform="scale(2)"><anything offset="1"/></linearGradient>
      <linearGradient id="c" xlink:href="#b" x1="0.5" gradientUnits="userSpaceOnUse"/>
      <radialGradient id="r" cx="50" cy="50" r="50" fx="70"><stop offset="50%"/><stop offset="7"/><stop/></radialGradient>
      <radialGradient id="norad" cx="10" cy="20"/>
    </defs><rect id="filled" fill="url(#b)"/></svg>)x");
  auto& reader = *svg->getAttrReader();
  auto a = reader.getGrad("a"), b = reader.getGrad("b"), r = reader.getGrad("r"), norad = reader.getGrad("norad");
  ASSERT_TRUE(a && b && r && norad);
  EXPECT_EQ(a->colors, (std::vector<int>{0xFF0000, 0xFF0000}));  // the style attribute wins
  EXPECT_EQ(a->alphas, (std::vector<double>{1, 0.5}));
  // Ratios run from 0 to 255 and are cut, not rounded: 0.5 × 255 = 127.5 becomes 127. The loose
  // text between the stops is skipped.
  EXPECT_EQ(a->ratios, (std::vector<int>{0, 127}));
  // The child of b is not called stop and still counts as one, so the tag name is not checked.
  EXPECT_EQ(b->ratios, (std::vector<int>{255}));  // its own stops, not the linked ones
  EXPECT_EQ(a->ratios.size(), 2u);
  EXPECT_EQ(b->gradMatrix->a, 2);
  EXPECT_EQ(a->gradMatrix->a, 1);
  // What a gradient leaves unsaid comes down its chain of links.
  auto c = reader.getGrad("c");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->ratios, (std::vector<int>{255}));
  EXPECT_EQ(c->gradMatrix->a, 2);
  EXPECT_EQ(c->x1, 0.5);
  EXPECT_EQ(c->y1, 20);
  EXPECT_EQ(c->x2, 110);
  EXPECT_FALSE(c->boundingBoxUnits);
  EXPECT_TRUE(a->boundingBoxUnits);
  // The fill refers to the very gradient object that the reader holds, not to a copy.
  EXPECT_EQ(byId<Rect>(svg, "filled")->fill.grad(), b);
  // Offsets are fractions or percentages, kept within the gradient and
  // never before the stop ahead.
  EXPECT_EQ(r->ratios, (std::vector<int>{127, 255, 255}));
  // For a radial gradient x2 and y2 hold the focal point, which falls back to the centre when fx
  // and fy are missing.
  EXPECT_EQ(norad->x2, 10);
  EXPECT_EQ(norad->y2, 20);

  a->updateMatrix(std::make_shared<nme::geom::Matrix>());
  // The gradient square is 1638.4 units wide, so a length of 110 - 10 = 100 gives the scale 100 /
  // 1638.4 = 0.06103515625. The 100 by 100 box starts at 10,20, which puts its centre at 60,70.
  EXPECT_EQ(a->matrix->toString(), nme::geom::Matrix(0.06103515625, 0, 0, 0.06103515625, 60, 70).toString());
  r->updateMatrix(std::make_shared<nme::geom::Matrix>());
  // The focus is the distance from centre to focal point over the radius: (70 - 50) / 50 = 0.4.
  // Without a radius, as in norad, it is 0 and not the result of a division by zero.
  EXPECT_EQ(r->focus, 0.4);
  EXPECT_EQ(r->matrix->toString(), nme::geom::Matrix(0.06103515625, 0, 0, 0.06103515625, 50, 50).toString());
  norad->updateMatrix(std::make_shared<nme::geom::Matrix>());
  EXPECT_EQ(norad->focus, 0);

  // A link to a later gradient resolves; a bad or unknown one is only
  // told, and the gradient stands without it.
  std::vector<std::string> traces;
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos&) { traces.push_back(v.toString()); });
  auto linked = load(R"(<svg><linearGradient id="x" xlink:href="#later"/><linearGradient id="later"><stop offset="1"/></linearGradient>)"
                     R"(<linearGradient id="bad" xlink:href="a"/><linearGradient id="gone" xlink:href="#nothing"/></svg>)");
  rt::setTraceHandler(nullptr);
  EXPECT_EQ(linked->getAttrReader()->getGrad("x")->ratios, (std::vector<int>{255}));
  EXPECT_TRUE(linked->getAttrReader()->getGrad("bad"));
  EXPECT_TRUE(linked->getAttrReader()->getGrad("gone"));
  EXPECT_EQ(traces, (std::vector<std::string>{"xlink - unkown syntax : a", "Unknown xlink : #nothing"}));
}

TEST(Use, CopiesItsTargetUnderAGroupThatSharesHandlers) {
  auto svg = load(R"x(<svg><rect id="target" x="1" y="2" width="3" height="4" fill="blue"/>)x"
                  R"x(<use id="u" x="10" y="20" fill="red" transform="translate(5,0)" xlink:href=" #target "/>)x"
                  R"x(<use id="missing" xlink:href="#nothing"/><use id="plainHref" href="#target"/></svg>)x");
  auto use = byId<Use>(svg, "u");
  ASSERT_TRUE(use && use->container);
  EXPECT_EQ(use->get_x(), 10);
  EXPECT_EQ(use->get_y(), 20);
  EXPECT_EQ(use->href, "target");
  EXPECT_EQ(use->container->matrixTransform, use->matrixTransform);  // the same object
  // The matrix holds the translation of the transform attribute, 5. The x of 10 is not added to it
  // but is read separately through get_x.
  EXPECT_EQ(use->matrixTransform->tx, 5);
  DOMElementPtr copyDom = use->container->get_dom()->children->items[0].as<format::svg::dom::DOMElement>();
  auto copy = std::dynamic_pointer_cast<Rect>(copyDom->element);
  ASSERT_TRUE(copy);
  // The use's x and y do not lie over the copy as its fill does: the rect keeps its own x of 1.
  EXPECT_EQ(copy->x, 1);
  EXPECT_EQ(copy->fill.color(), 0xFF0000);  // the use's own attributes lie over the copy
  // The container already applies the transform, so leaving it on the copy would move the shape
  // twice.
  EXPECT_FALSE(copyDom->xml->exists("transform"));
  DOMElementPtr target = svg->mDocument->getElementById("target");
  // The event table is shared between target and copy, and both carry the same REFID. The target
  // lists the copy among its referrers, which is the path the attribute changes below take.
  EXPECT_EQ(copyDom->_events, target->_events);
  EXPECT_EQ(copyDom->getAttribute("REFID"), target->getAttribute("REFID"));
  ASSERT_TRUE(target->referrers);
  EXPECT_EQ(target->referrers->items[0].as<format::svg::dom::DOMElement>(), copyDom);
  EXPECT_FALSE(byId<Use>(svg, "missing")->container);
  EXPECT_FALSE(byId<Use>(svg, "plainHref")->container);  // only xlink:href is read

  // An attribute change on the target reaches the copy.
  target->setAttribute("width", rt::Dynamic(30));
  EXPECT_EQ(copyDom->getAttribute("width"), "30");
  target->removeAttribute("height");
  EXPECT_FALSE(copyDom->hasAttribute("height"));
}

TEST(Use, ReferencesToWhatContainsThemAreRefused) {
  std::vector<std::string> traces;
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos&) { traces.push_back(v.toString()); });
  auto svg = load(R"x(<svg><g id="a"><rect/><use id="self" xlink:href="#self"/><use id="up" xlink:href="#a"/></g>)x"
                  R"x(<g id="b"><use id="toC" xlink:href="#c"/></g><g id="c"><use id="toB" xlink:href="#b"/></g></svg>)x");
  rt::setTraceHandler(nullptr);
  EXPECT_FALSE(byId<Use>(svg, "self")->container);
  EXPECT_FALSE(byId<Use>(svg, "up")->container);
  // b shows c, whose use of b inside the copy is refused (and the other way round).
  ASSERT_TRUE(byId<Use>(svg, "toC")->container);
  // The uses self and up give one notice each, and the pair of b and c gives at least one more.
  // The exact count depends on how far the copies are expanded, so it is left open.
  EXPECT_GE(traces.size(), 3u);
  for (const std::string& t : traces) EXPECT_NE(t.find("refers to an element that contains it"), std::string::npos) << t;

  // Uses that fan out without a cycle stop at a bound instead of growing
  // without end.
  std::string doc = "<svg><rect id='l0'/>";
  for (int i = 1; i <= 20; ++i)
    doc += "<g id='l" + std::to_string(i) + "'><use xlink:href='#l" + std::to_string(i - 1) + "'/><use xlink:href='#l" +
           std::to_string(i - 1) + "'/></g>";
  // The notices of this load are dropped, since their number and wording are not what is tested.
  rt::setTraceHandler([](const rt::Dynamic&, const rt::PosInfos&) {});
  auto fan = load(doc + "</svg>");
  rt::setTraceHandler(nullptr);
  EXPECT_TRUE(fan->getRoot());
}

TEST(ForeignObject, OffersScriptsASpriteAndHidesItsChildren) {
  auto svg = load(R"x(<svg><foreignObject id="fo" x="1" width="50%"><rect id="inner"/></foreignObject><rect id="r"/></svg>)x");
  auto fo = byId<format::svg::element::foreign::ForeignObject>(svg, "fo");
  ASSERT_TRUE(fo);
  EXPECT_EQ(fo->x, 1);
  // Half of the default width of 400.
  EXPECT_EQ(fo->width, 200);
  // The sprite is made on first request, so loading alone must leave it null. The script's request
  // then creates it, and get_sprite returns that same object afterwards.
  EXPECT_FALSE(fo->mSprite);
  EXPECT_EQ(svg->mDocument->getElementById("inner"), nullptr);
  rt::Dynamic get = svg->mWindow.get("getForeignObjectSprite");
  rt::Dynamic sprite = get(svg->mDocument->getElementById("fo")->self());
  ASSERT_FALSE(sprite.isNull());
  EXPECT_EQ(sprite.as<nme::display::Sprite>(), fo->get_sprite());
  // Asking for the sprite of an ordinary shape gives null, so a script can test the result.
  EXPECT_TRUE(get(svg->mDocument->getElementById("r")->self()).isNull());
  EXPECT_EQ(svg->mDocument->getElementById("fo")->get_x().get("baseVal").get("value").asFloat(), 1);
}
