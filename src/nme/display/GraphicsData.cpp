/*
 * Turns drawing records into calls on a Graphics and binds the record classes to scripts. A record
 * only stores values; nmeApply reads them at the moment it runs, so field changes made after
 * construction count. Fills pass their fields straight on, a stroke also looks into the fill
 * record it holds, and a path hands over two lists that its methods grow together. The
 * registrations at the end expose the same fields and constructor defaults as the header.
 */
#include "nme/display/GraphicsData.h"

#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "rt/Bind.h"

namespace nme::display {

void GraphicsSolidFill::nmeApply(Graphics& g) { g.beginFill(color, alpha); }

void GraphicsEndFill::nmeApply(Graphics& g) { g.endFill(); }

GraphicsGradientFill::GraphicsGradientFill(GradientType type, std::vector<std::uint32_t> colors,
                                           std::vector<double> alphas, std::vector<double> ratios,
                                           geom::MatrixPtr matrix, SpreadMethod spreadMethod,
                                           InterpolationMethod interpolationMethod, double focalPointRatio)
    : type(type),
      colors(std::move(colors)),
      alphas(std::move(alphas)),
      ratios(std::move(ratios)),
      matrix(std::move(matrix)),
      spreadMethod(spreadMethod),
      interpolationMethod(interpolationMethod),
      focalPointRatio(focalPointRatio) {}

void GraphicsGradientFill::nmeApply(Graphics& g) {
  g.beginGradientFill(type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod, focalPointRatio);
}

GraphicsBitmapFill::GraphicsBitmapFill(std::shared_ptr<BitmapData> bitmapData, geom::MatrixPtr matrix, bool repeat,
                                       bool smooth)
    : bitmapData(std::move(bitmapData)), matrix(std::move(matrix)), repeat(repeat), smooth(smooth) {}

void GraphicsBitmapFill::nmeApply(Graphics& g) { g.beginBitmapFill(bitmapData, matrix, repeat, smooth); }

GraphicsStroke::GraphicsStroke(double thickness, bool pixelHinting, LineScaleMode scaleMode, CapsStyle caps,
                               JointStyle joints, double miterLimit, std::shared_ptr<IGraphicsData> fill)
    : thickness(thickness),
      pixelHinting(pixelHinting),
      scaleMode(scaleMode),
      caps(caps),
      joints(joints),
      miterLimit(miterLimit),
      fill(std::move(fill)) {}

// Calls lineStyle whatever the fill is, then adds a second call when the fill is a gradient or a
// bitmap. Thickness, caps, joints and miter limit travel only in the first call, so it can't be
// dropped for those fills.
void GraphicsStroke::nmeApply(Graphics& g) {
  // NaN means that no thickness is set and leaves the optional empty. A thickness of 0 is a real
  // value and is passed on as 0.
  std::optional<double> t;
  if (!std::isnan(thickness)) t = thickness;
  // The cast gives null for a null fill as well as for another kind of record; the line then gets
  // colour 0 with alpha 1.
  auto solid = std::dynamic_pointer_cast<GraphicsSolidFill>(fill);
  g.lineStyle(t, solid ? solid->color : 0, solid ? solid->alpha : 1, pixelHinting, scaleMode, caps, joints, miterLimit);
  if (auto gf = std::dynamic_pointer_cast<GraphicsGradientFill>(fill))
    g.lineGradientStyle(gf->type, gf->colors, gf->alphas, gf->ratios, gf->matrix, gf->spreadMethod,
                        gf->interpolationMethod, gf->focalPointRatio);
  if (auto bf = std::dynamic_pointer_cast<GraphicsBitmapFill>(fill))
    g.lineBitmapStyle(bf->bitmapData, bf->matrix, bf->repeat, bf->smooth);
}

GraphicsPath::GraphicsPath(std::vector<int> commands, std::vector<double> data, std::string winding)
    : commands(std::move(commands)), data(std::move(data)), winding(std::move(winding)) {}

// Appends one command and its coordinates, which must stay in step. moveTo(10, 20) followed by
// lineTo(30, 40) leaves commands {1, 2} and data {10, 20, 30, 40}.
void GraphicsPath::moveTo(double x, double y) {
  commands.push_back(1);
  data.insert(data.end(), {x, y});
}
void GraphicsPath::lineTo(double x, double y) {
  commands.push_back(2);
  data.insert(data.end(), {x, y});
}
// Command 3 owns four numbers, the control point before the end point.
void GraphicsPath::curveTo(double cx, double cy, double x, double y) {
  commands.push_back(3);
  data.insert(data.end(), {cx, cy, x, y});
}
// Command 6 owns six numbers: both control points in order, then the end point.
void GraphicsPath::cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  commands.push_back(6);
  data.insert(data.end(), {c1x, c1y, c2x, c2y, x, y});
}
// Pads the point with two leading zeros, so the command takes four numbers like curveTo.
// wideMoveTo(5, 6) appends 0, 0, 5, 6, with the point in the last two.
void GraphicsPath::wideMoveTo(double x, double y) {
  commands.push_back(4);
  data.insert(data.end(), {0, 0, x, y});
}
// Uses the same four-number layout as wideMoveTo, so the two zeros must stay.
void GraphicsPath::wideLineTo(double x, double y) {
  commands.push_back(5);
  data.insert(data.end(), {0, 0, x, y});
}
// Passes geometry and winding only; colours and line style have to come from other records or
// calls.
void GraphicsPath::nmeApply(Graphics& g) { g.drawPath(commands, data, winding); }

QN_REGISTER_CLASS(IGraphicsData, "nme.display.IGraphicsData", rt::Object) { c.threadRule(rt::ThreadRule::MainOnly);}

// Constructor arguments are listed in the order of the C++ parameters. rt::declared fills the
// places where the header writes a plain default instead of a named constant, here 0 and 1.
QN_REGISTER_CLASS(GraphicsSolidFill, "nme.display.GraphicsSolidFill", IGraphicsData) {
  c.ctor<std::uint32_t, double>(rt::declared, rt::declared);
  c.field("color", &GraphicsSolidFill::color);
  c.field("alpha", &GraphicsSolidFill::alpha);
}

QN_REGISTER_CLASS(GraphicsEndFill, "nme.display.GraphicsEndFill", IGraphicsData) { c.ctor<>(); }

QN_REGISTER_CLASS(GraphicsGradientFill, "nme.display.GraphicsGradientFill", IGraphicsData) {
  using G = GraphicsGradientFill;
  // The types and the defaults below match by position, so a new parameter needs an entry in both
  // lists.
  c.ctor<GradientType, std::vector<std::uint32_t>, std::vector<double>, std::vector<double>, geom::MatrixPtr,
         SpreadMethod, InterpolationMethod, double>(G::DEFAULT_TYPE, rt::declared, rt::declared, rt::declared,
                                                    rt::declared, G::DEFAULT_SPREAD_METHOD,
                                                    G::DEFAULT_INTERPOLATION_METHOD, rt::declared);
  c.field("type", &GraphicsGradientFill::type);
  c.field("colors", &GraphicsGradientFill::colors);
  c.field("alphas", &GraphicsGradientFill::alphas);
  c.field("ratios", &GraphicsGradientFill::ratios);
  c.field("matrix", &GraphicsGradientFill::matrix);
  c.field("spreadMethod", &GraphicsGradientFill::spreadMethod);
  c.field("interpolationMethod", &GraphicsGradientFill::interpolationMethod);
  c.field("focalPointRatio", &GraphicsGradientFill::focalPointRatio);
}

QN_REGISTER_CLASS(GraphicsBitmapFill, "nme.display.GraphicsBitmapFill", IGraphicsData) {
  c.ctor<std::shared_ptr<BitmapData>, geom::MatrixPtr, bool, bool>(rt::declared, rt::declared,
                                                                   GraphicsBitmapFill::DEFAULT_REPEAT, rt::declared);
  c.field("bitmapData", &GraphicsBitmapFill::bitmapData);
  c.field("matrix", &GraphicsBitmapFill::matrix);
  c.field("repeat", &GraphicsBitmapFill::repeat);
  c.field("smooth", &GraphicsBitmapFill::smooth);
}

QN_REGISTER_CLASS(GraphicsStroke, "nme.display.GraphicsStroke", IGraphicsData) {
  using S = GraphicsStroke;
  c.ctor<double, bool, LineScaleMode, CapsStyle, JointStyle, double, std::shared_ptr<IGraphicsData>>(
      S::DEFAULT_THICKNESS, rt::declared, S::DEFAULT_SCALE_MODE, S::DEFAULT_CAPS, S::DEFAULT_JOINTS,
      S::DEFAULT_MITER_LIMIT, rt::declared);
  c.field("thickness", &GraphicsStroke::thickness);
  c.field("pixelHinting", &GraphicsStroke::pixelHinting);
  c.field("scaleMode", &GraphicsStroke::scaleMode);
  c.field("caps", &GraphicsStroke::caps);
  c.field("joints", &GraphicsStroke::joints);
  c.field("miterLimit", &GraphicsStroke::miterLimit);
  c.field("fill", &GraphicsStroke::fill);
}

QN_REGISTER_CLASS(GraphicsPath, "nme.display.GraphicsPath", IGraphicsData) {
  c.ctor<std::vector<int>, std::vector<double>, std::string>(rt::declared, rt::declared, rt::declared);
  // Scripts can replace either list directly, besides using the methods below. Whoever does so
  // must keep the numbers in data matched to the commands.
  c.field("commands", &GraphicsPath::commands);
  c.field("data", &GraphicsPath::data);
  c.field("winding", &GraphicsPath::winding);
  c.method("moveTo", &GraphicsPath::moveTo);
  c.method("lineTo", &GraphicsPath::lineTo);
  c.method("curveTo", &GraphicsPath::curveTo);
  c.method("cubicCurveTo", &GraphicsPath::cubicCurveTo);
  c.method("wideMoveTo", &GraphicsPath::wideMoveTo);
  c.method("wideLineTo", &GraphicsPath::wideLineTo);
}

}  // namespace nme::display
