/*
 * Checks how attribute and style texts become numbers, colours, fills, style maps and matrices,
 * along with the settings those conversions use. The tests reach an AttributeReader through an
 * SVGData and feed it small parsed elements or hand-built style records. The recurring distinction
 * is between a missing value, which gives the caller's default, an explicit "none", which gives
 * null or no fill, and an unreadable number, which gives NaN. Config is one instance shared by the
 * whole process, so tests that change it restore it afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "format/svg/AttributeReader.h"
#include "format/svg/Config.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/Element.h"
#include "format/svg/element/SvgGroup.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"
#include "rt/Xml.h"
#include "support/TestUtil.h"

using format::svg::AttributeReader;
using format::svg::Config;
using format::svg::SVGData;
using format::svg::dom::DOMElement;
using format::svg::dom::DOMElementPtr;
using qntest::errorOf;

namespace {

// A document of 800 × 600 and a DOM element carrying the given attributes.
struct Doc {
  // The reader is taken from this object, whose width and height are the base for percentages as
  // long as the DOM element has no owner svg.
  std::shared_ptr<SVGData> svg;
  DOMElementPtr dom;

  explicit Doc(const std::string& attrs, rt::Dynamic params = rt::Dynamic())
      : svg(std::make_shared<SVGData>(params)) {
    svg->width = 800;
    svg->height = 600;
    dom = DOMElement::create(nullptr, rt::Xml::parse("<rect " + attrs + "/>")->firstElement());
  }
  double get(const std::string& name, double def = 0) const { return svg->getAttrReader()->getFloat(dom, name, def); }
};

// Settings are shared by the whole program; each test leaves them as found.
struct SavedConfig {
  // The copy is taken when the guard is constructed, so the guard has to be declared before the
  // first change. The destructor also runs when an ASSERT leaves the test early.
  Config saved = *Config::getInstance();
  ~SavedConfig() {
    // The fields are written back into the existing instance, because other holders keep a pointer
    // to that same object.
    auto c = Config::getInstance();
    c->screenDPI = saved.screenDPI;
    c->mediumFontSize = saved.mediumFontSize;
    c->defaultFont = saved.defaultFont;
    c->defaultFontColor = saved.defaultFontColor;
  }
};

}  // namespace

TEST(AttributeReader, LengthsInUnitsPercentMillimetresAndParams) {
  SavedConfig keep;
  Config::getInstance()->screenDPI = 96;
  Doc d(R"x(width=" 50% " x="50%" cx="50%" height="50%" y="50%" cy="50%" r="50%" a="10mm" b="10cm" c="2.5in")x"
        R"x( d="10px" e="1e2" f="abc" p="param(size) 12" q="param(size)" s="param (size)" t="param(size")x");
  EXPECT_EQ(d.get("absent"), 0);
  EXPECT_EQ(d.get("absent", 7), 7);
  for (const char* n : {"width", "x", "cx"}) EXPECT_EQ(d.get(n), 400) << n;
  for (const char* n : {"height", "y", "cy"}) EXPECT_EQ(d.get(n), 300) << n;
  // A length that is neither horizontal nor vertical uses the diagonal divided by the square root
  // of 2: sqrt(800² + 600²) = 1000, 1000 / 1.41421 = 707.1, and half of that is 353.55.
  EXPECT_DOUBLE_EQ(d.get("r"), 353.5533905932737);
  // Millimetres go through the screen resolution set above: 10 * 96 / 25.4 = 37.795. The two
  // lengths after it, in cm and in, keep their bare number.
  EXPECT_DOUBLE_EQ(d.get("a"), 37.795275590551185);
  EXPECT_EQ(d.get("b"), 10);
  EXPECT_EQ(d.get("c"), 2.5);
  EXPECT_EQ(d.get("d"), 10);
  EXPECT_EQ(d.get("e"), 100);
  // An attribute that is present but unreadable gives NaN, not the default; the default stands in
  // for absent attributes.
  EXPECT_TRUE(std::isnan(d.get("f")));
  EXPECT_EQ(d.get("p"), 12);  // no parameter map
  // Without a parameter map the text after the parentheses is used, and here none is left to
  // parse.
  EXPECT_TRUE(std::isnan(d.get("q")));
  EXPECT_EQ(errorOf([&] { d.get("s"); }), "param - unknown syntax : param (size)");
  EXPECT_EQ(errorOf([&] { d.get("t"); }), "param - unknown syntax : missing ) : param(size");

  // The name inside the parentheses is trimmed before the lookup, so " size " finds 20 and the 12
  // behind it is ignored. An unknown name falls back to the number that follows.
  Doc withParams(R"x(p="param( size ) 12" o="param(other) 3")x", rt::makeRecord({{"size", std::string("20")}}));
  EXPECT_EQ(withParams.get("p"), 20);
  EXPECT_EQ(withParams.get("o"), 3);
  EXPECT_EQ(errorOf([&] { d.svg->getAttrReader()->getFloat(nullptr, "x"); }), "Null Object Reference");
}

TEST(AttributeReader, PercentOfTheOwnerSvgViewBox) {
  Doc d("");
  auto root = DOMElement::create(nullptr, rt::Xml::parse(R"(<svg><rect x="50%" y="10%" r="100%"/></svg>)")->firstElement());
  auto rect = DOMElement::create(root, root->xml->firstElement());
  // The elements are created from the outside in, since an element looks for its owner svg through
  // the element object of its parent.
  auto group = format::svg::element::Element::create<format::svg::element::SvgGroup>(d.svg, root);
  format::svg::element::Element::create<format::svg::element::Element>(rect);
  AttributeReader& r = *d.svg->getAttrReader();
  EXPECT_EQ(errorOf([&] { r.getFloat(rect, "x"); }), "Null Object Reference");  // no viewBox yet
  // From here percentages refer to the view box and no longer to the document's 800 by 600: 50% of
  // 30 is 15 and 10% of 40 is 4.
  group->viewBox = std::make_shared<nme::geom::Rectangle>(0, 0, 30, 40);
  EXPECT_EQ(r.getFloat(rect, "x"), 15);
  EXPECT_EQ(r.getFloat(rect, "y"), 4);
  // The diagonal of 30 by 40 is 50.
  EXPECT_DOUBLE_EQ(r.getFloat(rect, "r"), 50 / 1.4142135623730951);
}

TEST(AttributeReader, Colours) {
  Doc d("");
  AttributeReader& r = *d.svg->getAttrReader();
  // An unusual default, so that a fallback cannot be mistaken for a parsed colour or for black.
  const rt::Dynamic def(0x123456);
  // A null expectation means "no colour" and is distinct from def, which stands for text that is
  // empty or cannot be read. An absent text gives null too. Percentages are cut, not rounded: 50%
  // of 255 is 127.5 and becomes 0x7F.
  struct Case {
    std::optional<std::string> text;
    rt::Dynamic expect;
  } cases[] = {
      {" Red ", 0xFF0000},
      {"#abc", 0xAABBCC},
      {"#F00", 0xFF0000},
      {"#ff0000", 0xFF0000},
      {"#ff", 0x0000FF},
      {"#zzz", 0},
      {"rgb(100%, 50%, 0%)", 0xFF7F00},
      {"rgb(255,0)", 0xFF0000},
      {"rgb(,,255)", 0xFF0000},
      {"rgb(256,0,0)", 16777216},
      {"rgb(1,2,3", def},
      {"", def},
      {"none", rt::Dynamic()},
      {"currentColor", rt::Dynamic()},
      {"transparent", rt::Dynamic()},
      {"rgba(1,2,3,0.5)", rt::Dynamic()},
      {"orange", 0xFFA500},
      {"AliceBlue", 0xF0F8FF},
      {std::nullopt, rt::Dynamic()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(null)"));
    EXPECT_EQ(r.getColor(c.text, def), c.expect);
  }
  EXPECT_EQ(AttributeReader::nameMap.size(), 147u);
  EXPECT_EQ(AttributeReader::parseHex("f00"), 0xFF0000);
  EXPECT_EQ(AttributeReader::parseHex("xyz"), 0);
}

TEST(AttributeReader, StyleLookups) {
  Doc d("");
  AttributeReader& r = *d.svg->getAttrReader();
  auto styles = std::make_shared<rt::Record>();
  styles->set("opacity", std::string("0.5"));
  styles->set("size", std::string("50%"));
  styles->set("empty", std::string(""));
  styles->set("inherit", std::string("inherit"));
  styles->set("fill", std::string("blue"));
  styles->set("stroke", std::string("none"));
  EXPECT_EQ(r.getFloatStyle("opacity", styles, 1), 0.5);
  // There is no reference length for a style number, so the percent sign is dropped and 50
  // remains.
  EXPECT_EQ(r.getFloatStyle("size", styles, 1), 50);
  EXPECT_EQ(r.getFloatStyle("empty", styles, 1), 1);
  EXPECT_EQ(r.getFloatStyle("absent", styles, 1), 1);
  EXPECT_EQ(r.getFloatStyle("absent", nullptr, 2), 2);
  // "inherit" is not resolved here; like other unreadable text it gives NaN and not the default.
  EXPECT_TRUE(std::isnan(r.getFloatStyle("inherit", styles, 1)));
  EXPECT_EQ(r.getStyle("fill", styles, "x"), "blue");
  EXPECT_EQ(r.getStyle("absent", styles, "x"), "x");
  EXPECT_EQ(r.getColorStyle("fill", styles, rt::Dynamic(7)), rt::Dynamic(0x0000FF));
  EXPECT_EQ(r.getColorStyle("absent", styles, rt::Dynamic(7)), rt::Dynamic(7));
  // An explicit "none" gives null even though a default was passed, which lets callers tell "no
  // stroke" from "not specified".
  EXPECT_TRUE(r.getColorStyle("stroke", styles, rt::Dynamic(7)).isNull());
}

TEST(Config, OneSharedInstanceAndItsUpdates) {
  SavedConfig keep;
  SVGData a, b;
  EXPECT_EQ(a.getConfig(), b.getConfig());
  Config& c = *a.getConfig();
  // A fresh Config shows the built-in defaults, whatever earlier tests did to the shared one.
  EXPECT_EQ(Config().defaultFont, "sans-serif");
  EXPECT_EQ(Config().defaultFontColor, "#000000");
  EXPECT_EQ(Config().mediumFontSize, 12);

  c.updateConfig("screenDPI", "96");
  EXPECT_EQ(c.screenDPI, 96);
  c.updateConfig("screenDPI", "abc");
  // Text that is no number leaves the old value in place, and a fraction is cut: "96.7" gives 96.
  EXPECT_EQ(c.screenDPI, 96);
  c.updateConfig("screenDPI", "96.7");
  EXPECT_EQ(c.screenDPI, 96);
  c.updateConfig("mediumFontSize", "0x10");
  // Hexadecimal text is accepted, and the change made through a is visible through b.
  EXPECT_EQ(b.getConfig()->mediumFontSize, 16);
  c.updateConfig("defaultFontColor", "red");
  EXPECT_EQ(c.defaultFontColor, "red");
  c.updateConfig("font-size", "14");  // ignored
  // updateConfig skips names it does not know, while the typed setters it sits beside throw for
  // them.
  EXPECT_EQ(errorOf([&] { c.updateIntParam("font-size", "14"); }), "Invalid field:font-size");
  EXPECT_EQ(errorOf([&] { c.updateStringParam("font", "x"); }), "Invalid field:font");
  c.updateIntParam("mediumFontSize", "abc");
  EXPECT_EQ(c.mediumFontSize, 16);
  c.updateStringParam("defaultFont", "serif");
  EXPECT_EQ(c.defaultFont, "serif");

  // By name, as scripts reach it.
  const rt::ClassInfo* cls = rt::ClassInfo::byName("format.svg.Config");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic inst = cls->value().get("getInstance")();
  EXPECT_EQ(inst.get("defaultFont").asString(), "serif");
  inst.get("updateConfig")(std::string("mediumFontSize"), std::string("14"));
  // The call by name reached the same object that c refers to.
  EXPECT_EQ(c.mediumFontSize, 14);
}

namespace {
const std::vector<std::string> SHAPE_NAMES = {"visibility",   "fill",           "fill-opacity",
                                              "stroke",       "stroke-opacity", "stroke-width",
                                              "stroke-miterlimit", "stroke-linecap", "stroke-linejoin"};
// These names belong to the element itself and do not simply pass down: a parent's display is
// dropped, and opacity is combined with the parent's.
const std::vector<std::string> SHAPE_OWN = {"display", "opacity"};

// Brackets around the keys make stray blanks in a name visible, and the entries keep the record's
// own order, so the expected texts also fix that order.
std::string entries(const AttributeReader::StyleMap& m) {
  std::string s;
  for (const auto& [k, v] : m->entries()) s += "[" + k + "]=" + v.toString() + ";";
  return s;
}
}  // namespace

TEST(AttributeReader, StyleMapsPrecedenceAndOpacity) {
  Doc d("");
  AttributeReader& r = *d.svg->getAttrReader();
  auto node = [](const std::string& attrs) { return rt::Xml::parse("<rect " + attrs + "/>")->firstElement(); };
  // The key before " : " keeps its trailing blank, so "stroke " and "stroke" are two entries and
  // the attribute is still added beside the style.
  EXPECT_EQ(entries(r.getStyles(node(R"(style="fill:red; stroke : blue" stroke="green")"), nullptr, &SHAPE_NAMES,
                                &SHAPE_OWN)),
            "[fill]=red;[stroke ]=blue;[stroke]=green;");
  // The later declaration of the same name wins, a part without a colon is skipped, and a style
  // declaration beats the attribute of that name.
  EXPECT_EQ(entries(r.getStyles(node(R"(style="fill:red;fill:blue;x" fill="green")"), nullptr, &SHAPE_NAMES,
                                &SHAPE_OWN)),
            "[fill]=blue;");
  EXPECT_EQ(entries(r.getStyles(node(R"(style="fill:red " font-size="9")"), nullptr, &SHAPE_NAMES, &SHAPE_OWN)),
            "[fill]=red ;");  // only listed names; values keep trailing blanks

  auto parent = std::make_shared<rt::Record>();
  parent->set("fill", std::string("red"));
  parent->set("display", std::string("none"));
  parent->set("opacity", std::string("0.5"));
  parent->set("font-family", std::string("serif"));  // passes down although shapes never read it
  // Opacities multiply: 0.5 * 0.5 = 0.25. With no opacity of its own, as in the next check, the
  // element takes the parent's 0.5 unchanged.
  EXPECT_EQ(entries(r.getStyles(node(R"(opacity="0.5")"), parent, &SHAPE_NAMES, &SHAPE_OWN)),
            "[opacity]=0.25;[fill]=red;[font-family]=serif;");
  EXPECT_EQ(entries(r.getStyles(node(""), parent, &SHAPE_NAMES, &SHAPE_OWN)), "[fill]=red;[opacity]=0.5;[font-family]=serif;");
  // The list of names is required, even for an element without attributes.
  EXPECT_EQ(errorOf([&] { r.getStyles(node(""), parent, nullptr, &SHAPE_OWN); }), "Null Object Reference");
}

TEST(AttributeReader, FillsStrokesAndConversions) {
  Doc d("");
  AttributeReader& r = *d.svg->getAttrReader();
  auto grad = std::make_shared<format::svg::element::Grad>();
  auto pattern = std::make_shared<format::svg::BitmapFill>();
  r.setGrad("g1", grad);
  r.setPattern("p1", pattern);
  r.setPattern("g1", pattern);  // gradients are searched first
  using format::svg::FillType;
  // A solid default tells a fallback apart from FillNone in the checks below.
  const FillType def = FillType::FillSolid(0);
  auto fill = [&](const std::string& text) {
    auto styles = std::make_shared<rt::Record>();
    styles->set("fill", text);
    return r.getFillStyle("fill", rt::Dynamic(), styles, def);
  };
  EXPECT_EQ(fill("url(#g1)").grad(), grad);
  EXPECT_EQ(fill("url(#g1) red").grad(), grad);
  EXPECT_EQ(fill("url(#p1)").bitmapFill(), pattern);
  // A reference that finds nothing means no fill, not the default, unless a colour follows the
  // parentheses as in the next line.
  EXPECT_EQ(fill("url(#missing)").kind(), FillType::Kind::FillNone);
  EXPECT_EQ(fill("url(#missing) #0a0b0c").color(), 0x0a0b0c);
  EXPECT_EQ(fill("none").kind(), FillType::Kind::FillNone);
  EXPECT_EQ(fill("None").color(), 0);  // not "none": an unreadable colour, the default
  EXPECT_EQ(fill("#00ff00").color(), 0x00FF00);
  // Without the # this is no reference; it is read as a colour, fails, and gives the solid
  // default.
  EXPECT_EQ(fill("url(g1)").kind(), FillType::Kind::FillSolid);
  EXPECT_EQ(r.getGrad("nothing"), nullptr);

  auto styles = std::make_shared<rt::Record>();
  styles->set("stroke", std::string("none"));
  styles->set("s2", std::string("currentColor"));
  styles->set("s3", std::string(""));
  styles->set("s4", std::string("blue"));
  styles->set("cap", std::string("round"));
  EXPECT_TRUE(r.getStrokeStyle("stroke", styles, rt::Dynamic(5)).isNull());
  EXPECT_EQ(r.getStrokeStyle("s2", styles, rt::Dynamic(5)), rt::Dynamic(0));  // currentColor without a colour: black
  styles->set("color", std::string("#102030"));
  EXPECT_EQ(r.getStrokeStyle("s2", styles, rt::Dynamic(5)), rt::Dynamic(0x102030));
  EXPECT_EQ(r.getStrokeStyle("s3", styles, rt::Dynamic(5)), rt::Dynamic(5));
  EXPECT_EQ(r.getStrokeStyle("s4", styles, rt::Dynamic(5)), rt::Dynamic(0x0000FF));
  auto caps = std::make_shared<rt::Record>();
  caps->set("round", 1);
  EXPECT_EQ(r.getStyleAndConvert("cap", styles, rt::Dynamic(9), caps), rt::Dynamic(1));
  // The text has to be a key of the conversion record. "blue" is not, so the default of 9 is
  // returned.
  EXPECT_EQ(r.getStyleAndConvert("s4", styles, rt::Dynamic(9), caps), rt::Dynamic(9));
  // An absent style is answered before the conversion record is needed, so that record may be
  // null.
  EXPECT_EQ(r.getStyleAndConvert("absent", styles, rt::Dynamic(9), nullptr), rt::Dynamic(9));
}

TEST(AttributeReader, TransformLists) {
  Doc d("");
  AttributeReader& r = *d.svg->getAttrReader();
  std::vector<std::string> warnings;
  // The handler holds a reference to the local list, so it has to be removed again before this
  // test returns.
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos& p) {
    warnings.push_back(v.toString() + " @" + p.className + "." + p.methodName);
  });
  // The rightmost transform acts on a point first: "scale(2) translate(10,20)" shifts by 10,20 and
  // then doubles, giving 20,40. Turning by 90 degrees about (10,10) maps (x,y) to (20 - y, x),
  // hence the shift of 20,0. A transform with an unknown name or argument count is skipped with a
  // warning, and the others still apply.
  struct Case {
    std::string text;
    nme::geom::Matrix expect;
  } cases[] = {
      {"translate(10,20) scale(2)", {2, 0, 0, 2, 10, 20}},
      {"scale(2) translate(10,20)", {2, 0, 0, 2, 20, 40}},
      {"scale(2,3)", {2, 0, 0, 3, 0, 0}},
      {"scale(2 3)", {2, 0, 0, 3, 0, 0}},
      {"scale(2)", {2, 0, 0, 2, 0, 0}},
      {"matrix(1 0 0 1 10 20)", {1, 0, 0, 1, 10, 20}},
      {"matrix(1, 0, 0, 1, 10, 20)", {1, 0, 0, 1, 10, 20}},
      // Numbers apart by their sign alone, as drawing programs write them.
      {"translate(-421.71-531.79)", {1, 0, 0, 1, -421.71, -531.79}},
      {"matrix(1 0 0-1 0 64)", {1, 0, 0, -1, 0, 64}},
      {"translate(.5.5)", {1, 0, 0, 1, 0.5, 0.5}},
      {"translate(10)", {1, 0, 0, 1, 10, 0}},
      {"translate ( 1e1 , 2E1 ) ,scale(2)", {2, 0, 0, 2, 10, 20}},
      {"rotate(90)", {0, 1, -1, 0, 0, 0}},
      {"rotate(90 10 10)", {0, 1, -1, 0, 20, 0}},
      {"rotate(45) translate(5 5)", {std::sqrt(0.5), std::sqrt(0.5), -std::sqrt(0.5), std::sqrt(0.5), 0, 5 * std::sqrt(2.0)}},
      {"skewX(45)", {1, 0, 1, 1, 0, 0}},
      {"skewY(45)", {1, 1, 0, 1, 0, 0}},
      {"translate(10,20)scale(2)rotate(180)", {-2, 0, 0, -2, 10, 20}},
      {"rotate(1 2) translate(3 4)", {1, 0, 0, 1, 3, 4}},
      {"translate(1 2) bogus", {1, 0, 0, 1, 1, 2}},
      {"  ", {1, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from a fresh identity matrix, because applyTransform changes the matrix it
    // is given.
    auto m = std::make_shared<nme::geom::Matrix>();
    r.applyTransform(m, c.text);
    for (auto [got, want] : {std::pair{m->a, c.expect.a}, {m->b, c.expect.b}, {m->c, c.expect.c}, {m->d, c.expect.d},
                             {m->tx, c.expect.tx}, {m->ty, c.expect.ty}})
      EXPECT_NEAR(got, want, 1e-9) << m->toString();
  }
  auto m = std::make_shared<nme::geom::Matrix>(2, 0, 0, 2, 1, 1);
  r.applyTransform(m, "matrix(0 1 -1 0 3 4)");  // the list's matrix first, then the existing one
  // The list's shift (3,4) passes through the existing matrix: 2*3 + 1 = 7 and 2*4 + 1 = 9.
  EXPECT_EQ(m->toString(), nme::geom::Matrix(0, 2, -2, 0, 7, 9).toString());
  rt::setTraceHandler(nullptr);
  // The comparison is exact, so it also proves that the remaining cases, the blank list among
  // them, raise no warning.
  EXPECT_EQ(warnings, (std::vector<std::string>{"Warning, unknown transform:rotate(1 2) @format.svg.AttributeReader.applyTransform",
                                                "Warning, unknown transform:bogus @format.svg.AttributeReader.applyTransform"}));
}
