#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/svg/BitmapFill.h"
#include "format/svg/FillType.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/Grad.h"
#include "nme/geom/Matrix.h"
#include "rt/EReg.h"
#include "rt/Object.h"
#include "rt/Record.h"
#include "rt/Xml.h"

namespace format::svg {

class SVGData;

// Turns the texts of a document's attributes and style properties into
// numbers, lengths and colours. A length is a plain number, a percentage,
// millimetres or a document parameter ("param(name) fallback"); any other
// unit suffix is ignored and only the number counts.
class AttributeReader : public rt::Object {
  QN_OBJECT(AttributeReader)
 public:
  using StyleMap = std::shared_ptr<rt::Record>;

  // The document owns its reader, so the reader keeps a plain pointer back.
  AttributeReader(SVGData* svg, rt::Dynamic params);

  rt::Dynamic mParams;
  std::map<std::string, element::GradPtr> mGrads;
  std::map<std::string, std::shared_ptr<BitmapFill>> mPatterns;

  // Colour keyword (lower case) to six hexadecimal digits: the 147 keywords
  // of SVG 1.1.
  static const std::map<std::string, std::string> nameMap;
  static std::shared_ptr<rt::EReg> mStyleSplit;
  static std::shared_ptr<rt::EReg> mStyleValue;
  static std::shared_ptr<rt::EReg> mTranslateMatch;
  static std::shared_ptr<rt::EReg> mScaleMatch;
  static std::shared_ptr<rt::EReg> mMatrixMatch;
  static std::shared_ptr<rt::EReg> mURLMatch;

  SVGData* svg() const { return svg_; }

  // A length or number from an attribute of the DOM element (never from a
  // style map); `def` when the attribute is absent.
  double getFloat(const dom::DOMElementPtr& dom, const std::string& name, double def = 0) const;
  // 0xRRGGBB; `def` for the empty text and a bad rgb(); null for what is not
  // a colour ("none", "currentColor", an unknown keyword).
  rt::Dynamic getColor(const std::optional<std::string>& text, const rt::Dynamic& def) const;
  std::string getStyle(const std::string& key, const StyleMap& styles, const std::string& def) const;
  rt::Dynamic getColorStyle(const std::string& key, const StyleMap& styles, const rt::Dynamic& def) const;
  // Style numbers know no units: "50%" gives 50, "inherit" NaN.
  double getFloatStyle(const std::string& key, const StyleMap& styles, double def) const;
  static int parseHex(const std::string& text);

  // The element's style map: its style attribute's declarations, then its
  // presentation attributes of the two lists (the style attribute wins),
  // then the parent's entries it does not hold and that are inherited.
  // "opacity" multiplies down the tree instead.
  StyleMap getStyles(const rt::Xml::Ptr& node, const StyleMap& parentStyles,
                     const std::vector<std::string>* presentationNames,
                     const std::vector<std::string>* nonInheritedNames) const;
  // The conversion map's value for the property's exact text, else `def`.
  rt::Dynamic getStyleAndConvert(const std::string& key, const StyleMap& styles, const rt::Dynamic& def,
                                 const std::shared_ptr<rt::Record>& convert) const;
  // Null for "none" and for what is not a colour; `def` when absent.
  rt::Dynamic getStrokeStyle(const std::string& key, const StyleMap& styles, const rt::Dynamic& def) const;
  // "none", a url(#id) of a registered gradient (first) or pattern, or a
  // colour; `def` for anything else.
  FillType getFillStyle(const std::string& key, const rt::Dynamic& node, const StyleMap& styles,
                        const FillType& def) const;

  void setGrad(const std::string& id, const element::GradPtr& grad) { mGrads[id] = grad; }
  element::GradPtr getGrad(const std::string& id) const;
  void setPattern(const std::string& id, const std::shared_ptr<BitmapFill>& pattern) { mPatterns[id] = pattern; }
  std::shared_ptr<BitmapFill> getPattern(const std::string& id) const;

  // Applies an SVG transform list to `m` in place, left to right, each
  // function inside the system the ones before it made: matrix, translate,
  // scale, rotate (about the origin or a point), skewX and skewY, with their
  // numbers apart by blanks, a comma or a sign alone. A function of another
  // name or arity is skipped with a warning in the trace log; at a piece
  // that cannot be read the rest of the list is dropped with the warning.
  void applyTransform(const nme::geom::MatrixPtr& m, const std::string& text) const;

 private:
  SVGData* svg_;
};

using AttributeReaderPtr = std::shared_ptr<AttributeReader>;

}  // namespace format::svg
