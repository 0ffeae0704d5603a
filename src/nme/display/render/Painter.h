#pragma once

// The cairo painter of the display list. Display objects call into it for
// their own content through the ContentPainter it installs (they do not
// include this header); the frame painter starts a pass here.

#include <cstdint>

#include "nme/display/Enums.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"

typedef struct _cairo cairo_t;

namespace nme::display {
class BitmapData;
class DisplayObject;
class Graphics;
class Stage;
}  // namespace nme::display

namespace nme::display::render {

struct BoxTarget;

// State of one object's drawing: the cairo context with the object's
// local-to-device transform set, and the colour transform of the object and
// its ancestors (alpha included) that paints must apply.
class PaintContext {
 public:
  cairo_t* cr = nullptr;
  geom::Matrix matrix;   // local to device
  geom::Matrix nmeBase;  // stage to device, for masks placed by their own parents
  geom::ColorTransform color;
  // Drawing a mask: shapes paint opaque, nothing else counts.
  bool forMask = false;
  // Device bounds of the target, for skipping what lies outside.
  double clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
  // The pixels under `cr` while its target, clip and operator are still
  // those of the pass's start: solid boxes go straight there. Null under
  // anything that changes them (groups, scroll rectangles, masks).
  BoxTarget* boxes = nullptr;

  // Sets `matrix` on the cairo context.
  void applyMatrix() const;
  // Premultiplies the colour transform into a paint colour.
  void setSourceColor(std::uint32_t rgb, double alpha) const;
};

// Paints the stage colour and the whole display list at stage size into the
// context (its current transform is kept). Without the background, what
// lies under the stage (the GPU layers) shows through where the display
// list draws nothing. False when an object erased some of what lay under it
// (blend modes "erase" and "alpha"): the pixels may have lost alpha there.
bool renderStage(Stage& stage, cairo_t* cr, bool withBackground = true);
// Draws an object with its transform, visibility, alpha, clips, masks,
// blend mode and cached bitmap, under the parent's context.
void renderObject(DisplayObject& object, const PaintContext& parent);
// The content drawers used by the display classes.
void drawGraphics(PaintContext& ctx, const Graphics& g);
void drawBitmap(PaintContext& ctx, BitmapData& bitmap, bool smoothing);
// Hit test on recorded drawing, local coordinates.
bool hitGraphics(const Graphics& g, double x, double y);
// How many times an object was drawn and filtered anew (a filtered object
// that did not change since its last frame is drawn from its cache).
std::uint64_t filteredDraws();
// BitmapData.draw: renders a display object or a bitmap into a bitmap.
void drawInto(BitmapData& target, DisplayObject* object, BitmapData* bitmap, const geom::Matrix& matrix,
              const geom::ColorTransform* ct, BlendMode blend, const geom::Rectangle* clip, bool smoothing);

// Makes this painter the one the display classes draw and hit-test through.
// Calling it again changes nothing.
void installCairoPainter();

}  // namespace nme::display::render
