#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/svg/FillType.h"
#include "format/svg/element/DisplayEventElement.h"
#include "nme/text/TextFormat.h"

namespace format::svg::element {

// The "text" element: one run of plain text at (x, y), y the baseline. Its
// load folds font, size, letter spacing and a solid fill into one text
// format and measures the text once.
class Text : public DisplayEventElement {
  QN_OBJECT(Text)
 public:
  static const std::vector<std::string> PRESENTATION_NAMES;
  static const std::vector<std::string> OWN_NAMES;

  Text(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  double x = 0;
  double y = 0;
  int offsetWidth = 0;
  int offsetHeight = 0;
  nme::text::TextFormatPtr textFormat;
  std::optional<std::string> text;
  FillType fill;
  double fill_alpha = 0;
  double stroke_alpha = 0;
  std::optional<int> stroke_colour;
  double stroke_width = 0;
  std::optional<std::string> font_family;
  double font_size = 0;
  std::optional<std::string> font_weight;
  double kerning = 0;
  double letter_spacing = 0;
  std::optional<std::string> text_anchor;
  std::optional<std::string> alignment_baseline;

  double get_x() const { return x; }
  double get_y() const { return y; }
  int get_offsetWidth() const { return offsetWidth; }
  int get_offsetHeight() const { return offsetHeight; }
  int getDOMOffsetWidth() const { return offsetWidth; }
  int getDOMOffsetHeight() const { return offsetHeight; }

  void load() override;
  void setAttribute(const std::string& name) override;
  // {x, y (the top: one measured height above the baseline), width, height}.
  rt::Dynamic getBBox() override;
  // The names of a font-family list; the generic families become the
  // platform's device fonts ("_sans", "_serif", "_typewriter").
  static std::vector<std::string> parseFontFamily(const std::string& family);
};

using TextPtr = std::shared_ptr<Text>;

}  // namespace format::svg::element
