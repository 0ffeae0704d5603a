#pragma once

#include <memory>
#include <string>

#include "format/svg/SVGData.h"
#include "nme/display/Graphics.h"
#include "rt/Object.h"

namespace format {

// The short way to draw an SVG text: parsed once, drawn in plain mode as
// often as asked, at a position and optionally stretched to a size.
class SVG : public rt::Object {
  QN_OBJECT(SVG)
 public:
  // Fails when the content is not XML or not an SVG document.
  explicit SVG(const std::string& content);

  // Draws the document with its top-left corner at (x, y); when both width
  // and height are above -1 the document is stretched to that size.
  void render(nme::display::Graphics& graphics, double x = 0, double y = 0, double width = -1, double height = -1);

  svg::SVGDataPtr data;
};

using SVGPtr = std::shared_ptr<SVG>;

}  // namespace format
