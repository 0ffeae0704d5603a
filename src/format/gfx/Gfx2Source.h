#pragma once

#include <string>
#include <vector>

#include "format/gfx/Gfx.h"
#include "nme/geom/Matrix.h"

namespace format::gfx {

// Writes the command stream as program text: one statement per command on
// an object named g, with the values written out as literals.
class Gfx2Source : public Gfx {
  QN_OBJECT(Gfx2Source)
 public:
  Gfx2Source() = default;

  void beginGradientFill(const std::shared_ptr<svg::element::Gradient>& grad) override;
  void beginFill(int color, double alpha) override;
  void endFill() override;
  void lineStyle(const std::shared_ptr<LineStyle>& style) override;
  void endLineStyle() override;
  void moveTo(double x, double y) override;
  void lineTo(double x, double y) override;
  void curveTo(double cx, double cy, double x, double y) override;

  // Short form for alphas, thicknesses, miter limits and matrix entries:
  // values within 1e-6 of 0 or 1 are written as "0" or "1".
  std::string f2a(double x) const;
  std::string newMatrix(const nme::geom::MatrixPtr& m) const;

  std::vector<std::string> commands;
};

}  // namespace format::gfx
