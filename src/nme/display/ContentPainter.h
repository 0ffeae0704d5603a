#pragma once

// What the display classes ask of the painter: drawing their own content,
// hit tests on recorded shapes and BitmapData.draw. The painter
// (display/render) walks the display list and so sits above these classes;
// it installs itself here at start (render::installCairoPainter), and the display classes
// reach it through this interface without including it.

#include "nme/display/Enums.h"

namespace nme::geom {
class ColorTransform;
class Matrix;
class Rectangle;
}  // namespace nme::geom

namespace nme::display {
class BitmapData;
class DisplayObject;
class Graphics;
namespace render {
class PaintContext;
}

class ContentPainter {
 public:
  virtual void drawGraphics(render::PaintContext& ctx, const Graphics& g) = 0;
  virtual void drawBitmap(render::PaintContext& ctx, BitmapData& bitmap, bool smoothing) = 0;
  // Hit test on recorded drawing, local coordinates.
  virtual bool hitGraphics(const Graphics& g, double x, double y) = 0;
  // BitmapData.draw: renders a display object or a bitmap into a bitmap.
  virtual void drawInto(BitmapData& target, DisplayObject* object, BitmapData* bitmap, const geom::Matrix& matrix,
                        const geom::ColorTransform* ct, BlendMode blend, const geom::Rectangle* clip,
                        bool smoothing) = 0;

 protected:
  ~ContentPainter() = default;
};

// The installed painter; raises an error when none is.
ContentPainter& contentPainter();
void setContentPainter(ContentPainter& painter);

}  // namespace nme::display
