/*
 * Turns SVG attribute and style text into numbers, colours, fills and matrices. getStyles first
 * merges an element's own settings with its parent's into one record; the style getters then look
 * a key up in that record through getStyle and convert the text they find. Fills of the form
 * url(#id) are resolved against gradients and patterns, which must be known before the fill is
 * read. Transform text takes a separate path: applyTransform scans it by hand and changes the
 * caller's matrix piece by piece.
 */
#include "format/svg/AttributeReader.h"

#include <algorithm>
#include <cmath>

#include "format/svg/Config.h"
#include "format/svg/SVGData.h"
#include "format/svg/element/SvgGroup.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/NumberText.h"
#include "rt/StringTools.h"

namespace format::svg {

namespace {

using rt::StringTools;

// "0x" followed by the digits, read as far as they go; empty when no digit
// follows.
std::optional<int32_t> hexValue(const std::string& digits) { return rt::NumberText::parseInt("0x" + digits); }

// Expands the short colour form by repeating each digit, so "f80" becomes "ff8800". Text of any
// other length passes through unchanged.
std::string doubledIfShort(const std::string& h) {
  if (h.size() != 3) return h;
  return std::string{h[0], h[0], h[1], h[1], h[2], h[2]};
}

// The integer of a text as lengths and colours read it: hexadecimal after
// "0x", decimal otherwise.
std::optional<int32_t> integerOf(const std::string& text) { return rt::NumberText::parseInt(text); }

}  // namespace

// Colour names and their hexadecimal digits, without a leading "#". Keys must be lower case,
// because getColor lowers its text before the lookup; the case of the values does not matter,
// since they are lowered when read.
const std::map<std::string, std::string> AttributeReader::nameMap = {
    {"aliceblue", "F0F8FF"},
    {"antiquewhite", "faebd7"},
    {"aqua", "00ffff"},
    {"aquamarine", "7fffd4"},
    {"azure", "f0ffff"},
    {"beige", "f5f5dc"},
    {"bisque", "ffe4c4"},
    {"black", "000000"},
    {"blanchedalmond", "ffebcd"},
    {"blue", "0000ff"},
    {"blueviolet", "8a2be2"},
    {"brown", "a52a2a"},
    {"burlywood", "deb887"},
    {"cadetblue", "5f9ea0"},
    {"chartreuse", "7fff00"},
    {"chocolate", "d2691e"},
    {"coral", "ff7f50"},
    {"cornflowerblue", "6495ed"},
    {"cornsilk", "fff8dc"},
    {"crimson", "dc143c"},
    {"cyan", "00ffff"},
    {"darkblue", "00008b"},
    {"darkcyan", "008b8b"},
    {"darkgoldenrod", "b8860b"},
    {"darkgray", "a9a9a9"},
    {"darkgreen", "006400"},
    {"darkgrey", "a9a9a9"},
    {"darkkhaki", "bdb76b"},
    {"darkmagenta", "8b008b"},
    {"darkolivegreen", "556b2f"},
    {"darkorange", "ff8c00"},
    {"darkorchid", "9932cc"},
    {"darkred", "8b0000"},
    {"darksalmon", "e9967a"},
    {"darkseagreen", "8fbc8f"},
    {"darkslateblue", "483d8b"},
    {"darkslategray", "2f4f4f"},
    {"darkslategrey", "2f4f4f"},
    {"darkturquoise", "00ced1"},
    {"darkviolet", "9400d3"},
    {"deeppink", "ff1493"},
    {"deepskyblue", "00bfff"},
    {"dimgray", "696969"},
    {"dimgrey", "696969"},
    {"dodgerblue", "1e90ff"},
    {"firebrick", "b22222"},
    {"floralwhite", "fffaf0"},
    {"forestgreen", "228b22"},
    {"fuchsia", "ff00ff"},
    {"gainsboro", "dcdcdc"},
    {"ghostwhite", "f8f8ff"},
    {"gold", "ffd700"},
    {"goldenrod", "daa520"},
    {"gray", "808080"},
    {"grey", "808080"},
    {"green", "008000"},
    {"greenyellow", "adff2f"},
    {"honeydew", "f0fff0"},
    {"hotpink", "ff69b4"},
    {"indianred", "cd5c5c"},
    {"indigo", "4b0082"},
    {"ivory", "fffff0"},
    {"khaki", "f0e68c"},
    {"lavender", "e6e6fa"},
    {"lavenderblush", "fff0f5"},
    {"lawngreen", "7cfc00"},
    {"lemonchiffon", "fffacd"},
    {"lightblue", "add8e6"},
    {"lightcoral", "f08080"},
    {"lightcyan", "e0ffff"},
    {"lightgoldenrodyellow", "fafad2"},
    {"lightgray", "d3d3d3"},
    {"lightgreen", "90ee90"},
    {"lightgrey", "d3d3d3"},
    {"lightpink", "ffb6c1"},
    {"lightsalmon", "ffa07a"},
    {"lightseagreen", "20b2aa"},
    {"lightskyblue", "87cefa"},
    {"lightslategray", "778899"},
    {"lightslategrey", "778899"},
    {"lightsteelblue", "b0c4de"},
    {"lightyellow", "ffffe0"},
    {"lime", "00ff00"},
    {"limegreen", "32cd32"},
    {"linen", "faf0e6"},
    {"magenta", "ff00ff"},
    {"maroon", "800000"},
    {"mediumaquamarine", "66cdaa"},
    {"mediumblue", "0000cd"},
    {"mediumorchid", "ba55d3"},
    {"mediumpurple", "9370db"},
    {"mediumseagreen", "3cb371"},
    {"mediumslateblue", "7b68ee"},
    {"mediumspringgreen", "00fa9a"},
    {"mediumturquoise", "48d1cc"},
    {"mediumvioletred", "c71585"},
    {"midnightblue", "191970"},
    {"mintcream", "f5fffa"},
    {"mistyrose", "ffe4e1"},
    {"moccasin", "ffe4b5"},
    {"navajowhite", "ffdead"},
    {"navy", "000080"},
    {"oldlace", "fdf5e6"},
    {"olive", "808000"},
    {"olivedrab", "6b8e23"},
    {"orange", "ffA500"},
    {"orangered", "ff4500"},
    {"orchid", "da70d6"},
    {"palegoldenrod", "eee8aa"},
    {"palegreen", "98fb98"},
    {"paleturquoise", "afeeee"},
    {"palevioletred", "db7093"},
    {"papayawhip", "ffefd5"},
    {"peachpuff", "ffdab9"},
    {"peru", "cd853f"},
    {"pink", "ffc0cb"},
    {"plum", "dda0dd"},
    {"powderblue", "b0e0e6"},
    {"purple", "800080"},
    {"red", "ff0000"},
    {"rosybrown", "bc8f8f"},
    {"royalblue", "4169e1"},
    {"saddlebrown", "8b4513"},
    {"salmon", "fa8072"},
    {"sandybrown", "f4a460"},
    {"seagreen", "2e8b57"},
    {"seashell", "fff5ee"},
    {"sienna", "a0522d"},
    {"silver", "c0c0c0"},
    {"skyblue", "87ceeb"},
    {"slateblue", "6a5acd"},
    {"slategray", "708090"},
    {"slategrey", "708090"},
    {"snow", "fffafa"},
    {"springgreen", "00ff7f"},
    {"steelblue", "4682b4"},
    {"tan", "d2b48c"},
    {"teal", "008080"},
    {"thistle", "d8bfd8"},
    {"tomato", "ff6347"},
    {"turquoise", "40e0d0"},
    {"violet", "ee82ee"},
    {"wheat", "f5deb3"},
    {"white", "ffffff"},
    {"whitesmoke", "f5f5f5"},
    {"yellow", "ffff00"},
    {"yellowgreen", "9acd32"},
};

std::shared_ptr<rt::EReg> AttributeReader::mStyleSplit = std::make_shared<rt::EReg>(";", "g");
// Group 1 is the property name and group 2 its value. The groups are read back from this shared
// object after a match, so they must be fetched before the next match replaces them.
std::shared_ptr<rt::EReg> AttributeReader::mStyleValue = std::make_shared<rt::EReg>("\\s*(.*)\\s*:\\s*(.*)\\s*");
std::shared_ptr<rt::EReg> AttributeReader::mTranslateMatch = std::make_shared<rt::EReg>("translate\\((.*)[, ](.*)\\)");
std::shared_ptr<rt::EReg> AttributeReader::mScaleMatch = std::make_shared<rt::EReg>("scale\\((.[^,]*)([, ](.*))?\\)");
std::shared_ptr<rt::EReg> AttributeReader::mMatrixMatch = std::make_shared<rt::EReg>(
    "matrix\\((.*?)[, ]+(.*?)[, ]+(.*?)[, ]+(.*?)[, ]+(.*?)[, ]+(.*?)\\)");
std::shared_ptr<rt::EReg> AttributeReader::mURLMatch = std::make_shared<rt::EReg>("url\\(#(.*)\\)");

// The document comes as a bare pointer and may be null. Percentages and millimetres then fail in
// getFloat, while getFillStyle looks gradients up in the reader's own map.
AttributeReader::AttributeReader(SVGData* svg, rt::Dynamic params) : mParams(std::move(params)), svg_(svg) {}

// Reads one numeric attribute, trying the param form, then a percentage, then millimetres, and
// last a plain number. The default serves only when the attribute is absent; text that is present
// goes to the number parser, even if it is empty.
double AttributeReader::getFloat(const dom::DOMElementPtr& dom, const std::string& name, double def) const {
  if (!dom) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  rt::Xml::Ptr node = dom->get_xml();
  if (!node) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  std::optional<std::string> attr = node->get(name);
  if (!attr) return def;
  const std::string s = StringTools::trim(*attr);

  // "param(w) 12" takes the value of w from mParams, or 12 when there are no parameters or w has
  // none. Both are parsed as plain numbers, so the percent and mm handling further down does not
  // apply to them.
  if (StringTools::startsWith(s, "param")) {
    std::string rest = s.substr(5);
    if (rest.empty() || rest[0] != '(') throw rt::Error("param - unknown syntax : " + s);
    std::string inner = rest.substr(1);
    std::size_t p = inner.find(')');
    if (p == std::string::npos) throw rt::Error("param - unknown syntax : missing ) : " + s);
    if (!mParams.isNull()) {
      rt::Dynamic value = mParams.get(StringTools::trim(inner.substr(0, p)));
      if (!value.isNull()) return rt::NumberText::parseFloat(value.toString());
    }
    return rt::NumberText::parseFloat(StringTools::trim(inner.substr(p + 1)));
  }

  if (StringTools::endsWith(s, "%")) {
    const double number = rt::NumberText::parseFloat(s.substr(0, s.size() - 1));
    if (!svg_) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
    // The document's size is the starting reference; the viewBox of the owning svg element
    // replaces it when there is one. An owner that is not an SvgGroup, or that has no viewBox, is
    // an error and does not fall back to the document's size.
    double w = svg_->width, h = svg_->height;
    if (dom->element) {
      if (dom::DOMElementPtr owner = dom->element->get_ownerSVG()) {
        if (!owner->element) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
        auto* group = dynamic_cast<element::SvgGroup*>(owner->element.get());
        if (!group) throw rt::Error(rt::INVALID_CAST);
        nme::geom::RectanglePtr box = group->get_viewBox();
        if (!box) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
        w = box->width;
        h = box->height;
      }
    }
    double reference;
    // The attribute's name decides what 100% means. Names such as "width", "x" or "cx" use the
    // width, and "height", "y" or "cy" the height. The test for x comes first, so a name holding
    // both letters counts as horizontal.
    if (StringTools::startsWith(name, "width") || name.find('x') != std::string::npos) {
      reference = w;
    } else if (StringTools::startsWith(name, "height") || name.find('y') != std::string::npos) {
      reference = h;
    } else {
      // Lengths without a direction use the diagonal divided by the root of two. In a 30 by 40
      // view that is 50 / 1.414, about 35.36, so an r of "50%" gives about 17.68.
      reference = std::sqrt(w * w + h * h) / 1.4142135623730951;
    }
    return number * reference / 100;
  }

  if (StringTools::endsWith(s, "mm")) {
    if (!svg_) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
    ConfigPtr config = svg_->getConfig();
    if (!config) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
    // An inch has 25.4 mm, so "10mm" at a screenDPI of 96 is about 37.8.
    return rt::NumberText::parseFloat(s.substr(0, s.size() - 2)) / 25.4 * config->screenDPI;
  }

  return rt::NumberText::parseFloat(s);
}

// Converts colour text to an integer of the form 0xRRGGBB. Two kinds of failure must be told
// apart: the default is returned for empty text and for an rgb( without its closing bracket, while
// absent text and unknown names give null. Callers rely on that null to decide whether to paint at
// all.
rt::Dynamic AttributeReader::getColor(const std::optional<std::string>& text, const rt::Dynamic& def) const {
  if (!text) return rt::Dynamic();
  if (text->empty()) return def;
  const std::string s = rt::StringTools::toLowerCase(StringTools::trim(*text));

  // "#f80" gives 0xff8800. Digits that cannot be read give 0, which is black, and not the default.
  if (!s.empty() && s[0] == '#') return rt::Dynamic(hexValue(doubledIfShort(s.substr(1))).value_or(0));

  if (StringTools::startsWith(s, "rgb(")) {
    if (!StringTools::endsWith(s, ")")) return def;
    const std::string inner = s.substr(4, s.size() - 5);
    // Components that the text leaves out stay 0.
    int32_t component[3] = {0, 0, 0};
    int filled = 0;
    for (const std::string& raw : StringTools::split(inner, ",")) {
      if (filled == 3) break;
      std::string piece = StringTools::trim(raw);
      // Empty pieces take no slot, so "rgb(1,,2,3)" still reads as 1, 2, 3.
      if (piece.empty()) continue;
      if (StringTools::endsWith(piece, "%")) {
        double p = integerOf(piece.substr(0, piece.size() - 1)).value_or(0);
        // Scales a percentage to the range of a byte and rounds it: 100% gives 255 and 20% gives
        // 51, so "rgb(100%,20%,0)" becomes 0xff3300.
        component[filled++] = static_cast<int32_t>(std::floor(p * 2.55 + 0.5));
      } else {
        component[filled++] = integerOf(piece).value_or(0);
      }
    }
    // Not clamped: a component over 255 spills into the next byte up.
    auto bits = [](int32_t v) { return static_cast<uint32_t>(v); };
    // For example, "rgb(0,300,0)" gives 0x012c00.
    return rt::Dynamic(static_cast<int32_t>((bits(component[0]) << 16) | (bits(component[1]) << 8) | bits(component[2])));
  }

  auto it = nameMap.find(s);
  if (it == nameMap.end()) return rt::Dynamic();
  return rt::Dynamic(hexValue(doubledIfShort(rt::StringTools::toLowerCase(it->second))).value_or(0));
}

std::string AttributeReader::getStyle(const std::string& key, const StyleMap& styles, const std::string& def) const {
  // A null record counts as one without the key, so callers need no check of their own.
  if (styles)
    if (const rt::Dynamic* v = styles->find(key)) return v->toString();
  return def;
}

rt::Dynamic AttributeReader::getColorStyle(const std::string& key, const StyleMap& styles, const rt::Dynamic& def) const {
  // A missing style is looked up as empty text, because getColor answers empty text with the
  // default but null text with null.
  return getColor(getStyle(key, styles, ""), def);
}

double AttributeReader::getFloatStyle(const std::string& key, const StyleMap& styles, double def) const {
  const std::string s = getStyle(key, styles, "");
  // The default covers both a missing and an empty style.
  return s.empty() ? def : rt::NumberText::parseFloat(s);
}

// Builds the complete style record of one element. Sources are taken in order of precedence: the
// style attribute, then the node's plain attributes, then the parent's record. The result is a new
// record, so the parent's is never changed and can serve all its children.
AttributeReader::StyleMap AttributeReader::getStyles(const rt::Xml::Ptr& node, const StyleMap& parentStyles,
                                                    const std::vector<std::string>* presentationNames,
                                                    const std::vector<std::string>* nonInheritedNames) const {
  // The name lists come as pointers so that a missing list, which is an error, differs from an
  // empty one, which is allowed.
  if (!node || !presentationNames || !nonInheritedNames) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  auto styles = std::make_shared<rt::Record>();
  if (std::optional<std::string> style = node->get("style")) {
    for (const std::string& piece : mStyleSplit->split(*style)) {
      // Pieces without a colon are dropped, such as the empty one after a final semicolon.
      if (!mStyleValue->match(piece)) continue;
      styles->set(mStyleValue->matched(1).value_or(""), rt::Dynamic(mStyleValue->matched(2).value_or("")));
    }
  }
  for (const auto* names : {presentationNames, nonInheritedNames}) {
    for (const std::string& name : *names) {
      // A value from the style attribute wins: with style="fill:red" and fill="blue" the fill
      // stays red.
      if (styles->has(name)) continue;
      if (std::optional<std::string> v = node->get(name)) styles->set(name, rt::Dynamic(std::move(*v)));
    }
  }
  if (parentStyles) {
    auto nonInherited = [&](const std::string& key) {
      return std::find(nonInheritedNames->begin(), nonInheritedNames->end(), key) != nonInheritedNames->end();
    };
    for (const auto& [key, value] : parentStyles->entries()) {
      // The parent's value is passed on only when the element has none of its own and the key is
      // inheritable.
      if (styles->has(key) || nonInherited(key)) {
        // Opacity is the exception, since it multiplies and does not replace. With 0.5 here and
        // 0.5 in the parent the record holds 0.25; an element without its own counts as 1. A
        // parent record built by this method already holds its ancestors' product, so opacity
        // accumulates down the tree.
        if (key == "opacity") {
          const rt::Dynamic* own = styles->find("opacity");
          double mine = own ? rt::NumberText::parseFloat(own->toString()) : 1.0;
          double product = mine * rt::NumberText::parseFloat(value.toString());
          styles->set("opacity", rt::Dynamic(rt::NumberText::floatToString(product)));
        }
      } else {
        styles->set(key, value);
      }
    }
  }
  return styles;
}

// Maps a style's text through a table, for instance to an enumerated value. Text that the table
// does not know gives the default. The table may be null as long as the style is missing or empty,
// because it is checked only after that.
rt::Dynamic AttributeReader::getStyleAndConvert(const std::string& key, const StyleMap& styles, const rt::Dynamic& def,
                                                const std::shared_ptr<rt::Record>& convert) const {
  const std::string s = getStyle(key, styles, "");
  if (s.empty()) return def;
  if (!convert) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  const rt::Dynamic* v = convert->find(s);
  return v ? *v : def;
}

namespace {

// "currentColor" stands for the colour property, inherited like any other;
// black where no element sets it.
std::string withCurrentColor(const AttributeReader& r, const std::string& value, const AttributeReader::StyleMap& styles) {
  // The comparison is case-sensitive and has to happen before getColor, which lowers the text and
  // would not find the word among the colour names.
  if (StringTools::trim(value) != "currentColor") return value;
  const std::string color = StringTools::trim(r.getStyle("color", styles, ""));
  // A colour property that itself says "currentColor" or "inherit" offers no concrete colour here,
  // so it also ends in black; the lookup goes one step and cannot loop.
  return color.empty() || color == "currentColor" || color == "inherit" ? "black" : color;
}

}  // namespace

// A null result means no stroke. It comes from "none" and also from a colour name that getColor
// does not know; the default applies when the style is missing or empty.
rt::Dynamic AttributeReader::getStrokeStyle(const std::string& key, const StyleMap& styles, const rt::Dynamic& def) const {
  const std::string s = withCurrentColor(*this, getStyle(key, styles, ""), styles);
  if (s == "none") return rt::Dynamic();
  return getColor(s, def);
}

// Decides between no fill, a gradient, a bitmap pattern and a solid colour. Unlike getStrokeStyle,
// it answers an unreadable colour with the default and not with nothing. The second parameter has
// no influence on the result.
FillType AttributeReader::getFillStyle(const std::string& key, const rt::Dynamic&, const StyleMap& styles,
                                       const FillType& def) const {
  const std::string s = withCurrentColor(*this, getStyle(key, styles, ""), styles);
  if (s == "none") return FillType::FillNone();
  if (s.empty()) return def;
  if (StringTools::startsWith(s, "url(")) {
    const std::size_t close = s.find(')');
    // In "url(#a) red" the bracket closes at index 6, so inner is "#a", the id is "a" and the
    // fallback is "red". A reference without "#" or without a closing bracket skips the lookup and
    // ends at the default below, as it is no colour either.
    const std::string inner = StringTools::trim(s.substr(4, close == std::string::npos ? std::string::npos : close - 4));
    if (!inner.empty() && inner[0] == '#' && close != std::string::npos) {
      const std::string id = inner.substr(1);
      // With a document, gradients come from it alone; the reader's own map serves only without
      // one. Patterns come from the reader's map in both cases, and a gradient wins over a pattern
      // with the same id.
      element::GradPtr grad = svg_ ? svg_->gradientById(id) : getGrad(id);
      if (grad) return FillType::FillGrad(grad);
      if (std::shared_ptr<BitmapFill> pattern = getPattern(id)) return FillType::BitmapFill(pattern);
      // What the reference cannot give, its fallback colour does; without
      // one the shape is not filled.
      rt::trace(rt::Dynamic("A fill refers to nothing drawable: " + inner),
                rt::PosInfos{"format.svg.AttributeReader", "getFillStyle", __LINE__, "AttributeReader"});
      const std::string fallback = StringTools::trim(s.substr(close + 1));
      if (fallback.empty() || fallback == "none") return FillType::FillNone();
      // Null is passed as the default so that a fallback that cannot be read leads to no fill and
      // not to the caller's default.
      rt::Dynamic c = getColor(fallback, rt::Dynamic());
      return c.isNull() ? FillType::FillNone() : FillType::FillSolid(c.asInt());
    }
  }
  rt::Dynamic c = getColor(s, rt::Dynamic());
  return c.isNull() ? def : FillType::FillSolid(c.asInt());
}

// Gives null for an unknown id, which getFillStyle takes as the signal to try a pattern.
element::GradPtr AttributeReader::getGrad(const std::string& id) const {
  auto it = mGrads.find(id);
  return it == mGrads.end() ? nullptr : it->second;
}

std::shared_ptr<BitmapFill> AttributeReader::getPattern(const std::string& id) const {
  auto it = mPatterns.find(id);
  return it == mPatterns.end() ? nullptr : it->second;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the number at `at` by SVG's grammar (sign, digits, point,
// exponent), 0 when none starts there. "-421.71-531.79" is two numbers and
// ".5.5" is two as well.
std::size_t numberLength(const std::string& s, std::size_t at) {
  // Only measures and never converts, so the caller can cut out exactly this text. For
  // "-421.71-531.79" the result at 0 is 7, because the second sign cannot continue the first
  // number.
  std::size_t i = at;
  const std::size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && isDigit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && isDigit(s[i])) ++i, ++digits;
  }
  // A sign or a point alone is no number.
  if (digits == 0) return 0;
  // The exponent counts only if a digit follows it. For "2em" the length is 1, and the letters are
  // left to the caller.
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < n && isDigit(s[j])) {
      while (j < n && isDigit(s[j])) ++j;
      i = j;
    }
  }
  return i - at;
}

// Transform text gives angles in degrees, while cos, sin and tan take radians.
constexpr double DEGREES = 3.14159265358979323846 / 180;

}  // namespace

// Applies a list of transforms to m in place, from left to right. A well-formed piece with an
// unknown name or unsuitable arguments is reported and skipped, and reading goes on behind it.
// Text that breaks the name(...) form is reported and ends the reading; pieces applied before it
// keep their effect.
void AttributeReader::applyTransform(const nme::geom::MatrixPtr& m, const std::string& text) const {
  auto warn = [](const std::string& piece) {
    rt::trace(rt::Dynamic("Warning, unknown transform:" + piece),
              rt::PosInfos{"format.svg.AttributeReader", "applyTransform", __LINE__, "AttributeReader"});
  };
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto skipSeparators = [&] {
    while (i < n && (isSpace(text[i]) || text[i] == ',')) ++i;
  };
  while (true) {
    skipSeparators();
    if (i >= n) return;
    const std::size_t pieceStart = i;
    while (i < n && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) ++i;
    const std::string name = text.substr(pieceStart, i - pieceStart);
    while (i < n && isSpace(text[i])) ++i;
    // The piece ends at the first closing bracket, as arguments cannot be nested.
    const std::size_t close = text.find(')', i);
    if (name.empty() || i >= n || text[i] != '(' || close == std::string::npos) {
      // Nothing after a broken piece can be read with certainty.
      warn(StringTools::trim(text.substr(pieceStart)));
      return;
    }
    const std::string piece = text.substr(pieceStart, close + 1 - pieceStart);
    // The arguments: numbers apart by blanks, at most one comma, or by the
    // sign of the next number alone.
    std::vector<double> args;
    bool bad = false;
    std::size_t j = i + 1;
    while (true) {
      while (j < close && isSpace(text[j])) ++j;
      if (j >= close) break;
      // A comma is accepted only after an argument and only once. "translate(,5)",
      // "translate(10,,5)" and "translate(10,)" are all marked bad, while "translate(10-5)" reads
      // as 10 and -5.
      if (!args.empty() && text[j] == ',') {
        ++j;
        while (j < close && isSpace(text[j])) ++j;
      }
      const std::size_t len = j < close ? numberLength(text, j) : 0;
      if (len == 0 || j + len > close) {
        bad = true;
        break;
      }
      args.push_back(rt::NumberText::parseFloat(text.substr(j, len)));
      j += len;
    }
    // Moves past the piece before it is judged, so that skipping a bad one still makes progress.
    i = close + 1;
    const std::size_t count = args.size();
    // Stays empty unless the name is known and the number of arguments fits it, so every kind of
    // misfit reaches the one warning below.
    std::optional<nme::geom::Matrix> l;
    if (!bad) {
      if (name == "matrix" && count == 6) {
        l.emplace(args[0], args[1], args[2], args[3], args[4], args[5]);
      } else if (name == "translate" && (count == 1 || count == 2)) {
        // A single argument moves along x only.
        l.emplace(1, 0, 0, 1, args[0], count == 2 ? args[1] : 0);
      } else if (name == "scale" && (count == 1 || count == 2)) {
        // A single factor scales both axes alike.
        l.emplace(args[0], 0, 0, count == 2 ? args[1] : args[0], 0, 0);
      } else if (name == "rotate" && (count == 1 || count == 3)) {
        const double c = std::cos(args[0] * DEGREES), s = std::sin(args[0] * DEGREES);
        // Without a centre the turn is about the origin. For "rotate(90,10,0)" the translation
        // comes to (10, -10), which maps the point (10, 0) back onto itself.
        const double cx = count == 3 ? args[1] : 0, cy = count == 3 ? args[2] : 0;
        // About (cx, cy): there, rotated, and back.
        l.emplace(c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy);
      } else if (name == "skewX" && count == 1) {
        l.emplace(1, 0, std::tan(args[0] * DEGREES), 1, 0, 0);
      } else if (name == "skewY" && count == 1) {
        l.emplace(1, std::tan(args[0] * DEGREES), 0, 1, 0, 0);
      }
    }
    if (!l) {
      warn(piece);
      continue;
    }
    // Checked only once there is something to apply, so empty text is accepted even with a null
    // matrix.
    if (!m) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
    // Each piece acts inside the system the pieces before it made.
    auto piece_ = std::make_shared<nme::geom::Matrix>(*l);
    // The new piece has to act before the old matrix, so it is the receiver and the result is
    // copied back. After "translate(10) scale(2)" on an identity matrix, x = 1 is doubled first
    // and then moved, giving 12. Writing into *m keeps the caller's object the same.
    piece_->concat(m);
    *m = *piece_;
  }
}

// Takes the digits without "#". Like getColor, it expands three digits to six and gives 0 for text
// it cannot read.
int AttributeReader::parseHex(const std::string& text) { return hexValue(doubledIfShort(text)).value_or(0); }

QN_REGISTER_CLASS(AttributeReader, "format.svg.AttributeReader", rt::Object) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        SVGData* svg = rt::arg(a, 0).as<SVGData>().get();
        // Only a bare pointer is handed on, so the reader gains no ownership of the document here.
        return std::make_shared<AttributeReader>(svg, rt::arg(a, 1));
      },
      2);
  // Scripts can read the document but get no setter for it; a reader without one shows null.
  c.propFn("mSvg", [](rt::Object* o) {
    SVGData* svg = static_cast<AttributeReader*>(o)->svg();
    return svg ? svg->self() : rt::Dynamic();
  });
  c.field("mParams", &AttributeReader::mParams);
  c.field("mGrads", &AttributeReader::mGrads);
  c.field("mPatterns", &AttributeReader::mPatterns);
  // The lambda returns the map by value, so scripts receive a copy and cannot alter the table used
  // for lookups.
  c.staticProp("nameMap", +[] { return AttributeReader::nameMap; });
  c.staticField("mStyleSplit", &AttributeReader::mStyleSplit);
  c.staticField("mStyleValue", &AttributeReader::mStyleValue);
  c.staticField("mTranslateMatch", &AttributeReader::mTranslateMatch);
  c.staticField("mScaleMatch", &AttributeReader::mScaleMatch);
  c.staticField("mMatrixMatch", &AttributeReader::mMatrixMatch);
  c.staticField("mURLMatch", &AttributeReader::mURLMatch);
  c.method("getFloat", &AttributeReader::getFloat);
  c.method("getColor", &AttributeReader::getColor);
  c.method("getStyle", &AttributeReader::getStyle);
  c.method("getColorStyle", &AttributeReader::getColorStyle);
  c.method("getFloatStyle", &AttributeReader::getFloatStyle);
  c.staticMethod("parseHex", &AttributeReader::parseHex);
  c.methodFn("getStyles", 4, [](rt::Object* o, rt::DynamicArgs a) {
    // A null name list stays null (and fails), an empty one is allowed.
    auto names = [&](std::size_t i) -> std::optional<std::vector<std::string>> {
      if (rt::arg(a, i).isNull()) return std::nullopt;
      return rt::Conv<std::vector<std::string>>::from(rt::arg(a, i));
    };
    // These must be named locals, because the call below takes pointers to the lists inside them.
    auto presentation = names(2), nonInherited = names(3);
    return rt::Dynamic::fromObject(static_cast<AttributeReader*>(o)->getStyles(
        rt::arg(a, 0).as<rt::Xml>(), rt::arg(a, 1).as<rt::Record>(), presentation ? &*presentation : nullptr,
        nonInherited ? &*nonInherited : nullptr));
  });
  c.method("getStyleAndConvert", &AttributeReader::getStyleAndConvert);
  c.method("getStrokeStyle", &AttributeReader::getStrokeStyle);
  c.method("getFillStyle", &AttributeReader::getFillStyle);
  c.method("setGrad", &AttributeReader::setGrad);
  c.method("getGrad", &AttributeReader::getGrad);
  c.method("setPattern", &AttributeReader::setPattern);
  c.method("getPattern", &AttributeReader::getPattern);
  c.method("applyTransform", &AttributeReader::applyTransform);
}

}  // namespace format::svg
