#pragma once

#include <memory>

#include "format/gfx/Gfx.h"
#include "nme/display/Graphics.h"

namespace format::gfx {

// Draws the command stream onto a platform Graphics, which it does not own.
// Fill, line style and pen position live in the graphics.
class GfxGraphics : public Gfx {
  QN_OBJECT(GfxGraphics)
 public:
  explicit GfxGraphics(nme::display::GraphicsPtr graphics) : graphics(std::move(graphics)) {}

  void beginGradientFill(const std::shared_ptr<svg::element::Gradient>& grad) override;
  void beginBitmapFill(const std::shared_ptr<BitmapFill>& fill) override;
  void beginFill(int color, double alpha) override;
  void endFill() override;
  void fillRule(bool evenOdd) override;
  void lineStyle(const std::shared_ptr<LineStyle>& style) override;
  void lineGradientStyle(const std::shared_ptr<svg::element::Gradient>& grad) override;
  void endLineStyle() override;
  void moveTo(double x, double y) override;
  void lineTo(double x, double y) override;
  void curveTo(double cx, double cy, double x, double y) override;
  // Fills the bitmap's rectangle, placed at the matrix's translation and
  // scaled by its a and d; a rotation turns the bitmap inside the rectangle.
  void renderImage(const std::shared_ptr<Image>& image) override;

  nme::display::GraphicsPtr graphics;
};

}  // namespace format::gfx
