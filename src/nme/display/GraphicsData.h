#pragma once

// The drawing records of drawGraphicsData: each applies itself to a
// Graphics as the matching calls would.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nme/display/Enums.h"
#include "nme/geom/Matrix.h"
#include "rt/Object.h"

namespace nme::display {

class Graphics;
class BitmapData;

class IGraphicsData : public rt::Object {
  QN_OBJECT(IGraphicsData)
 public:
  virtual void nmeApply(Graphics& g) {}
};

class GraphicsSolidFill : public IGraphicsData {
  QN_OBJECT(GraphicsSolidFill)
 public:
  explicit GraphicsSolidFill(std::uint32_t color = 0, double alpha = 1) : color(color), alpha(alpha) {}
  std::uint32_t color;
  double alpha;
  void nmeApply(Graphics& g) override;
};

class GraphicsEndFill : public IGraphicsData {
  QN_OBJECT(GraphicsEndFill)
 public:
  GraphicsEndFill() = default;
  void nmeApply(Graphics& g) override;
};

class GraphicsGradientFill : public IGraphicsData {
  QN_OBJECT(GraphicsGradientFill)
 public:
  GraphicsGradientFill(GradientType type = GradientType::LINEAR, std::vector<std::uint32_t> colors = {},
                       std::vector<double> alphas = {}, std::vector<double> ratios = {},
                       geom::MatrixPtr matrix = nullptr, SpreadMethod spreadMethod = SpreadMethod::PAD,
                       InterpolationMethod interpolationMethod = InterpolationMethod::RGB, double focalPointRatio = 0);
  GradientType type;
  std::vector<std::uint32_t> colors;
  std::vector<double> alphas;
  std::vector<double> ratios;
  geom::MatrixPtr matrix;
  SpreadMethod spreadMethod;
  InterpolationMethod interpolationMethod;
  double focalPointRatio;
  void nmeApply(Graphics& g) override;
};

class GraphicsBitmapFill : public IGraphicsData {
  QN_OBJECT(GraphicsBitmapFill)
 public:
  GraphicsBitmapFill(std::shared_ptr<BitmapData> bitmapData = nullptr, geom::MatrixPtr matrix = nullptr,
                     bool repeat = true, bool smooth = false);
  std::shared_ptr<BitmapData> bitmapData;
  geom::MatrixPtr matrix;
  bool repeat;
  bool smooth;
  void nmeApply(Graphics& g) override;
};

// A line style; its fill (a solid, gradient or bitmap fill) paints it.
class GraphicsStroke : public IGraphicsData {
  QN_OBJECT(GraphicsStroke)
 public:
  GraphicsStroke(double thickness = NAN, bool pixelHinting = false, LineScaleMode scaleMode = LineScaleMode::NORMAL,
                 CapsStyle caps = CapsStyle::ROUND, JointStyle joints = JointStyle::ROUND, double miterLimit = 3,
                 std::shared_ptr<IGraphicsData> fill = nullptr);
  double thickness;
  bool pixelHinting;
  LineScaleMode scaleMode;
  CapsStyle caps;
  JointStyle joints;
  double miterLimit;
  std::shared_ptr<IGraphicsData> fill;
  void nmeApply(Graphics& g) override;
};

class GraphicsPath : public IGraphicsData {
  QN_OBJECT(GraphicsPath)
 public:
  GraphicsPath(std::vector<int> commands = {}, std::vector<double> data = {}, std::string winding = "evenOdd");
  std::vector<int> commands;
  std::vector<double> data;
  std::string winding;
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double controlX, double controlY, double anchorX, double anchorY);
  void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void wideMoveTo(double x, double y);
  void wideLineTo(double x, double y);
  void nmeApply(Graphics& g) override;
};

}  // namespace nme::display
