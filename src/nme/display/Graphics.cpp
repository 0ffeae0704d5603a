/*
 * Records vector drawing calls as a list of items that the painter and the hit test read later.
 * Public shape calls end up in pathMove, pathLine, pathCubic and pathClose, which append to the
 * open fill item and the open stroke item and move the shared pen. Style calls open a new item
 * that starts at the pen, so items keep their paint while later styles change. Item bounds grow as
 * segments arrive, and nmeBounds merges them into a result cached by version. The registration at
 * the end exposes the drawing methods to scripts and supplies defaults for missing arguments.
 */
#include "nme/display/Graphics.h"

#include <algorithm>
#include <cmath>

#include "nme/display/BitmapData.h"
#include "nme/display/ContentPainter.h"
#include "nme/display/Damage.h"
#include "nme/display/GraphicsData.h"
#include "nme/display/Tilesheet.h"
#include "rt/Array.h"
#include "rt/Bind.h"

namespace nme::display {

namespace {
constexpr double kKappa = 0.5522847498307936;  // cubic control distance of a quarter circle

// Grows a box just enough to hold a point. The flag is needed because a box of zero size is a
// valid position: the first point (10, 10) gives a box at 10, 10 with no size, and adding x = 4
// then gives x = 4 and width 6.
void addToRect(geom::Rectangle& r, bool& has, double x, double y) {
  if (!has) {
    r = geom::Rectangle(x, y, 0, 0);
    has = true;
    return;
  }
  if (x < r.x) {
    // The width must grow before r.x moves, as it is worked out from the old left edge.
    r.width += r.x - x;
    r.x = x;
  } else if (x > r.x + r.width) {
    r.width = x - r.x;
  }
  if (y < r.y) {
    r.height += r.y - y;
    r.y = y;
  } else if (y > r.y + r.height) {
    r.height = y - r.y;
  }
}

// Parameters in (0, 1) where one coordinate of a cubic has an extremum.
int cubicExtrema(double p0, double p1, double p2, double p3, double out[2]) {
  // The derivative of the cubic divided by 3 is a*t*t + b*t + c. For the values 0, 1, 1, 0 this
  // gives a = 0, b = -2 and c = 1, so the extremum is at t = 0.5.
  double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  int n = 0;
  // The ends of the curve are left out because the callers add them to the bounds themselves.
  // There are at most two roots, so the two slots of out are enough.
  auto keep = [&](double t) {
    if (t > 0 && t < 1) out[n++] = t;
  };
  // With a near zero the equation is linear, and the quadratic formula would divide by almost
  // nothing. If b is near zero as well, the slope is constant and there is no inner extremum.
  if (std::abs(a) < 1e-12) {
    if (std::abs(b) > 1e-12) keep(-c / b);
    return n;
  }
  double disc = b * b - 4 * a * c;
  // No real root means the coordinate runs in one direction from start to end, so the end points
  // bound it.
  if (disc < 0) return 0;
  double s = std::sqrt(disc);
  keep((-b + s) / (2 * a));
  keep((-b - s) / (2 * a));
  return n;
}

double cubicAt(double p0, double p1, double p2, double p3, double t) {
  double u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// Builds a paint around a newly allocated Gradient. Stroke items copy the current paint, and those
// copies share this one Gradient, so it must not be changed after it is handed out.
Graphics::Paint gradientPaint(GradientType type, const std::vector<std::uint32_t>& colors,
                              const std::vector<double>& alphas, const std::vector<double>& ratios,
                              const geom::MatrixPtr& matrix, SpreadMethod spread, InterpolationMethod interpolation,
                              double focal) {
  auto g = std::make_shared<Graphics::Gradient>();
  g->type = type;
  g->colors = colors;
  g->alphas = alphas;
  g->ratios = ratios;
  // Missing alphas or ratios are filled in rather than rejected.
  g->alphas.resize(colors.size(), 1.0);
  // Only the missing tail is filled, each ratio by its own index: three colors without ratios get
  // 0, 127.5 and 255, and three colors with the single ratio 10 get 10, 127.5 and 255. A single
  // color gets 0, which also avoids dividing by n - 1 = 0.
  if (g->ratios.size() < colors.size()) {
    std::size_t n = colors.size();
    for (std::size_t i = g->ratios.size(); i < n; ++i) g->ratios.push_back(n > 1 ? 255.0 * i / (n - 1) : 0);
  }
  // The matrix is copied, so a caller may reuse or change its own afterwards.
  if (matrix) {
    g->matrix = *matrix;
  } else {
    // The default gradient box is 100 pixels, at the origin.
    g->matrix.createGradientBox(100, 100);
  }
  g->spread = spread;
  g->interpolation = interpolation;
  g->focalPointRatio = std::clamp(focal, -1.0, 1.0);
  Graphics::Paint p;
  p.kind = Graphics::Paint::GradientPaint;
  p.gradient = std::move(g);
  return p;
}

// The bitmap is shared, not copied. Its later changes are therefore visible only through its own
// version, which nmeBitmapVersions collects.
Graphics::Paint bitmapPaint(const std::shared_ptr<BitmapData>& bitmap, const geom::MatrixPtr& matrix, bool repeat,
                            bool smooth) {
  Graphics::Paint p;
  p.kind = Graphics::Paint::BitmapPaint;
  p.bitmap = bitmap;
  if (matrix) p.bitmapMatrix = *matrix;
  p.repeat = repeat;
  p.smooth = smooth;
  return p;
}
}  // namespace

Graphics::Graphics() = default;

// Marks the drawing as changed: the new version makes the cached bounds stale, and Damage is told
// that the display differs.
void Graphics::touch() {
  ++version_;
  Damage::displayChanged();
}

void Graphics::clear() {
  items_.clear();
  // Both indices point into items_, so they must be dropped together with it. The version is not
  // reset but moves on, so that bounds cached for the old content cannot match again.
  fillIndex_ = strokeIndex_ = -1;
  hasStroke_ = false;
  penX_ = penY_ = startX_ = startY_ = 0;
  touch();
}

// The reference holds only until the next openItem, since growing the vector may move the items.
// Callers finish with one item before they open another, and keep indices instead of references.
Graphics::Item& Graphics::openItem(Item::Kind kind) {
  items_.emplace_back();
  items_.back().kind = kind;
  return items_.back();
}

// Ends the open fill and begins a new item whose path starts at the pen. With a line style set, a
// new stroke item follows: lineStyle and then beginFill leave stroke, fill, stroke in the list,
// and segments then go to the last two.
void Graphics::startFill(Paint paint) {
  endFill();
  Item& item = openItem(Item::FillItem);
  item.paint = std::move(paint);
  fillIndex_ = static_cast<int>(items_.size()) - 1;
  item.path.ops.push_back(Path::Move);
  item.path.pts.insert(item.path.pts.end(), {penX_, penY_});
  // Strokes from here on are painted over the fill.
  if (hasStroke_) startStroke();
  touch();
}

// Opens a stroke item with the current style and makes it the one that receives segments. The
// previous stroke item stays in the list with its own style. It does not touch the version, so its
// callers do.
void Graphics::startStroke() {
  Item& item = openItem(Item::StrokeItem);
  item.paint = strokePaint_;
  item.stroke = stroke_;
  strokeIndex_ = static_cast<int>(items_.size()) - 1;
  item.path.ops.push_back(Path::Move);
  item.path.pts.insert(item.path.pts.end(), {penX_, penY_});
}

void Graphics::lineStyle(std::optional<double> thickness, std::uint32_t color, double alpha, bool pixelHinting,
                         LineScaleMode scaleMode, CapsStyle caps, JointStyle joints, double miterLimit) {
  touch();
  // An absent or NaN thickness closes the stroke. Clearing hasStroke_ also keeps later fills from
  // reopening one.
  if (!thickness || std::isnan(*thickness)) {
    hasStroke_ = false;
    strokeIndex_ = -1;
    return;
  }
  hasStroke_ = true;
  stroke_ = Stroke{std::max(0.0, *thickness), pixelHinting, scaleMode, caps, joints, miterLimit};
  // Starts from a fresh paint so that a gradient or bitmap set by an earlier line style does not
  // survive.
  strokePaint_ = Paint();
  strokePaint_.color = color & 0xFFFFFF;
  strokePaint_.alpha = std::clamp(alpha, 0.0, 1.0);
  startStroke();
}

void Graphics::lineGradientStyle(GradientType type, const std::vector<std::uint32_t>& colors,
                                 const std::vector<double>& alphas, const std::vector<double>& ratios,
                                 const geom::MatrixPtr& matrix, SpreadMethod spread, InterpolationMethod interpolation,
                                 double focalPointRatio) {
  // Replaces only the paint; thickness, caps and joints stay as lineStyle set them. Without a
  // current line style there is nothing to repaint, so the call is ignored.
  if (!hasStroke_) return;
  strokePaint_ = gradientPaint(type, colors, alphas, ratios, matrix, spread, interpolation, focalPointRatio);
  startStroke();
  touch();
}

void Graphics::lineBitmapStyle(const std::shared_ptr<BitmapData>& bitmap, const geom::MatrixPtr& matrix, bool repeat,
                               bool smooth) {
  // A null bitmap leaves the current line style as it is, while beginBitmapFill ends the fill in
  // that case.
  if (!hasStroke_ || !bitmap) return;
  strokePaint_ = bitmapPaint(bitmap, matrix, repeat, smooth);
  startStroke();
  touch();
}

void Graphics::beginFill(std::uint32_t color, double alpha) {
  Paint p;
  p.color = color & 0xFFFFFF;
  p.alpha = std::clamp(alpha, 0.0, 1.0);
  startFill(std::move(p));
}

void Graphics::beginGradientFill(GradientType type, const std::vector<std::uint32_t>& colors,
                                 const std::vector<double>& alphas, const std::vector<double>& ratios,
                                 const geom::MatrixPtr& matrix, SpreadMethod spread, InterpolationMethod interpolation,
                                 double focalPointRatio) {
  startFill(gradientPaint(type, colors, alphas, ratios, matrix, spread, interpolation, focalPointRatio));
}

void Graphics::beginBitmapFill(const std::shared_ptr<BitmapData>& bitmap, const geom::MatrixPtr& matrix, bool repeat,
                               bool smooth) {
  // Ending the fill keeps the shapes that follow from being filled with the previous paint.
  if (!bitmap) {
    endFill();
    return;
  }
  startFill(bitmapPaint(bitmap, matrix, repeat, smooth));
}

// The item stays in the list and is still painted; only the index is dropped, so it receives no
// more segments.
void Graphics::endFill() {
  if (fillIndex_ >= 0) touch();
  fillIndex_ = -1;
}

void Graphics::extend(Item& item, double x, double y) { addToRect(item.bounds, item.hasBounds, x, y); }

// Adds the end point and the points where the curve turns in x or in y. Control points are not
// added, as they may lie outside the curve: y values 0, 1, 1, 0 reach only 0.75, at t = 0.5. The
// start point is left to startSegment or to the segment before.
void Graphics::extendCubic(Item& item, double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                           double y3) {
  extend(item, x3, y3);
  double t[2];
  int n = cubicExtrema(x0, x1, x2, x3, t);
  for (int i = 0; i < n; ++i) extend(item, cubicAt(x0, x1, x2, x3, t[i]), cubicAt(y0, y1, y2, y3, t[i]));
  n = cubicExtrema(y0, y1, y2, y3, t);
  for (int i = 0; i < n; ++i) extend(item, cubicAt(x0, x1, x2, x3, t[i]), cubicAt(y0, y1, y2, y3, t[i]));
}

// The open fill and stroke both receive every segment.
void Graphics::pathMove(double x, double y) {
  for (int idx : {fillIndex_, strokeIndex_}) {
    if (idx < 0) continue;
    Path& p = items_[static_cast<std::size_t>(idx)].path;
    // A move directly after a move replaces it. This matters because new fills and strokes begin
    // with a move to the pen: beginFill at (0, 0) and then moveTo(50, 50) leaves a single move,
    // and (0, 0) never enters the bounds.
    if (!p.ops.empty() && p.ops.back() == Path::Move) {
      p.pts[p.pts.size() - 2] = x;
      p.pts.back() = y;
    } else {
      p.ops.push_back(Path::Move);
      p.pts.insert(p.pts.end(), {x, y});
    }
  }
  // The start is remembered because pathClose puts the pen back there.
  penX_ = startX_ = x;
  penY_ = startY_ = y;
  touch();
}

// A drawing segment starts at the pen: an item without a path gets a move
// there first, and the start point counts for the bounds once drawn from.
void Graphics::startSegment(Item& item) {
  // The fill that drawTriangles opens has no path yet, so its first segment arrives here with no
  // ops.
  if (item.path.ops.empty()) {
    item.path.ops.push_back(Path::Move);
    item.path.pts.insert(item.path.pts.end(), {penX_, penY_});
  }
  // After a line or curve the pen is the end of that segment and is already in the bounds. Only a
  // move leaves its point out until something is drawn from it.
  if (item.path.ops.back() == Path::Move) extend(item, penX_, penY_);
}

void Graphics::pathLine(double x, double y) {
  for (int idx : {fillIndex_, strokeIndex_}) {
    if (idx < 0) continue;
    Item& item = items_[static_cast<std::size_t>(idx)];
    // Must run before the op is added, since it looks at the last op to decide what the start
    // needs.
    startSegment(item);
    item.path.ops.push_back(Path::Line);
    item.path.pts.insert(item.path.pts.end(), {x, y});
    extend(item, x, y);
  }
  // The pen moves only after the loop, as both the fill and the stroke need the old position as
  // their starting point.
  penX_ = x;
  penY_ = y;
  touch();
}

// Stores three points; the first point of the curve is the pen, which is not repeated in the path.
void Graphics::pathCubic(double x1, double y1, double x2, double y2, double x3, double y3) {
  for (int idx : {fillIndex_, strokeIndex_}) {
    if (idx < 0) continue;
    Item& item = items_[static_cast<std::size_t>(idx)];
    startSegment(item);
    item.path.ops.push_back(Path::Cubic);
    item.path.pts.insert(item.path.pts.end(), {x1, y1, x2, y2, x3, y3});
    extendCubic(item, penX_, penY_, x1, y1, x2, y2, x3, y3);
  }
  penX_ = x3;
  penY_ = y3;
  touch();
}

void Graphics::pathClose() {
  for (int idx : {fillIndex_, strokeIndex_}) {
    if (idx < 0) continue;
    Path& p = items_[static_cast<std::size_t>(idx)].path;
    // A path that has just moved or closed has nothing to close, so no second Close is written.
    if (!p.ops.empty() && p.ops.back() != Path::Close && p.ops.back() != Path::Move) p.ops.push_back(Path::Close);
  }
  penX_ = startX_;
  penY_ = startY_;
}

void Graphics::moveTo(double x, double y) { pathMove(x, y); }

void Graphics::lineTo(double x, double y) { pathLine(x, y); }

void Graphics::curveTo(double cx, double cy, double x, double y) {
  // Raises the quadratic curve to an equal cubic by putting each control point two thirds of the
  // way from an end to the quadratic control. From (0, 0) with control (30, 60) to (60, 0), the
  // cubic controls are (20, 40) and (40, 40).
  double x0 = penX_, y0 = penY_;
  pathCubic(x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y),
            x, y);
}

void Graphics::cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  pathCubic(c1x, c1y, c2x, c2y, x, y);
}

// Negative sizes need no special care here: x = 20 with w = -15 traces the rectangle from 20 to 5,
// and the bounds grow to the left. The pen ends at (x, y).
void Graphics::drawRect(double x, double y, double w, double h) {
  pathMove(x, y);
  pathLine(x + w, y);
  pathLine(x + w, y + h);
  pathLine(x, y + h);
  pathLine(x, y);
  pathClose();
}

// Four quarter curves, starting and ending at the rightmost point and going through the largest y
// first. With a radius of 100 each control point lies about 55.2 from its end of the quarter. The
// pen is left at the rightmost point.
void Graphics::ellipseArc(double cx, double cy, double rx, double ry) {
  double kx = rx * kKappa, ky = ry * kKappa;
  pathMove(cx + rx, cy);
  pathCubic(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  pathCubic(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  pathCubic(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  pathCubic(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  pathClose();
}

void Graphics::drawCircle(double x, double y, double radius) { ellipseArc(x, y, radius, radius); }

// Takes the box around the ellipse, unlike drawCircle, which takes the center: 0, 0, 100, 50 gives
// the center (50, 25) with radii 50 and 25.
void Graphics::drawEllipse(double x, double y, double w, double h) { ellipseArc(x + w / 2, y + h / 2, w / 2, h / 2); }

void Graphics::drawRoundRect(double x, double y, double w, double h, double ew, std::optional<double> eh) {
  // The arguments are full widths and heights of the corner ellipse, so 20 means a radius of 10.
  // drawRoundRectComplex takes radii directly.
  double rx = ew / 2, ry = (eh && !std::isnan(*eh) ? *eh : ew) / 2;
  roundRect(x, y, w, h, {rx, rx, rx, rx}, {ry, ry, ry, ry});
}

void Graphics::drawRoundRectComplex(double x, double y, double w, double h, double tl, double tr, double bl,
                                    double br) {
  // The bottom corners swap places here, because roundRect wants them in the order it walks around
  // the shape.
  roundRect(x, y, w, h, {tl, tr, br, bl}, {tl, tr, br, bl});
}

// Corner radii in the order top left, top right, bottom right, bottom left.
void Graphics::roundRect(double x, double y, double w, double h, std::array<double, 4> rx, std::array<double, 4> ry) {
  // Sizes are made positive first, since std::clamp below requires an upper limit that is not
  // under 0.
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  for (int i = 0; i < 4; ++i) {
    // Two corners on one side can at most meet in the middle: a width of 40 cuts a radius of 30 to
    // 20.
    rx[i] = std::clamp(rx[i], 0.0, w / 2);
    ry[i] = std::clamp(ry[i], 0.0, h / 2);
    // A corner with one zero radius is square. Zeroing both lets the drawing below test rx alone.
    if (rx[i] == 0 || ry[i] == 0) rx[i] = ry[i] = 0;
  }
  const double k = kKappa;
  // Starts just after the top left corner and goes right, down, left and up, drawing each rounded
  // corner at the end of its side. The top left corner comes last and returns to this point.
  pathMove(x + rx[0], y);
  pathLine(x + w - rx[1], y);
  if (rx[1] > 0) pathCubic(x + w - rx[1] + rx[1] * k, y, x + w, y + ry[1] - ry[1] * k, x + w, y + ry[1]);
  pathLine(x + w, y + h - ry[2]);
  if (rx[2] > 0) pathCubic(x + w, y + h - ry[2] + ry[2] * k, x + w - rx[2] + rx[2] * k, y + h, x + w - rx[2], y + h);
  pathLine(x + rx[3], y + h);
  if (rx[3] > 0) pathCubic(x + rx[3] - rx[3] * k, y + h, x, y + h - ry[3] + ry[3] * k, x, y + h - ry[3]);
  pathLine(x, y + ry[0]);
  if (rx[0] > 0) pathCubic(x, y + ry[0] - ry[0] * k, x + rx[0] - rx[0] * k, y, x + rx[0], y);
  pathClose();
}

void Graphics::drawPath(const std::vector<int>& commands, const std::vector<double>& data, const std::string& winding) {
  // The winding rule belongs to the whole fill item, so it also applies to shapes already drawn in
  // the same fill, and the last drawPath decides. Any text other than "nonZero" means even-odd.
  if (fillIndex_ >= 0) items_[static_cast<std::size_t>(fillIndex_)].evenOdd = winding != "nonZero";
  std::size_t i = 0;
  // Tells whether n more numbers are left. A command that runs short ends the path there, and the
  // segments before it stay.
  auto has = [&](std::size_t n) { return i + n <= data.size(); };
  for (int cmd : commands) {
    switch (cmd) {
      case 1:
        if (!has(2)) return;
        pathMove(data[i], data[i + 1]);
        i += 2;
        break;
      case 2:
        if (!has(2)) return;
        pathLine(data[i], data[i + 1]);
        i += 2;
        break;
      case 3:
        if (!has(4)) return;
        curveTo(data[i], data[i + 1], data[i + 2], data[i + 3]);
        i += 4;
        break;
      case 4:
        if (!has(4)) return;
        // The wide forms carry an unused pair first: 0, 0, 10, 20 moves to (10, 20). All four
        // numbers are consumed, so the next command reads from the right place.
        pathMove(data[i + 2], data[i + 3]);
        i += 4;
        break;
      case 5:
        if (!has(4)) return;
        pathLine(data[i + 2], data[i + 3]);
        i += 4;
        break;
      case 6:
        if (!has(6)) return;
        pathCubic(data[i], data[i + 1], data[i + 2], data[i + 3], data[i + 4], data[i + 5]);
        i += 6;
        break;
      default: break;  // NO_OP and unknown commands take no data
    }
  }
}

void Graphics::drawTriangles(const std::vector<double>& vertices, const std::vector<int>& indices,
                             const std::vector<double>& uvtData, TriangleCulling culling) {
  // Fewer than six numbers cannot hold three vertices.
  if (vertices.size() < 6) return;
  Paint paint;
  if (fillIndex_ >= 0) {
    // Copied by value, because openItem below may move the fill item in memory.
    paint = items_[static_cast<std::size_t>(fillIndex_)].paint;
  } else {
    return;  // nothing to fill with
  }
  Item& item = openItem(Item::TrianglesItem);
  item.paint = paint;
  item.triangles = std::make_shared<Triangles>(Triangles{vertices, indices, uvtData, culling});
  // Each complete x, y pair counts for the bounds, whether or not an index uses it; an odd number
  // at the end is left out.
  for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) extend(item, vertices[i], vertices[i + 1]);
  // The open fill continues after the triangles.
  Item& fill = openItem(Item::FillItem);
  fill.paint = paint;
  // Later segments must go to the new item, which lies after the triangles in the list. Its path
  // is still empty until startSegment adds the first move.
  fillIndex_ = static_cast<int>(items_.size()) - 1;
  touch();
}

// Tiles need no open fill and do not interrupt one: the fill goes on collecting in its earlier
// item. The tile data is copied into the item.
void Graphics::drawTiles(const std::shared_ptr<Tilesheet>& sheet, const std::vector<double>& data, bool smooth,
                         int flags) {
  if (!sheet) return;
  Item& item = openItem(Item::TilesItem);
  item.tilesheet = sheet;
  item.tileData = data;
  item.tileFlags = flags;
  item.tileSmooth = smooth;
  geom::Rectangle b = sheet->nmeTilesBounds(data, flags);
  // Without any extent the item gets no bounds and does not affect those of the drawing.
  if (b.width > 0 || b.height > 0) {
    extend(item, b.x, b.y);
    extend(item, b.x + b.width, b.y + b.height);
  }
  touch();
}

void Graphics::drawGraphicsData(const rt::Dynamic& list) {
  rt::Array* a = list.asArray();
  // Anything but an array is ignored.
  if (!a) return;
  for (const rt::Dynamic& d : a->items) {
    // Objects are applied in list order, each acting on the state the ones before it left, so a
    // fill has to precede the path it paints. Entries of other types are skipped.
    if (auto g = d.as<IGraphicsData>()) g->nmeApply(*this);
  }
}

// Returns a reference to one of two cached boxes, one per value of withStrokes. Copy the result to
// keep it, as a call after a change overwrites the box in place. The cached versions start at 0
// and the drawing at 1, so the first call always computes.
const geom::Rectangle& Graphics::nmeBounds(bool withStrokes) const {
  // Every change of the drawing moves the version on (touch()).
  int k = withStrokes ? 1 : 0;
  if (boundsVersion_[k] != version_) {
    bounds_[k] = computeBounds(withStrokes);
    boundsVersion_[k] = version_;
  }
  return bounds_[k];
}

geom::Rectangle Graphics::computeBounds(bool withStrokes) const {
  geom::Rectangle r;
  bool any = false;
  for (const Item& item : items_) {
    if (!item.hasBounds) continue;
    geom::Rectangle b = item.bounds;
    if (item.kind == Item::StrokeItem) {
      if (!withStrokes) continue;
      // Half of the line lies on each side of the path: a thickness of 4 grows the box by 2 all
      // round. Hairlines and lines thinner than 1 count as 1 wide.
      double half = std::max(item.stroke.thickness, 1.0) / 2;
      b.inflate(half, half);
    }
    // The first box is taken as it is; merging it with the empty r would wrongly bring r's own
    // position into the result.
    r = any ? r.unionWith(b) : b;
    if (!any && (b.width <= 0 || b.height <= 0)) {
      // A degenerate first box still counts as a position.
      r = b;
    }
    any = true;
  }
  return r;
}

bool Graphics::nmeHitTest(double x, double y) const { return contentPainter().hitGraphics(*this, x, y); }

// Adds up the versions of the bitmaps and tilesheets in use, so a change to one of them shows in
// the sum. One that is used by several items counts once for each. Changes to the drawing itself
// show in nmeVersion.
std::uint64_t Graphics::nmeBitmapVersions() const {
  std::uint64_t v = 0;
  for (const Item& item : items_) {
    if (item.paint.bitmap) v += item.paint.bitmap->nmeVersion();
    if (item.tilesheet) v += item.tilesheet->nmeVersion();
  }
  return v;
}

namespace {

// Scripts' gradient and bitmap arguments, shared by fills and line styles.
template <auto method>
rt::Dynamic gradientCall(rt::Object* o, rt::DynamicArgs a) {
  using rt::argOr;
  (static_cast<Graphics*>(o)->*method)(argOr(a, 0, GradientType::LINEAR), argOr<std::vector<std::uint32_t>>(a, 1, {}),
                                       argOr<std::vector<double>>(a, 2, {}), argOr<std::vector<double>>(a, 3, {}),
                                       argOr<geom::MatrixPtr>(a, 4, nullptr), argOr(a, 5, SpreadMethod::PAD),
                                       argOr(a, 6, InterpolationMethod::RGB), argOr(a, 7, 0.0));
  return rt::Dynamic();
}

// The target is a template argument, so each use becomes a plain function that can be registered.
// The methods passed in must take these four parameters in this order. A missing bitmap arrives as
// null, which each target handles in its own way.
template <auto method>
rt::Dynamic bitmapCall(rt::Object* o, rt::DynamicArgs a) {
  using rt::argOr;
  (static_cast<Graphics*>(o)->*method)(argOr<std::shared_ptr<BitmapData>>(a, 0, nullptr),
                                       argOr<geom::MatrixPtr>(a, 1, nullptr), argOr(a, 2, true), argOr(a, 3, false));
  return rt::Dynamic();
}

}  // namespace

QN_REGISTER_CLASS(Graphics, "nme.display.Graphics", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using rt::argOr;
  c.method("clear", &Graphics::clear);
  c.methodFn("lineStyle", 8, [](rt::Object* o, rt::DynamicArgs a) {
    // Read by hand rather than with a numeric default, so that a missing or non-numeric thickness
    // reaches lineStyle as no value and ends the stroke.
    std::optional<double> t;
    if (!a.empty() && a[0].isNumber()) t = a[0].asFloat();
    static_cast<Graphics*>(o)->lineStyle(t, argOr<std::uint32_t>(a, 1, 0), argOr(a, 2, 1.0), argOr(a, 3, false),
                                         argOr(a, 4, LineScaleMode::NORMAL), argOr(a, 5, CapsStyle::ROUND),
                                         argOr(a, 6, JointStyle::ROUND), argOr(a, 7, 3.0));
    return rt::Dynamic();
  });
  c.methodFn("lineGradientStyle", 8, gradientCall<&Graphics::lineGradientStyle>);
  c.methodFn("lineBitmapStyle", 4, bitmapCall<&Graphics::lineBitmapStyle>);
  c.methodFn("beginFill", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Graphics*>(o)->beginFill(argOr<std::uint32_t>(a, 0, 0), argOr(a, 1, 1.0));
    return rt::Dynamic();
  });
  c.methodFn("beginGradientFill", 8, gradientCall<&Graphics::beginGradientFill>);
  c.methodFn("beginBitmapFill", 4, bitmapCall<&Graphics::beginBitmapFill>);
  c.method("endFill", &Graphics::endFill);
  c.method("moveTo", &Graphics::moveTo);
  c.method("lineTo", &Graphics::lineTo);
  c.method("curveTo", &Graphics::curveTo);
  c.method("cubicCurveTo", &Graphics::cubicCurveTo);
  c.method("drawRect", &Graphics::drawRect);
  c.method("drawRoundRect", &Graphics::drawRoundRect);
  c.method("drawRoundRectComplex", &Graphics::drawRoundRectComplex);
  c.method("drawCircle", &Graphics::drawCircle);
  c.method("drawEllipse", &Graphics::drawEllipse);
  c.methodFn("drawPath", 3, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Graphics*>(o)->drawPath(argOr<std::vector<int>>(a, 0, {}), argOr<std::vector<double>>(a, 1, {}),
                                        argOr<std::string>(a, 2, "evenOdd"));
    return rt::Dynamic();
  });
  c.methodFn("drawTriangles", 4, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Graphics*>(o)->drawTriangles(argOr<std::vector<double>>(a, 0, {}), argOr<std::vector<int>>(a, 1, {}),
                                             argOr<std::vector<double>>(a, 2, {}), argOr(a, 3, TriangleCulling::NONE));
    return rt::Dynamic();
  });
  c.method("drawGraphicsData", &Graphics::drawGraphicsData);
  c.methodFn("drawTiles", 4, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Graphics*>(o)->drawTiles(argOr<std::shared_ptr<Tilesheet>>(a, 0, nullptr),
                                         argOr<std::vector<double>>(a, 1, {}), argOr(a, 2, false), argOr(a, 3, 0));
    return rt::Dynamic();
  });
}

}  // namespace nme::display
