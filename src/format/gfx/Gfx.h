#pragma once

#include <memory>

#include "rt/Object.h"

namespace format::svg::element {
class Gradient;
class Text;
}  // namespace format::svg::element

namespace format::gfx {

class BitmapFill;
class LineStyle;
class Image;

// The channel through which drawn vector content leaves the renderer. Every
// command does nothing here; a sink overrides the ones it cares about.
class Gfx : public rt::Object {
  QN_OBJECT(Gfx)
 public:
  Gfx() = default;

  // True when the sink needs the geometry alone, without fills and strokes.
  virtual bool geometryOnly() { return false; }
  virtual void size(double width, double height) {}
  virtual void beginGradientFill(const std::shared_ptr<svg::element::Gradient>& grad) {}
  virtual void beginBitmapFill(const std::shared_ptr<BitmapFill>& fill) {}
  virtual void beginFill(int color, double alpha) {}
  virtual void endFill() {}
  // The rule of the fill just begun: even-odd, or nonzero winding.
  virtual void fillRule(bool evenOdd) {}
  virtual void lineStyle(const std::shared_ptr<LineStyle>& style) {}
  // A gradient for the line style just set, in place of its colour.
  virtual void lineGradientStyle(const std::shared_ptr<svg::element::Gradient>& grad) {}
  virtual void endLineStyle() {}
  virtual void moveTo(double x, double y) {}
  virtual void lineTo(double x, double y) {}
  // A quadratic curve from the current point through (cx, cy) to (x, y).
  virtual void curveTo(double cx, double cy, double x, double y) {}
  virtual void renderText(const std::shared_ptr<svg::element::Text>& text) {}
  virtual void renderImage(const std::shared_ptr<Image>& image) {}
  virtual void eof() {}
};

using GfxPtr = std::shared_ptr<Gfx>;

}  // namespace format::gfx
