/*
 * Resolves the paint, stroke and transform of a shape from its styles, and offers the helpers with
 * which derived shapes write their outline. A derived load calls this load first, which ends by
 * creating an empty segment list, and then appends moves, lines, curves or parsed path data to it.
 * The append helpers dereference that list unchecked, so they must not run before load.
 */
#include "format/svg/element/PathBase.h"

#include "format/svg/AttributeReader.h"
#include "format/svg/DrawSegment.h"
#include "format/svg/MoveSegment.h"
#include "format/svg/QuadraticSegment.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Trace.h"
#include "rt/StringTools.h"

namespace format::svg::element {

// Passed to the style reader together with OWN_NAMES, which holds display and opacity apart from
// the names that SVG lets children inherit.
const std::vector<std::string> PathBase::PRESENTATION_NAMES = {
    "visibility",   "fill", "fill-opacity", "stroke", "stroke-opacity", "stroke-width", "stroke-miterlimit",
    "stroke-linecap", "stroke-linejoin", "fill-rule", "color"};
const std::vector<std::string> PathBase::OWN_NAMES = {"display", "opacity"};

PathBase::PathBase(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : DisplayEventElement(svg, dom), fill(FillType::FillNone()) {}

namespace {
// Translates stroke-linecap words to cap styles; SVG's "butt" corresponds to CapsStyle::NONE. The
// record is built on the first call and shared by later ones, so callers must not alter it.
std::shared_ptr<rt::Record> capMap() {
  using nme::display::CapsStyle;
  static const auto map = std::make_shared<rt::Record>(std::initializer_list<rt::Record::Field>{
      {"round", rt::Conv<CapsStyle>::to(CapsStyle::ROUND)},
      {"square", rt::Conv<CapsStyle>::to(CapsStyle::SQUARE)},
      {"butt", rt::Conv<CapsStyle>::to(CapsStyle::NONE)}});
  return map;
}
std::shared_ptr<rt::Record> jointMap() {
  using nme::display::JointStyle;
  static const auto map = std::make_shared<rt::Record>(std::initializer_list<rt::Record::Field>{
      {"bevel", rt::Conv<JointStyle>::to(JointStyle::BEVEL)},
      {"round", rt::Conv<JointStyle>::to(JointStyle::ROUND)},
      {"miter", rt::Conv<JointStyle>::to(JointStyle::MITER)}});
  return map;
}
}  // namespace

void PathBase::load() {
  DisplayEventElement::load();
  dom::DOMElement& d = domElement();
  d.id = node().get("id").value_or("");
  // The new matrix is the fallback handed to parentMatrixOr; the element's own transform is
  // applied afterwards, on top of what came from the parent.
  matrixTransform = parentMatrixOr(std::make_shared<nme::geom::Matrix>());
  AttributeReader& r = reader();
  if (std::optional<std::string> t = node().get("transform")) r.applyTransform(matrixTransform, *t);
  // A shape detached from the DOM tree cannot load. The throw comes after id and matrixTransform
  // have been set, but before the paint fields change.
  if (!d.get_parentNode()) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  DisplayElement* parent = displayParent();
  auto own = r.getStyles(d.xml, parent ? parent->styles : nullptr, &PRESENTATION_NAMES, &OWN_NAMES);
  fill = r.getFillStyle("fill", rt::Dynamic(), own, FillType::FillSolid(0));
  alpha = r.getFloatStyle("opacity", own, 1);
  fill_alpha = r.getFloatStyle("fill-opacity", own, 1);
  stroke_alpha = r.getFloatStyle("stroke-opacity", own, 1);
  stroke_colour = rt::Conv<std::optional<int>>::from(r.getStrokeStyle("stroke", own, rt::Dynamic()));
  // Cleared on each load so that a shape reloaded with a plain colour does not keep its former
  // gradient.
  stroke_grad = nullptr;
  // A stroke of the form url(...) refers to a paint defined elsewhere, so it is looked up through
  // the fill reader. A gradient goes to stroke_grad, a solid result replaces stroke_colour, and
  // with any other kind the colour read above stands.
  if (rt::StringTools::startsWith(rt::StringTools::trim(r.getStyle("stroke", own, "")), "url(")) {
    FillType paint = r.getFillStyle("stroke", rt::Dynamic(), own, FillType::FillNone());
    if (paint.kind() == FillType::Kind::FillGrad) {
      stroke_grad = paint.grad();
      // Keeps the optional colour non-null beside the gradient.
      stroke_colour = 0;
    } else if (paint.kind() == FillType::Kind::FillSolid) {
      stroke_colour = paint.color();
    }
  }
  stroke_width = r.getFloatStyle("stroke-width", own, 1);
  stroke_caps = rt::Conv<std::optional<nme::display::CapsStyle>>::from(
      r.getStyleAndConvert("stroke-linecap", own, rt::Dynamic(), capMap()));
  joint_style = rt::Conv<std::optional<nme::display::JointStyle>>::from(
      r.getStyleAndConvert("stroke-linejoin", own, rt::Dynamic(), jointMap()));
  miter_limit = r.getFloatStyle("stroke-miterlimit", own, 3);
  even_odd = rt::StringTools::trim(r.getStyle("fill-rule", own, "")) == "evenodd";
  // Published for the children, whose own load reads parent->styles.
  styles = own;
  // Starts a new list even when one exists, so a reload replaces the geometry instead of adding a
  // second copy.
  segments.emplace();
}

void PathBase::setAttribute(const std::string& name) { DisplayEventElement::setAttribute(name); }

// Needs the owning document and its parser, and throws when either is gone. Faulty path text does
// not throw: the segments read before the error are appended and the message is traced.
void PathBase::appendPath(const std::string& data) {
  std::shared_ptr<SVGData> svg = getSVG();
  if (!svg || !svg->mPathParser) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  std::string error;
  // The parser returns what it could read and reports trouble through `error`, which is therefore
  // looked at only after the loop.
  for (PathSegmentPtr& s : svg->mPathParser->parseUpToError(data, svg->mConvertCubics, error))
    segments->push_back(std::move(s));
  // The path is drawn as far as it reads; the rest is only reported.
  if (!error.empty())
    rt::trace(rt::Dynamic("Path data drawn up to an error: " + error),
              rt::PosInfos{"format.svg.element.PathBase", "appendPath", __LINE__, "PathBase"});
}

void PathBase::appendMove(double x, double y) { segments->push_back(std::make_shared<MoveSegment>(x, y)); }
void PathBase::appendLine(double x, double y) { segments->push_back(std::make_shared<DrawSegment>(x, y)); }
void PathBase::appendQuadratic(double cx, double cy, double x, double y) {
  segments->push_back(std::make_shared<QuadraticSegment>(cx, cy, x, y));
}

// Approximates the ellipse with centre (cx, cy) and radii a along x and b along y. Each control
// point is where the tangents at both ends of its 45-degree arc meet, so neighbouring curves join
// smoothly.
void PathBase::appendEllipse(double cx, double cy, double a, double b) {
  // cos 45 degrees and tan 22.5 degrees, exactly as written.
  constexpr double k = 0.7071067811865476;
  // With centre (0, 0) and a = b = 10 the first curve runs from (10, 0) with control (10, 4.14) to
  // (7.07, 7.07); the second has control (4.14, 10) and ends at (0, 10).
  constexpr double t = 0.41421356237309503;
  appendMove(cx + a, cy);
  appendQuadratic(cx + a, cy + t * b, cx + k * a, cy + k * b);
  appendQuadratic(cx + t * a, cy + b, cx, cy + b);
  appendQuadratic(cx - t * a, cy + b, cx - k * a, cy + k * b);
  appendQuadratic(cx - a, cy + t * b, cx - a, cy);
  appendQuadratic(cx - a, cy - t * b, cx - k * a, cy - k * b);
  appendQuadratic(cx - t * a, cy - b, cx, cy - b);
  appendQuadratic(cx + t * a, cy - b, cx + k * a, cy - k * b);
  appendQuadratic(cx + a, cy - t * b, cx + a, cy);
}

// Relies on path syntax reading coordinate pairs after the first as line-tos: "10,0 20,5" becomes
// "M10,0 20,5", or "M10,0 20,5z" when closed. The text is not checked here; an attribute that is
// present but empty still gives a bare "M" or "Mz".
std::optional<std::string> PathBase::pointsPath(bool closed) const {
  std::optional<std::string> points = node().get("points");
  if (!points) return std::nullopt;
  return "M" + *points + (closed ? "z" : "");
}

QN_REGISTER_CLASS(PathBase, "format.svg.element.PathBase", DisplayEventElement) {
  c.ctorFn(DisplayEventElement::createByName<PathBase>, 2);
  c.method("setAttribute", &PathBase::setAttribute);
  c.method("load", &PathBase::load);
  c.field("font_size", &PathBase::font_size);
  c.field("fill", &PathBase::fill);
  c.field("alpha", &PathBase::alpha);
  c.field("fill_alpha", &PathBase::fill_alpha);
  c.field("stroke_alpha", &PathBase::stroke_alpha);
  c.field("stroke_colour", &PathBase::stroke_colour);
  c.field("stroke_grad", &PathBase::stroke_grad);
  c.field("stroke_width", &PathBase::stroke_width);
  c.field("stroke_caps", &PathBase::stroke_caps);
  c.field("joint_style", &PathBase::joint_style);
  c.field("miter_limit", &PathBase::miter_limit);
  c.field("even_odd", &PathBase::even_odd);
  c.field("segments", &PathBase::segments);
}

}  // namespace format::svg::element
