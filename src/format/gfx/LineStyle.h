#pragma once

#include <memory>
#include <optional>

#include "nme/display/Enums.h"
#include "rt/Object.h"

namespace format::gfx {

// How a shape is stroked. The enumerated fields are empty when a damaged
// recording names no value.
class LineStyle : public rt::Object {
  QN_OBJECT(LineStyle)
 public:
  LineStyle() = default;

  double thickness = 1.0;
  int color = 0;
  double alpha = 1.0;
  bool pixelHinting = false;
  std::optional<nme::display::LineScaleMode> scaleMode = nme::display::LineScaleMode::NORMAL;
  std::optional<nme::display::CapsStyle> capsStyle = nme::display::CapsStyle::ROUND;
  std::optional<nme::display::JointStyle> jointStyle = nme::display::JointStyle::ROUND;
  double miterLimit = 3.0;
};

using LineStylePtr = std::shared_ptr<LineStyle>;

}  // namespace format::gfx
