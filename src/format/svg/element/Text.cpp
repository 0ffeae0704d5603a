/*
 * Turns an SVG text element into the values needed to lay it out: a position, resolved styles, one
 * plain string, a text format and a measured size. The load builds on the display parent's matrix
 * and styles, so the parent has to be loaded first. Styles feed the format, then format and string
 * feed a temporary text field that yields the size. The bounding box is put together from the
 * stored numbers on request, without measuring again.
 */
#include "format/svg/element/Text.h"

#include <utility>
#include <vector>

#include <cmath>

#include "format/svg/AttributeReader.h"
#include "format/svg/Config.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "nme/text/TextField.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/StringTools.h"

namespace format::svg::element {

const std::vector<std::string> Text::PRESENTATION_NAMES = {
    "visibility", "fill",        "fill-opacity", "stroke",      "stroke-opacity", "stroke-width", "stroke-miterlimit",
    "font-family", "font-size", "font-weight",  "letter-spacing", "kerning",      "text-anchor", "color"};
// Kept apart from the names above because in SVG these properties do not inherit from the parent
// element; getStyles takes the two lists as separate arguments.
const std::vector<std::string> Text::OWN_NAMES = {"display", "opacity", "alignment-baseline"};

Text::Text(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : DisplayEventElement(svg, markedAs(dom, ElementType::elmText)), fill(FillType::FillNone()) {}

namespace {
// The text of a node's children: text and CDATA as written, the text of
// nested elements (tspan) in order; comments and processing instructions
// add nothing. A walk with its own stack, as nesting depth is the file's.
void collectText(const rt::Xml& node, std::string& out) {
  // Each entry pairs a node with the index of its next child, so a parent resumes where it left
  // off: "a", a tspan holding "b", then "c" gives "abc".
  std::vector<std::pair<const rt::Xml*, std::size_t>> stack{{&node, 0}};
  while (!stack.empty()) {
    auto& [at, next] = stack.back();
    if (next == at->children().size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before the push below, since emplace_back may reallocate the stack and
    // leave at and next dangling.
    const rt::Xml& c = *at->children()[next++];
    if (c.type() == rt::XmlType::PCData || c.type() == rt::XmlType::CData) {
      out += c.get_nodeValue();
    } else if (c.type() == rt::XmlType::Element) {
      stack.emplace_back(&c, 0);
    }
  }
}
}  // namespace

std::vector<std::string> Text::parseFontFamily(const std::string& family) {
  std::vector<std::string> names;
  for (const std::string& raw : rt::StringTools::split(family, ",")) {
    std::string name = rt::StringTools::trim(raw);
    // Drops the empty entries that a doubled or trailing comma leaves.
    if (name.empty()) continue;
    if (name.front() == '"' || name.front() == '\'') name.erase(0, 1);
    // An entry of one lone quote mark is already empty here, and back() on an empty string is
    // undefined.
    if (!name.empty() && (name.back() == '"' || name.back() == '\'')) name.pop_back();
    // Only the comparison is in lower case, so other names keep their spelling: "Open Sans", SERIF
    // gives Open Sans and _serif. The quotes are gone by now, so a quoted generic name is mapped
    // too.
    std::string lower = rt::StringTools::toLowerCase(name);
    if (lower == "sans-serif") {
      name = "_sans";
    } else if (lower == "serif") {
      name = "_serif";
    } else if (lower == "monospace") {
      name = "_typewriter";
    }
    names.push_back(name);
  }
  return names;
}

void Text::load() {
  DisplayEventElement::load();
  dom::DOMElement& d = domElement();
  d.id = node().get("id").value_or("");
  matrixTransform = parentMatrixOr(std::make_shared<nme::geom::Matrix>());
  AttributeReader& r = reader();
  if (std::optional<std::string> t = node().get("transform")) r.applyTransform(matrixTransform, *t);
  x = r.getFloat(get_dom(), "x", 0);
  y = r.getFloat(get_dom(), "y", 0);
  // Raised after id, matrix, x and y have been set, so a failed load leaves those changed and the
  // styles, text and size as they were.
  if (!d.get_parentNode()) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  DisplayElement* parent = displayParent();
  auto own = r.getStyles(d.xml, parent ? parent->styles : nullptr, &PRESENTATION_NAMES, &OWN_NAMES);
  std::shared_ptr<SVGData> svg = getSVG();
  ConfigPtr config = svg ? svg->getConfig() : nullptr;
  if (!config) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  const int colour = r.getColor(config->defaultFontColor, rt::Dynamic(0)).asInt();
  // The configured font colour is only the default handed over for a text whose styles give no
  // fill.
  fill = r.getFillStyle("fill", rt::Dynamic(), own, FillType::FillSolid(colour));
  fill_alpha = r.getFloatStyle("fill-opacity", own, 1);
  stroke_alpha = r.getFloatStyle("stroke-opacity", own, 1);
  // Optional, so that having no stroke colour stays distinct from black, which is 0.
  stroke_colour = rt::Conv<std::optional<int>>::from(r.getStrokeStyle("stroke", own, rt::Dynamic()));
  stroke_width = r.getFloatStyle("stroke-width", own, 1);
  font_family = r.getStyle("font-family", own, config->defaultFont);
  font_size = r.getFloatStyle("font-size", own, config->mediumFontSize);
  font_weight = r.getStyle("font-weight", own, "");
  letter_spacing = r.getFloatStyle("letter-spacing", own, 0);
  kerning = r.getFloatStyle("kerning", own, 0);
  text_anchor = r.getStyle("text-anchor", own, "start");
  alignment_baseline = r.getStyle("alignment-baseline", own, "auto");
  // Children that load later take these as their parent styles, just as this element took its
  // parent's above.
  styles = own;

  std::string content;
  collectText(node(), content);
  text = content;

  auto format = std::make_shared<nme::text::TextFormat>();
  format->size = font_size;
  format->letterSpacing = letter_spacing;
  std::vector<std::string> names = parseFontFamily(*font_family);
  if (!names.empty()) format->font = names.front();
  // A fill of another kind leaves the format's colour unset; it remains available in fill.
  if (fill.kind() == FillType::Kind::FillSolid) format->color = fill.color();
  textFormat = format;

  auto field = std::make_shared<nme::text::TextField>();
  field->set_wordWrap(false);
  field->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
  // The default format applies to text set after it, so it has to come before set_text, and both
  // before the measuring.
  field->set_defaultTextFormat(textFormat);
  field->set_text(*text);
  // Rounds to the nearest whole unit, halves upwards: 41.5 becomes 42 and 41.4 becomes 41.
  offsetWidth = static_cast<int>(std::floor(field->get_textWidth() + 0.5));
  offsetHeight = static_cast<int>(std::floor(field->get_textHeight() + 0.5));
}

void Text::setAttribute(const std::string& name) {
  // Moving the text changes neither its format nor its size, so a handled x or y ends here without
  // a new measurement.
  if ((name == "x" && readWhenAttached("x", x)) || (name == "y" && readWhenAttached("y", y))) return;
  DisplayEventElement::setAttribute(name);
}

rt::Dynamic Text::getBBox() {
  // With y = 100 and a measured height of 12 the box starts at 88 and ends on the baseline.
  return rt::makeRecord({{"width", offsetWidth}, {"x", x}, {"y", y - offsetHeight}, {"height", offsetHeight}});
}

QN_REGISTER_CLASS(Text, "format.svg.element.Text", DisplayEventElement) {
  c.ctorFn(DisplayEventElement::createByName<Text>, 2);
  c.field("x", &Text::x);
  c.method("get_x", &Text::get_x);
  c.field("y", &Text::y);
  c.method("get_y", &Text::get_y);
  c.field("offsetWidth", &Text::offsetWidth);
  c.method("get_offsetWidth", &Text::get_offsetWidth);
  c.field("offsetHeight", &Text::offsetHeight);
  c.method("get_offsetHeight", &Text::get_offsetHeight);
  c.method("setAttribute", &Text::setAttribute);
  c.method("load", &Text::load);
  c.staticMethod("parseFontFamily", &Text::parseFontFamily);
  c.field("textFormat", &Text::textFormat);
  c.field("text", &Text::text);
  c.field("fill", &Text::fill);
  c.field("fill_alpha", &Text::fill_alpha);
  c.field("stroke_alpha", &Text::stroke_alpha);
  c.field("stroke_colour", &Text::stroke_colour);
  c.field("stroke_width", &Text::stroke_width);
  c.field("font_family", &Text::font_family);
  c.field("font_size", &Text::font_size);
  c.field("font_weight", &Text::font_weight);
  c.field("kerning", &Text::kerning);
  c.field("letter_spacing", &Text::letter_spacing);
  c.field("text_anchor", &Text::text_anchor);
  c.field("alignment_baseline", &Text::alignment_baseline);
  c.method("getDOMOffsetWidth", &Text::getDOMOffsetWidth);
  c.method("getDOMOffsetHeight", &Text::getDOMOffsetHeight);
  c.method("getBBox", &Text::getBBox);
}

}  // namespace format::svg::element
