#pragma once

#include <memory>
#include <string>

#include "format/SVG.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "rt/Dynamic.h"

namespace qntest {

// An SVG document drawn by the facade into a size x size square on white.
inline std::shared_ptr<nme::display::BitmapData> drawSvg(const std::string& text, int size) {
  format::SVG svg(text);
  auto shape = std::make_shared<nme::display::Shape>();
  svg.render(*shape->get_graphics(), 0, 0, size, size);
  auto bitmap = std::make_shared<nme::display::BitmapData>(size, size, true, 0xFFFFFFFF);
  bitmap->draw(rt::Dynamic::fromObject(shape));
  return bitmap;
}

}  // namespace qntest
