/*
 * Turns each overridden drawing command into one line of source text and appends it to commands,
 * so the order of the vector is the order of the drawing. Small helpers format numbers, enumerated
 * values and lists. Commands that are not overridden, such as size, bitmap fills, fill rules, text
 * and images, fall to the empty base bodies and leave no line.
 */
#include "format/gfx/Gfx2Source.h"

#include <cmath>
#include <optional>

#include "format/gfx/LineStyle.h"
#include "format/svg/element/Gradient.h"
#include "rt/Bind.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/NumberText.h"

namespace format::gfx {

namespace {

std::string num(double v) { return rt::NumberText::floatToString(v); }

// Writes the bare constructor name of an enumerated value, or the word null when it is absent, so
// a missing value still fills its argument place.
template <class E>
std::string name(const std::optional<E>& v) {
  if (!v) return "null";
  return rt::Conv<E>::to(*v).asEnum()->name();
}

// Joins the items with commas in square brackets, with write formatting each one: 1, 2, 3 gives
// [1,2,3] and no items give [].
template <class T, class F>
std::string list(const std::vector<T>& items, F write) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) s += ',';
    s += write(items[i]);
  }
  return s + "]";
}

}  // namespace

std::string Gfx2Source::f2a(double x) const {
  // Hides rounding residue: 0.0000004 becomes 0 and 0.9999995 becomes 1, while 0.5 is written in
  // full. Coordinates use num instead and are not snapped.
  if (std::abs(x) < 1e-6) return "0";
  if (std::abs(1 - x) < 1e-6) return "1";
  return num(x);
}

std::string Gfx2Source::newMatrix(const nme::geom::MatrixPtr& matrix) const {
  const nme::geom::Matrix& m = rt::deref(matrix);
  // An identity matrix comes out as new Matrix(1,0,0,1,0,0).
  return "new Matrix(" + f2a(m.a) + "," + f2a(m.b) + "," + f2a(m.c) + "," + f2a(m.d) + "," + f2a(m.tx) + "," +
         f2a(m.ty) + ")";
}

void Gfx2Source::beginGradientFill(const std::shared_ptr<svg::element::Gradient>& grad) {
  const svg::element::Gradient& g = rt::deref(grad);
  auto integer = [](int v) { return std::to_string(v); };
  // Stop alphas and the focus go through num, so unlike the matrix entries they are not snapped to
  // 0 or 1.
  commands.push_back("g.beginGradientFill(" + name(g.type) + "," + list(g.colors, integer) + "," + list(g.alphas, num) +
                     "," + list(g.ratios, integer) + "," + newMatrix(g.matrix) + "," + name(g.spread) + "," +
                     name(g.interp) + "," + num(g.focus) + ");");
}

void Gfx2Source::beginFill(int color, double alpha) {
  // The colour is written in decimal: 0xFF0000 appears as 16711680.
  commands.push_back("g.beginFill(" + std::to_string(color) + "," + f2a(alpha) + ");");
}

void Gfx2Source::endFill() { commands.push_back("g.endFill();"); }

void Gfx2Source::lineStyle(const std::shared_ptr<LineStyle>& style) {
  const LineStyle& s = rt::deref(style);
  commands.push_back("g.lineStyle(" + f2a(s.thickness) + "," + std::to_string(s.color) + "," + f2a(s.alpha) + "," +
                     (s.pixelHinting ? "true" : "false") + "," + name(s.scaleMode) + "," + name(s.capsStyle) + "," +
                     name(s.jointStyle) + "," + f2a(s.miterLimit) + ");");
}

// The call without arguments is what ends the stroke.
void Gfx2Source::endLineStyle() { commands.push_back("g.lineStyle();"); }

void Gfx2Source::moveTo(double x, double y) { commands.push_back("g.moveTo(" + num(x) + "," + num(y) + ");"); }

void Gfx2Source::lineTo(double x, double y) { commands.push_back("g.lineTo(" + num(x) + "," + num(y) + ");"); }

void Gfx2Source::curveTo(double cx, double cy, double x, double y) {
  commands.push_back("g.curveTo(" + num(cx) + "," + num(cy) + "," + num(x) + "," + num(y) + ");");
}

QN_REGISTER_CLASS(Gfx2Source, "format.gfx.Gfx2Source", Gfx) {
  c.ctor<>();
  c.field("commands", &Gfx2Source::commands);
  c.method("f2a", &Gfx2Source::f2a);
  c.method("newMatrix", &Gfx2Source::newMatrix);
}

}  // namespace format::gfx
