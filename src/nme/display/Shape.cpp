#include "nme/display/Shape.h"

#include "nme/backend/render/Renderer.h"
#include "rt/Bind.h"

namespace nme::display {

Shape::Shape() : graphics_(std::make_shared<Graphics>()) {}

geom::Rectangle Shape::nmeContentBounds(bool withStrokes) { return graphics_->nmeBounds(withStrokes); }

bool Shape::nmeContentHit(double x, double y) { return graphics_->nmeHitTest(x, y); }

void Shape::nmeRenderContent(backend::render::RenderContext& ctx) { backend::render::drawGraphics(ctx, *graphics_); }

std::uint64_t Shape::nmeContentVersion() {
  return DisplayObject::nmeContentVersion() + graphics_->nmeVersion() + graphics_->nmeBitmapVersions();
}

QN_REGISTER_CLASS(Shape, "nme.display.Shape", DisplayObject) {
  c.ctor<>();
  c.prop("graphics", &Shape::get_graphics);
}

}  // namespace nme::display
