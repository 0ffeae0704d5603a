#pragma once

#include <memory>

#include "format/gfx/Gfx.h"
#include "nme/geom/Rectangle.h"

namespace format::gfx {

// Measures the bounding rectangle of the path points and curve control
// points; strokes, images and text do not count.
class GfxExtent : public Gfx {
  QN_OBJECT(GfxExtent)
 public:
  GfxExtent() = default;

  bool geometryOnly() override { return true; }
  void moveTo(double x, double y) override { addExtent(x, y); }
  void lineTo(double x, double y) override { addExtent(x, y); }
  void curveTo(double cx, double cy, double x, double y) override;

  void addExtent(double x, double y);

  // Null until the first point arrives.
  nme::geom::RectanglePtr extent;
};

}  // namespace format::gfx
