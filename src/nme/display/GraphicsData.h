/*
 * Declares a family of value holders that share one virtual call, nmeApply, so a mixed list of
 * records can be run without asking each for its kind. A stroke is the one record that holds
 * another and picks its calls by that record's type. Defaults that have a name are constants here,
 * which lets the constructors and the script binding use the same values.
 */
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

// References and shared pointers are the only uses in this header, so the forward declarations are
// enough and the heavier headers stay in the .cpp.
class Graphics;
class BitmapData;

class IGraphicsData : public rt::Object {
  QN_OBJECT(IGraphicsData)
 public:
  // Does nothing by default, so a record type without an override leaves the Graphics as it was.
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
  static constexpr GradientType DEFAULT_TYPE = GradientType::LINEAR;
  static constexpr SpreadMethod DEFAULT_SPREAD_METHOD = SpreadMethod::PAD;
  static constexpr InterpolationMethod DEFAULT_INTERPOLATION_METHOD = InterpolationMethod::RGB;

  GraphicsGradientFill(GradientType type = DEFAULT_TYPE, std::vector<std::uint32_t> colors = {},
                       std::vector<double> alphas = {}, std::vector<double> ratios = {},
                       geom::MatrixPtr matrix = nullptr, SpreadMethod spreadMethod = DEFAULT_SPREAD_METHOD,
                       InterpolationMethod interpolationMethod = DEFAULT_INTERPOLATION_METHOD,
                       double focalPointRatio = 0);
  GradientType type;
  std::vector<std::uint32_t> colors;
  std::vector<double> alphas;
  std::vector<double> ratios;
  // Shared with whoever supplied it: a change made to the matrix through another pointer shows up
  // at the next nmeApply. Null is the default.
  geom::MatrixPtr matrix;
  SpreadMethod spreadMethod;
  InterpolationMethod interpolationMethod;
  double focalPointRatio;
  void nmeApply(Graphics& g) override;
};

class GraphicsBitmapFill : public IGraphicsData {
  QN_OBJECT(GraphicsBitmapFill)
 public:
  static constexpr bool DEFAULT_REPEAT = true;

  GraphicsBitmapFill(std::shared_ptr<BitmapData> bitmapData = nullptr, geom::MatrixPtr matrix = nullptr,
                     bool repeat = DEFAULT_REPEAT, bool smooth = false);
  // Shared ownership keeps the bitmap alive as long as the record refers to it.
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
  // NaN marks a stroke without a thickness. Test it with std::isnan, since NaN compares unequal
  // even to itself.
  static constexpr double DEFAULT_THICKNESS = NAN;
  static constexpr LineScaleMode DEFAULT_SCALE_MODE = LineScaleMode::NORMAL;
  static constexpr CapsStyle DEFAULT_CAPS = CapsStyle::ROUND;
  static constexpr JointStyle DEFAULT_JOINTS = JointStyle::ROUND;
  static constexpr double DEFAULT_MITER_LIMIT = 3;

  GraphicsStroke(double thickness = DEFAULT_THICKNESS, bool pixelHinting = false,
                 LineScaleMode scaleMode = DEFAULT_SCALE_MODE, CapsStyle caps = DEFAULT_CAPS,
                 JointStyle joints = DEFAULT_JOINTS, double miterLimit = DEFAULT_MITER_LIMIT,
                 std::shared_ptr<IGraphicsData> fill = nullptr);
  double thickness;
  bool pixelHinting;
  LineScaleMode scaleMode;
  CapsStyle caps;
  JointStyle joints;
  double miterLimit;
  // Typed as the base class, so it accepts any record. An end fill, a path or another stroke has
  // no case in nmeApply and acts like null.
  std::shared_ptr<IGraphicsData> fill;
  void nmeApply(Graphics& g) override;
};

class GraphicsPath : public IGraphicsData {
  QN_OBJECT(GraphicsPath)
 public:
  GraphicsPath(std::vector<int> commands = {}, std::vector<double> data = {}, std::string winding = "evenOdd");
  // Each command takes a fixed share of data: two numbers for 1 and 2, four for 3, 4 and 5, six
  // for 6. The append methods keep to this.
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
