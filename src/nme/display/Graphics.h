#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/display/Enums.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"
#include "rt/Object.h"

namespace nme::display {

class BitmapData;
class Tilesheet;

// Recorded vector drawing. Commands are turned at once into drawing items
// (a path with one paint), which the painter replays and the hit test
// reads. A fill collects the segments from its begin to endFill (or the
// next begin) and is painted before the strokes drawn meanwhile; strokes
// take the line style that was current for their segments.
class Graphics : public rt::Object {
  QN_OBJECT(Graphics)
 public:
  // Path storage: op codes with their points (Move 1, Line 1, Cubic 3,
  // Close 0). Quadratic curves, arcs and ellipses are stored as cubics.
  struct Path {
    enum Op : std::uint8_t { Move, Line, Cubic, Close };
    std::vector<Op> ops;
    std::vector<double> pts;  // x, y pairs
    bool empty() const { return ops.empty(); }
  };
  struct Gradient {
    GradientType type = GradientType::LINEAR;
    std::vector<std::uint32_t> colors;  // 0xRRGGBB
    std::vector<double> alphas;
    std::vector<double> ratios;  // 0..255
    geom::Matrix matrix;         // gradient space to local space
    SpreadMethod spread = SpreadMethod::PAD;
    InterpolationMethod interpolation = InterpolationMethod::RGB;
    double focalPointRatio = 0;
  };
  struct Paint {
    enum Kind : std::uint8_t { Solid, GradientPaint, BitmapPaint };
    Kind kind = Solid;
    std::uint32_t color = 0;  // 0xRRGGBB
    double alpha = 1;
    std::shared_ptr<Gradient> gradient;
    std::shared_ptr<BitmapData> bitmap;
    geom::Matrix bitmapMatrix;  // bitmap space to local space
    bool repeat = true;
    bool smooth = false;
  };
  struct Stroke {
    double thickness = 0;  // 0 is a hairline
    bool pixelHinting = false;
    LineScaleMode scaleMode = LineScaleMode::NORMAL;
    CapsStyle caps = CapsStyle::ROUND;
    JointStyle joints = JointStyle::ROUND;
    double miterLimit = 3;
  };
  struct Triangles {
    std::vector<double> vertices;  // x, y pairs
    std::vector<int> indices;      // empty: consecutive triples
    std::vector<double> uvt;       // u, v (or u, v, t) per vertex
    TriangleCulling culling = TriangleCulling::NONE;
  };
  struct Item {
    enum Kind : std::uint8_t { FillItem, StrokeItem, TrianglesItem, TilesItem };
    Kind kind = FillItem;
    Path path;
    Paint paint;
    Stroke stroke;
    bool evenOdd = true;
    geom::Rectangle bounds;  // of the path, strokes excluded
    bool hasBounds = false;
    std::shared_ptr<Triangles> triangles;
    std::shared_ptr<Tilesheet> tilesheet;
    std::vector<double> tileData;
    int tileFlags = 0;
    bool tileSmooth = false;
  };

  Graphics();

  void clear();
  // No thickness ends the stroke.
  void lineStyle(std::optional<double> thickness = std::nullopt, std::uint32_t color = 0, double alpha = 1,
                 bool pixelHinting = false, LineScaleMode scaleMode = LineScaleMode::NORMAL,
                 CapsStyle caps = CapsStyle::ROUND, JointStyle joints = JointStyle::ROUND, double miterLimit = 3);
  void lineGradientStyle(GradientType type, const std::vector<std::uint32_t>& colors, const std::vector<double>& alphas,
                         const std::vector<double>& ratios, const geom::MatrixPtr& matrix = nullptr,
                         SpreadMethod spread = SpreadMethod::PAD,
                         InterpolationMethod interpolation = InterpolationMethod::RGB, double focalPointRatio = 0);
  void lineBitmapStyle(const std::shared_ptr<BitmapData>& bitmap, const geom::MatrixPtr& matrix = nullptr,
                       bool repeat = true, bool smooth = false);
  void beginFill(std::uint32_t color = 0, double alpha = 1);
  void beginGradientFill(GradientType type, const std::vector<std::uint32_t>& colors, const std::vector<double>& alphas,
                         const std::vector<double>& ratios, const geom::MatrixPtr& matrix = nullptr,
                         SpreadMethod spread = SpreadMethod::PAD,
                         InterpolationMethod interpolation = InterpolationMethod::RGB, double focalPointRatio = 0);
  void beginBitmapFill(const std::shared_ptr<BitmapData>& bitmap, const geom::MatrixPtr& matrix = nullptr,
                       bool repeat = true, bool smooth = false);
  void endFill();
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double controlX, double controlY, double anchorX, double anchorY);
  void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void drawRect(double x, double y, double width, double height);
  // Without ellipseHeight the corners are round with ellipseWidth.
  void drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                     std::optional<double> ellipseHeight = std::nullopt);
  void drawRoundRectComplex(double x, double y, double width, double height, double topLeft, double topRight,
                            double bottomLeft, double bottomRight);
  void drawCircle(double x, double y, double radius);
  void drawEllipse(double x, double y, double width, double height);
  // commands: 1 moveTo, 2 lineTo, 3 curveTo, 4 wide moveTo, 5 wide lineTo,
  // 6 cubicCurveTo; winding "evenOdd" or "nonZero".
  void drawPath(const std::vector<int>& commands, const std::vector<double>& data,
                const std::string& winding = "evenOdd");
  void drawTriangles(const std::vector<double>& vertices, const std::vector<int>& indices = {},
                     const std::vector<double>& uvtData = {}, TriangleCulling culling = TriangleCulling::NONE);
  // A list of GraphicsSolidFill, GraphicsGradientFill, GraphicsBitmapFill,
  // GraphicsStroke, GraphicsPath and GraphicsEndFill objects.
  void drawGraphicsData(const rt::Dynamic& list);
  void drawTiles(const std::shared_ptr<Tilesheet>& sheet, const std::vector<double>& data, bool smooth = false,
                 int flags = 0);

  // ---- platform internals
  const std::vector<Item>& nmeItems() const { return items_; }
  std::uint64_t nmeVersion() const { return version_; }
  const geom::Rectangle& nmeBounds(bool withStrokes) const;
  bool nmeHitTest(double x, double y) const;
  // Every bitmap the drawing paints, for cache versions.
  std::uint64_t nmeBitmapVersions() const;

 private:
  Item& openItem(Item::Kind kind);
  void touch();
  void startFill(Paint paint);
  void startStroke();
  void addPoint(double x, double y);
  void extend(Item& item, double x, double y);
  void startSegment(Item& item);
  void extendCubic(Item& item, double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
  void pathMove(double x, double y);
  void pathLine(double x, double y);
  void pathCubic(double x1, double y1, double x2, double y2, double x3, double y3);
  void pathClose();
  geom::Rectangle computeBounds(bool withStrokes) const;
  void ellipseArc(double cx, double cy, double rx, double ry);
  void roundRect(double x, double y, double w, double h, std::array<double, 4> rx, std::array<double, 4> ry);

  std::vector<Item> items_;
  int fillIndex_ = -1;
  int strokeIndex_ = -1;
  bool hasStroke_ = false;
  Stroke stroke_;
  Paint strokePaint_;
  double penX_ = 0, penY_ = 0;
  double startX_ = 0, startY_ = 0;
  std::uint64_t version_ = 1;
  // nmeBounds without and with strokes, valid while their version is the
  // drawing's: the painter and the bounds of every ancestor ask each frame.
  mutable geom::Rectangle bounds_[2];
  mutable std::uint64_t boundsVersion_[2] = {0, 0};
};

using GraphicsPtr = std::shared_ptr<Graphics>;

}  // namespace nme::display
