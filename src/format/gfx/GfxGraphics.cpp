/*
 * Forwards each drawing command to a Graphics object, converting the format's own gradients, fills
 * and line styles to the arguments it takes. Nothing is buffered, so commands take effect in the
 * order they arrive. The graphics field is looked up again on each command, so replacing it
 * redirects the commands that follow.
 */
#include "format/gfx/GfxGraphics.h"

#include "format/gfx/BitmapFill.h"
#include "format/gfx/Image.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/element/Gradient.h"
#include "nme/display/BitmapData.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace format::gfx {

using namespace nme::display;

void GfxGraphics::beginGradientFill(const std::shared_ptr<svg::element::Gradient>& grad) {
  Graphics& g = rt::deref(graphics);
  const svg::element::Gradient& d = rt::deref(grad);
  // The int colours are copied into an unsigned vector and the ratios into doubles, the element
  // types the call below is given.
  std::vector<std::uint32_t> colors(d.colors.begin(), d.colors.end());
  std::vector<double> ratios(d.ratios.begin(), d.ratios.end());
  // A value a damaged recording left empty takes the platform's default.
  g.beginGradientFill(d.type.value_or(GradientType::LINEAR), colors, d.alphas, ratios, d.matrix,
                      d.spread.value_or(SpreadMethod::PAD), d.interp.value_or(InterpolationMethod::RGB), d.focus);
}

void GfxGraphics::beginBitmapFill(const std::shared_ptr<BitmapFill>& fill) {
  Graphics& g = rt::deref(graphics);
  // Not const, because drawnBitmap may renew the faded copy the fill keeps. The fill's opacity is
  // already in the pixels of the bitmap it returns.
  BitmapFill& f = rt::deref(fill);
  g.beginBitmapFill(f.drawnBitmap(), f.matrix, f.repeat, f.smooth);
}

void GfxGraphics::beginFill(int color, double alpha) {
  rt::deref(graphics).beginFill(static_cast<std::uint32_t>(color), alpha);
}

void GfxGraphics::endFill() { rt::deref(graphics).endFill(); }

// A path of no commands sets the open fill's rule and draws nothing.
void GfxGraphics::fillRule(bool evenOdd) { rt::deref(graphics).drawPath({}, {}, evenOdd ? "evenOdd" : "nonZero"); }

void GfxGraphics::lineStyle(const std::shared_ptr<LineStyle>& style) {
  Graphics& g = rt::deref(graphics);
  const LineStyle& s = rt::deref(style);
  // An empty scale mode, cap or joint becomes NORMAL, ROUND and ROUND; iterate in GfxBytes leaves
  // them empty for unknown indexes.
  g.lineStyle(s.thickness, static_cast<std::uint32_t>(s.color), s.alpha, s.pixelHinting,
              s.scaleMode.value_or(LineScaleMode::NORMAL), s.capsStyle.value_or(CapsStyle::ROUND),
              s.jointStyle.value_or(JointStyle::ROUND), s.miterLimit);
}

// Converts the gradient just as beginGradientFill does, with the same defaults. It applies to the
// stroke already set, so lineStyle has to come first.
void GfxGraphics::lineGradientStyle(const std::shared_ptr<svg::element::Gradient>& grad) {
  Graphics& g = rt::deref(graphics);
  const svg::element::Gradient& d = rt::deref(grad);
  std::vector<std::uint32_t> colors(d.colors.begin(), d.colors.end());
  std::vector<double> ratios(d.ratios.begin(), d.ratios.end());
  g.lineGradientStyle(d.type.value_or(GradientType::LINEAR), colors, d.alphas, ratios, d.matrix,
                      d.spread.value_or(SpreadMethod::PAD), d.interp.value_or(InterpolationMethod::RGB), d.focus);
}

// Called without arguments, lineStyle switches the stroke off.
void GfxGraphics::endLineStyle() { rt::deref(graphics).lineStyle(); }

void GfxGraphics::moveTo(double x, double y) { rt::deref(graphics).moveTo(x, y); }

void GfxGraphics::lineTo(double x, double y) { rt::deref(graphics).lineTo(x, y); }

void GfxGraphics::curveTo(double cx, double cy, double x, double y) { rt::deref(graphics).curveTo(cx, cy, x, y); }

void GfxGraphics::renderImage(const std::shared_ptr<Image>& image) {
  Graphics& g = rt::deref(graphics);
  const Image& i = rt::deref(image);
  const nme::geom::Matrix& m = rt::deref(i.matrix);
  // Repeat is off, so the bitmap is not tiled. The matrix places the pixels, and the rectangle
  // below has to cover the same area.
  g.beginBitmapFill(i.bitmapData, i.matrix, false, i.smooth);
  const BitmapData& b = rt::deref(i.bitmapData);
  // A bitmap of 100 by 50 with a and d at 2, tx 10 and ty 20 fills a rectangle at (10, 20)
  // measuring 200 by 100.
  g.drawRect(m.tx, m.ty, b.get_width() * m.a, b.get_height() * m.d);
  g.endFill();
}

QN_REGISTER_CLASS(GfxGraphics, "format.gfx.GfxGraphics", Gfx) {
  c.ctor<nme::display::GraphicsPtr>();
  c.field("graphics", &GfxGraphics::graphics);
}

}  // namespace format::gfx
