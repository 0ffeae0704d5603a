#pragma once

// The cairo renderer of the display list. Display objects call into it for
// their own content; the stage and BitmapData.draw start a pass here.

#include <cairo.h>

#include "nme/display/Enums.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"

namespace nme::display {
class BitmapData;
class DisplayObject;
class Graphics;
class Stage;
}  // namespace nme::display

namespace nme::backend::render {

// State of one object's drawing: the cairo context with the object's
// local-to-device transform set, and the colour transform of the object and
// its ancestors (alpha included) that paints must apply.
class RenderContext {
 public:
  cairo_t* cr = nullptr;
  geom::Matrix matrix;   // local to device
  geom::Matrix nmeBase;  // stage to device, for masks placed by their own parents
  geom::ColorTransform color;
  // Drawing a mask: shapes paint opaque, nothing else counts.
  bool forMask = false;
  // Device bounds of the target, for skipping what lies outside.
  double clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;

  // Sets `matrix` on the cairo context.
  void applyMatrix() const;
  // Premultiplies the colour transform into a paint colour.
  void setSourceColor(std::uint32_t rgb, double alpha) const;
};

// Paints the stage colour and the whole display list.
// Without the background, what lies under the stage (the GPU layers) shows
// through where the display list draws nothing.
void renderStage(display::Stage& stage, cairo_t* cr, bool withBackground = true);
// Draws an object with its transform, visibility, alpha, clips, masks,
// blend mode and cached bitmap, under the parent's context.
void renderObject(display::DisplayObject& object, const RenderContext& parent);
// The content drawers used by the display classes.
void drawGraphics(RenderContext& ctx, const display::Graphics& g);
void drawBitmap(RenderContext& ctx, display::BitmapData& bitmap, bool smoothing);
// Hit test on recorded drawing, local coordinates.
bool hitGraphics(const display::Graphics& g, double x, double y);
// BitmapData.draw: renders a display object or a bitmap into a bitmap.
void drawInto(display::BitmapData& target, display::DisplayObject* object, display::BitmapData* bitmap,
              const geom::Matrix& matrix, const geom::ColorTransform* ct, display::BlendMode blend,
              const geom::Rectangle* clip, bool smoothing);
cairo_operator_t cairoOperator(display::BlendMode mode);

}  // namespace nme::backend::render
