#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "format/svg/BitmapFill.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/Grad.h"
#include "rt/EReg.h"
#include "rt/Object.h"
#include "rt/Record.h"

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

 private:
  SVGData* svg_;
};

using AttributeReaderPtr = std::shared_ptr<AttributeReader>;

}  // namespace format::svg
