/*
 * Sets up the coordinate system of an svg element, outermost or nested. load reads position, size,
 * aspect rule and viewBox, works out how the viewBox is scaled and aligned inside the width x
 * height area, and puts the result into matrixTransform. A nested svg takes its reference size
 * from the viewBox of its owner svg, so the owner has to be loaded first. setAttribute refreshes
 * the stored values only; the matrix and the two factors are worked out in load.
 */
#include "format/svg/element/SvgGroup.h"

#include <cmath>

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/NumberText.h"
#include "rt/StringTools.h"

namespace format::svg::element {

// Adds the font and spacing names to what shapes use, so that text inside the svg can inherit
// them.
const std::vector<std::string> SvgGroup::PRESENTATION_NAMES = {
    "visibility",   "fill",        "fill-opacity", "stroke",      "stroke-opacity", "stroke-width",
    "stroke-miterlimit", "font-family", "font-size",    "font-weight", "letter-spacing", "kerning",
    "stroke-linecap",    "stroke-linejoin", "fill-rule", "color"};
const std::vector<std::string> SvgGroup::OWN_NAMES = {"display", "opacity", "overflow"};

SvgGroup::SvgGroup(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : DisplayEventElement(svg, markedAs(dom, ElementType::elmSvg)) {}

// Null means there is no owner svg, which is the outermost case. An owner that has no element yet,
// is not an SvgGroup or has no viewBox is an error and throws.
nme::geom::RectanglePtr SvgGroup::ownerViewBox() const {
  dom::DOMElementPtr owner = get_ownerSVG();
  if (!owner) return nullptr;
  if (!owner->element) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  auto* group = dynamic_cast<SvgGroup*>(owner->element.get());
  if (!group) throw rt::Error(rt::INVALID_CAST);
  if (!group->viewBox) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  return group->viewBox;
}

double SvgGroup::getWidth() {
  nme::geom::RectanglePtr box = ownerViewBox();
  std::shared_ptr<SVGData> svg = getSVG();
  // Checked before the attribute is read, so even an explicit width fails when neither an owner
  // viewBox nor the document is there.
  if (!box && !svg) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // The reference size is the owner's viewBox width for a nested svg and the document's width for
  // the outermost one.
  return reader().getFloat(get_dom(), "width", box ? box->width : svg->width);
}

double SvgGroup::getHeight() {
  nme::geom::RectanglePtr box = ownerViewBox();
  std::shared_ptr<SVGData> svg = getSVG();
  if (!box && !svg) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  return reader().getFloat(get_dom(), "height", box ? box->height : svg->height);
}

double SvgGroup::trimToFloat(const std::string& text) { return rt::NumberText::parseFloat(rt::StringTools::trim(text)); }

void SvgGroup::readViewBox() {
  std::optional<std::string> text = node().get("viewBox");
  // Without the attribute the viewBox equals the element's own area, so both factors come out as 1
  // for a positive size. This is why width and height must be set before this method runs.
  if (!text) {
    viewBox = std::make_shared<nme::geom::Rectangle>(0, 0, width, height);
    return;
  }
  // Numbers separated by any run of commas and white space, as viewBox
  // texts are written ("0 0 100 50", "0,0,100,50", "0 0, 100  50").
  double v[4] = {NAN, NAN, NAN, NAN};
  // Counts the numbers found. Entries never reached stay NaN: "0 0 100" leaves the height NaN,
  // which load then treats as a viewBox that shows nothing.
  int n = 0;
  std::size_t i = 0;
  const std::string& s = *text;
  // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
  auto separator = [](char c) { return c == ',' || c == ' ' || (c >= '\t' && c <= '\r'); };
  while (n < 4 && i < s.size()) {
    while (i < s.size() && separator(s[i])) ++i;
    if (i == s.size()) break;
    // s[i] starts a number and j runs to the separator after it or to the end of the text. Numbers
    // beyond the fourth are ignored.
    std::size_t j = i;
    while (j < s.size() && !separator(s[j])) ++j;
    v[n++] = rt::NumberText::parseFloat(s.substr(i, j - i));
    i = j;
  }
  viewBox = std::make_shared<nme::geom::Rectangle>(v[0], v[1], v[2], v[3]);
}

void SvgGroup::readPreserveAspectRatio() {
  std::optional<std::string> text = node().get("preserveAspectRatio");
  if (!text) {
    preserveAspectRatio = "xmidymid";
    return;
  }
  // Trimmed and put into lower case, so load can compare with words such as "xmid" and "none"
  // however the attribute was written.
  std::string s = rt::StringTools::trim(*text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  preserveAspectRatio = s;
}

void SvgGroup::load() {
  DisplayEventElement::load();
  matrixTransform = parentMatrixOr(std::make_shared<nme::geom::Matrix>());
  AttributeReader& r = reader();
  x = r.getFloat(get_dom(), "x", 0);
  y = r.getFloat(get_dom(), "y", 0);
  width = getWidth();
  height = getHeight();
  // Exactly "true" switches it on; a missing attribute compares unequal and gives false.
  cacheAsBitmap = node().get("cacheAsBitmap") == std::string("true");
  readPreserveAspectRatio();
  // Comes after width and height, which it copies when there is no viewBox attribute.
  readViewBox();
  setEvent("onload");
  setEvent("onresize");

  // A viewBox without a positive size shows nothing (the factors are 0)
  // instead of putting infinities and NaNs into the transform.
  const bool shows = viewBox->width > 0 && viewBox->height > 0 && std::isfinite(viewBox->width) &&
                     std::isfinite(viewBox->height);
  xAspectRatio = shows ? width / viewBox->width : 0;
  yAspectRatio = shows ? height / viewBox->height : 0;
  // A reference to the field itself: removing "defer " below changes the stored rule as well. The
  // value is present because readPreserveAspectRatio sets it in both of its branches.
  std::string& rule = *preserveAspectRatio;
  // With "none" the two factors stay independent and the content is stretched to fill the area.
  if (shows && rule != "none") {
    if (rt::StringTools::startsWith(rule, "defer ")) rule = rt::StringTools::trim(rule.substr(6));
    const bool slice = rt::StringTools::endsWith(rule, " slice");
    const double sx = xAspectRatio, sy = yAspectRatio;
    nme::geom::Matrix& m = *matrixTransform;
    // Chooses the axis that gives up its own factor. Without slice the smaller factor wins and the
    // content fits inside; with slice the larger wins and the content covers the area. Equal
    // factors may take either branch, as the shift is then 0.
    const bool horizontal = slice ? !(sx > sy) : sx > sy;
    if (horizontal) {
      if (rule.find("xmid") != std::string::npos) {
        // Centres what is left over. An area of 200 x 100 with a 50 x 50 viewBox has factors 4 and
        // 2; the content becomes 100 wide and moves right by 50. The xmin rules need no shift.
        m.tx += m.a * (width - viewBox->width * sy) * 0.5;
      } else if (rule.find("xmax") != std::string::npos) {
        m.tx += m.a * (width - viewBox->width * sy);
      }
      xAspectRatio = sy;
    } else {
      if (rule.find("ymid") != std::string::npos) {
        // In the same example with slice the factor is 4, the content becomes 200 high, and the
        // shift is (100 - 200) * 0.5 = -50, cutting equal parts off top and bottom.
        m.ty += m.d * (height - viewBox->height * sx) * 0.5;
      } else if (rule.find("ymax") != std::string::npos) {
        m.ty += m.d * (height - viewBox->height * sx);
      }
      yAspectRatio = sx;
    }
  }
  // Scaling comes after the shifts, which are measured in the parent's units. Done earlier, the
  // shift of 50 above would be doubled to 100 by the factor 2.
  matrixTransform->a *= xAspectRatio;
  matrixTransform->d *= yAspectRatio;
  takeLabelOrId();
  DisplayElement* parent = displayParent();
  styles = r.getStyles(domElement().xml, parent ? parent->styles : nullptr, &PRESENTATION_NAMES, &OWN_NAMES);
}

void SvgGroup::setAttribute(const std::string& name) {
  // x and y are tried first; when readWhenAttached returns false the name falls through the chain
  // below to the base class.
  if ((name == "x" && readWhenAttached("x", x)) || (name == "y" && readWhenAttached("y", y))) return;
  if (name == "width") {
    width = getWidth();
  } else if (name == "height") {
    height = getHeight();
  } else if (name == "viewBox") {
    readViewBox();
  } else if (name == "preserveAspectRatio") {
    readPreserveAspectRatio();
  } else if (name == "cacheAsBitmap") {
    cacheAsBitmap = node().get("cacheAsBitmap") == std::string("true");
  } else {
    DisplayEventElement::setAttribute(name);
  }
}

rt::Dynamic SvgGroup::getDOMX() { return getDOMFloatValue(x, "x"); }
rt::Dynamic SvgGroup::getDOMY() { return getDOMFloatValue(y, "y"); }
// Width and height also pass "100%", the size SVG gives an svg element without these attributes; x
// and y pass no such text.
rt::Dynamic SvgGroup::getDOMWidth() { return getDOMFloatValue(width, "width", std::string("100%")); }
rt::Dynamic SvgGroup::getDOMHeight() { return getDOMFloatValue(height, "height", std::string("100%")); }

QN_REGISTER_CLASS(SvgGroup, "format.svg.element.SvgGroup", DisplayEventElement) {
  c.ctorFn(DisplayEventElement::createByName<SvgGroup>, 2);
  c.field("x", &SvgGroup::x);
  c.field("y", &SvgGroup::y);
  c.field("width", &SvgGroup::width);
  c.field("height", &SvgGroup::height);
  c.field("cacheAsBitmap", &SvgGroup::cacheAsBitmap);
  c.field("viewBox", &SvgGroup::viewBox);
  c.field("preserveAspectRatio", &SvgGroup::preserveAspectRatio);
  c.field("xAspectRatio", &SvgGroup::xAspectRatio);
  c.field("yAspectRatio", &SvgGroup::yAspectRatio);
  c.method("get_x", &SvgGroup::get_x);
  c.method("get_y", &SvgGroup::get_y);
  c.method("get_width", &SvgGroup::get_width);
  c.method("get_height", &SvgGroup::get_height);
  c.method("get_cacheAsBitmap", &SvgGroup::get_cacheAsBitmap);
  c.method("get_viewBox", &SvgGroup::get_viewBox);
  c.method("get_preserveAspectRatio", &SvgGroup::get_preserveAspectRatio);
  c.method("get_xAspectRatio", &SvgGroup::get_xAspectRatio);
  c.method("get_yAspectRatio", &SvgGroup::get_yAspectRatio);
  c.method("getWidth", &SvgGroup::getWidth);
  c.method("getHeight", &SvgGroup::getHeight);
  c.staticMethod("trimToFloat", &SvgGroup::trimToFloat);
  c.method("readViewBox", &SvgGroup::readViewBox);
  c.method("readPreserveAspectRatio", &SvgGroup::readPreserveAspectRatio);
  c.method("getDOMX", &SvgGroup::getDOMX);
  c.method("getDOMY", &SvgGroup::getDOMY);
  c.method("getDOMWidth", &SvgGroup::getDOMWidth);
  c.method("getDOMHeight", &SvgGroup::getDOMHeight);
  c.method("setAttribute", &SvgGroup::setAttribute);
  c.method("load", &SvgGroup::load);
}

}  // namespace format::svg::element
