/*
 * Draws display objects, vector graphics, bitmaps and tiles through cairo, and answers hit tests
 * on graphics. renderStage(), drawInto() and renderObject() set up a PaintContext (cairo context,
 * matrix, colour, clip) and start a Walk, which goes down the tree on its own stack and has each
 * object it draws render its content. Filtered or cached objects go into a surface kept on the
 * object, blended or masked ones into a cairo group, and both are painted back once the content is
 * done. Saves and restores of cairo's state are paired across methods, so a started object must be
 * finished.
 */
#include "nme/display/render/Painter.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "nme/backend/CairoColor.h"
#include "nme/backend/Pixels.h"
#include "nme/display/BitmapData.h"
#include "nme/display/ContentPainter.h"
#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/Graphics.h"
#include "nme/display/Stage.h"
#include "nme/display/Tilesheet.h"
#include "nme/display/render/BoxFill.h"
#include "nme/filters/BitmapFilter.h"
#include "rt/Turn.h"

namespace nme::display::render {

namespace {

// A cairo surface over a bitmap's own pixels, released with the holder.
// The surface keeps the pixels' block for as long as cairo keeps the
// surface (a pattern made of it outlives the holder): a script of another
// thread may dispose the bitmap meanwhile.
class BitmapSurface {
 public:
  // The pixel view and the block that owns it are read in one turn, so they belong together. A
  // copy of the shared pointer goes to the heap and is tied to the surface as user data, which
  // cairo deletes with the last reference to the surface.
  explicit BitmapSurface(const BitmapData& b) {
    using Block = std::shared_ptr<std::uint32_t[]>;
    backend::MutablePixelView p;
    Block* block;
    {
      rt::TurnUse turn;
      p = b.nmePixels();
      block = new Block(b.nmePixelBlock());
    }
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(p.data), CAIRO_FORMAT_ARGB32,
                                                   p.width, p.height, p.stride);
    // cairo tells user data apart by the key's address, hence a static; its content is not used.
    static cairo_user_data_key_t key;
    if (cairo_surface_set_user_data(surface_, &key, block, [](void* b) { delete static_cast<Block*>(b); }) !=
        CAIRO_STATUS_SUCCESS)
      delete block;
  }
  // Drops only this holder's reference. A pattern or context that still uses the surface keeps it,
  // and with it the pixel block, alive.
  ~BitmapSurface() { cairo_surface_destroy(surface_); }
  BitmapSurface(const BitmapSurface&) = delete;
  BitmapSurface& operator=(const BitmapSurface&) = delete;
  cairo_surface_t* get() const { return surface_; }

 private:
  cairo_surface_t* surface_;
};

// The argument order is cairo's xx, yx, xy, yy, so that x' = a*x + c*y + tx and y' = b*x + d*y +
// ty. renderStage reads a cairo matrix back in the same order.
void toCairo(const geom::Matrix& m, cairo_matrix_t& out) { cairo_matrix_init(&out, m.a, m.b, m.c, m.d, m.tx, m.ty); }

// A colour under a colour transform, as cairo's unpremultiplied doubles.
void transformed(const geom::ColorTransform& ct, std::uint32_t rgb, double alpha, double out[4]) {
  // Offsets are on the 0..255 scale, and the clamp comes after multiplying and adding. Red 128
  // with multiplier 0.5 and offset 64 gives (64 + 64) / 255, about 0.50.
  out[0] = std::clamp((((rgb >> 16) & 0xFF) * ct.redMultiplier + ct.redOffset) / 255.0, 0.0, 1.0);
  out[1] = std::clamp((((rgb >> 8) & 0xFF) * ct.greenMultiplier + ct.greenOffset) / 255.0, 0.0, 1.0);
  out[2] = std::clamp(((rgb & 0xFF) * ct.blueMultiplier + ct.blueOffset) / 255.0, 0.0, 1.0);
  // Alpha comes in as 0..1, so only its offset is divided: 0.5 with multiplier 1 and offset -51
  // gives 0.5 - 0.2 = 0.3.
  out[3] = std::clamp(alpha * ct.alphaMultiplier + ct.alphaOffset / 255.0, 0.0, 1.0);
}

// Replaces cairo's current path. The points lie packed without a gap, so each op must step `pt` by
// exactly what it uses: 2 doubles for a move or line, 6 for a cubic, none for a close. The points
// pass through the matrix set at this moment, so applyMatrix() has to come before.
void replayPath(cairo_t* cr, const Graphics::Path& p) {
  cairo_new_path(cr);
  const double* pt = p.pts.data();
  for (Graphics::Path::Op op : p.ops) {
    switch (op) {
      case Graphics::Path::Move:
        cairo_move_to(cr, pt[0], pt[1]);
        pt += 2;
        break;
      case Graphics::Path::Line:
        cairo_line_to(cr, pt[0], pt[1]);
        pt += 2;
        break;
      case Graphics::Path::Cubic:
        cairo_curve_to(cr, pt[0], pt[1], pt[2], pt[3], pt[4], pt[5]);
        pt += 6;
        break;
      case Graphics::Path::Close: cairo_close_path(cr); break;
    }
  }
}

cairo_extend_t extendOf(SpreadMethod s) {
  switch (s) {
    case SpreadMethod::REFLECT: return CAIRO_EXTEND_REFLECT;
    case SpreadMethod::REPEAT: return CAIRO_EXTEND_REPEAT;
    default: return CAIRO_EXTEND_PAD;
  }
}

// Builds the gradient in its own space, where it reaches from -819.2 to 819.2, with the colour
// transform already in its stops. A focal ratio of 0.5 moves the inner circle's centre to x =
// 409.6. The caller owns the pattern. The loop takes for granted that alphas and ratios are at
// least as long as colors.
cairo_pattern_t* gradientPattern(const Graphics::Gradient& g, const geom::ColorTransform& ct) {
  cairo_pattern_t* pat;
  if (g.type == GradientType::RADIAL)
    pat = cairo_pattern_create_radial(g.focalPointRatio * 819.2, 0, 0, 0, 0, 819.2);
  else
    pat = cairo_pattern_create_linear(-819.2, 0, 819.2, 0);
  for (std::size_t i = 0; i < g.colors.size(); ++i) {
    double c[4];
    transformed(ct, g.colors[i], g.alphas[i], c);
    // Ratios run 0..255 and cairo's offsets 0..1: a ratio of 51 becomes 0.2.
    cairo_pattern_add_color_stop_rgba(pat, std::clamp(g.ratios[i] / 255.0, 0.0, 1.0), c[0], c[1], c[2], c[3]);
  }
  cairo_matrix_t m;
  // A cairo pattern matrix leads from user space to the pattern, the opposite way to the
  // gradient's own matrix, hence the inverse.
  toCairo(g.matrix.inverted(), m);
  cairo_pattern_set_matrix(pat, &m);
  cairo_pattern_set_extend(pat, extendOf(g.spread));
  return pat;
}

// A copy of a bitmap's surface under a colour transform.
cairo_surface_t* tintedSurface(BitmapData& b, const geom::ColorTransform& ct) {
  rt::TurnUse turn;
  int w = b.get_width(), h = b.get_height();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Out of memory, cairo's error surface has no pixels: it draws nothing.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  backend::PixelView src = b.nmePixels();
  int ds = cairo_image_surface_get_stride(s);
  unsigned char* dd = cairo_image_surface_get_data(s);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* in = src.row(y);
    auto* out = reinterpret_cast<std::uint32_t*>(dd + y * ds);
    for (int x = 0; x < w; ++x) {
      out[x] = backend::premultiply(ct.apply(backend::unpremultiply(in[x])));
    }
  }
  // The pixels were written behind cairo's back; without this it could draw from what it knew of
  // the surface before.
  cairo_surface_mark_dirty(s);
  return s;
}

// Sets the paint as source. Returns the alpha still to apply with
// paint_with_alpha (bitmaps), 1 when it is in the source already.
double setPaint(const PaintContext& ctx, const Graphics::Paint& p, cairo_surface_t** temp) {
  cairo_t* cr = ctx.cr;
  // For a mask only the shape counts, so every paint becomes opaque black, whatever its colour or
  // alpha.
  if (ctx.forMask) {
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    return 1;
  }
  switch (p.kind) {
    case Graphics::Paint::Solid: ctx.setSourceColor(p.color, p.alpha); return 1;
    case Graphics::Paint::GradientPaint: {
      cairo_pattern_t* pat = gradientPattern(*p.gradient, ctx.color);
      cairo_set_source(cr, pat);
      // cairo_set_source took a reference of its own; this drops the one from creation.
      cairo_pattern_destroy(pat);
      return 1;
    }
    case Graphics::Paint::BitmapPaint: {
      BitmapData& b = *p.bitmap;
      rt::TurnUse turn;
      // A disposed bitmap has no pixels to read, so the fill goes ahead with a transparent source.
      if (b.nmeDisposed()) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        return 1;
      }
      // `own` ends with this case, but the pattern set as source still refers to the surface, so
      // the pixels outlast the return.
      BitmapSurface own(b);
      cairo_surface_t* surf = own.get();
      if (!ctx.color.onlyAlpha()) surf = *temp = tintedSurface(b, ctx.color);
      cairo_pattern_t* pat = cairo_pattern_create_for_surface(surf);
      cairo_matrix_t m;
      toCairo(p.bitmapMatrix.inverted(), m);
      cairo_pattern_set_matrix(pat, &m);
      cairo_pattern_set_extend(pat, p.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(pat, p.smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
      cairo_set_source(cr, pat);
      cairo_pattern_destroy(pat);
      // The tinted copy has the alpha multiplier worked into its pixels. Returning it again there
      // would apply it twice.
      return ctx.color.onlyAlpha() ? ctx.color.alphaMultiplier : 1;
    }
  }
  return 1;
}

// cairo_fill takes no alpha, so a faded fill makes the path a clip and paints through it. The clip
// is undone by the restore, and the path is used up either way.
void fillCurrent(cairo_t* cr, double alpha) {
  if (alpha >= 1) {
    cairo_fill(cr);
  } else {
    cairo_save(cr);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
  }
}

cairo_line_cap_t capOf(CapsStyle c) {
  switch (c) {
    case CapsStyle::NONE: return CAIRO_LINE_CAP_BUTT;
    case CapsStyle::SQUARE: return CAIRO_LINE_CAP_SQUARE;
    default: return CAIRO_LINE_CAP_ROUND;
  }
}

cairo_line_join_t joinOf(JointStyle j) {
  switch (j) {
    case JointStyle::MITER: return CAIRO_LINE_JOIN_MITER;
    case JointStyle::BEVEL: return CAIRO_LINE_JOIN_BEVEL;
    default: return CAIRO_LINE_JOIN_ROUND;
  }
}

// Line width and style; a hairline and an unscaled line are one device
// pixel (or their thickness) wide whatever the transform.
void setStroke(cairo_t* cr, const Graphics::Stroke& s) {
  cairo_set_line_cap(cr, capOf(s.caps));
  cairo_set_line_join(cr, joinOf(s.joints));
  cairo_set_miter_limit(cr, std::max(1.0, s.miterLimit));
  if (s.thickness <= 0 || s.scaleMode == LineScaleMode::NONE) {
    cairo_identity_matrix(cr);
    cairo_set_line_width(cr, s.thickness <= 0 ? 1.0 : s.thickness);
  } else {
    cairo_set_line_width(cr, s.thickness);
  }
}

// Fills triangles one by one, from the index list or, without one, from the vertices in order. A
// plain paint is set once for all; a texture needs its own pattern matrix for each triangle.
// Expects the context's matrix to be applied.
void drawTriangles(PaintContext& ctx, const Graphics::Item& item) {
  cairo_t* cr = ctx.cr;
  const Graphics::Triangles& t = *item.triangles;
  std::size_t nv = t.vertices.size() / 2;
  // Rounded down to whole triangles: 8 indices give n = 6 and the last two are ignored.
  std::size_t n = t.indices.empty() ? nv / 3 * 3 : t.indices.size() / 3 * 3;
  auto idx = [&](std::size_t i) { return t.indices.empty() ? static_cast<int>(i) : t.indices[i]; };
  // A mask needs only the shape, and a bitmap without at least two texture values per vertex
  // cannot be mapped, so both take the single paint.
  bool textured = item.paint.kind == Graphics::Paint::BitmapPaint && !ctx.forMask && item.paint.bitmap &&
                  !item.paint.bitmap->nmeDisposed() && t.uvt.size() >= nv * 2;
  // Four vertices with 12 values have a stride of 3, with 8 values a stride of 2. Only the first
  // two values of each vertex are read.
  std::size_t uvStride = t.uvt.size() >= nv * 3 ? 3 : 2;
  cairo_surface_t* temp = nullptr;
  double alpha = 1;
  if (!textured) alpha = setPaint(ctx, item.paint, &temp);
  for (std::size_t i = 0; i + 2 < n + 1 && i < n; i += 3) {
    int i0 = idx(i), i1 = idx(i + 1), i2 = idx(i + 2);
    // Indices come from outside, so a triangle naming a vertex that does not exist is skipped
    // before any vertex is read.
    if (i0 < 0 || i1 < 0 || i2 < 0 || std::size_t(i0) >= nv || std::size_t(i1) >= nv || std::size_t(i2) >= nv) continue;
    double x0 = t.vertices[2 * i0], y0 = t.vertices[2 * i0 + 1];
    double x1 = t.vertices[2 * i1], y1 = t.vertices[2 * i1 + 1];
    double x2 = t.vertices[2 * i2], y2 = t.vertices[2 * i2 + 1];
    // Twice the signed area of the triangle; its sign tells the winding. A flat triangle gives 0
    // and passes both culling tests.
    double cross = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
    if (t.culling == TriangleCulling::POSITIVE && cross > 0) continue;
    if (t.culling == TriangleCulling::NEGATIVE && cross < 0) continue;
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_close_path(cr);
    if (!textured) {
      fillCurrent(cr, alpha);
      continue;
    }
    BitmapData& b = *item.paint.bitmap;
    double w, h;
    {
      rt::TurnUse turn;
      w = b.get_width();
      h = b.get_height();
    }
    // Texture coordinates are fractions of the bitmap; from here on they are in texels.
    double u0 = t.uvt[uvStride * i0] * w, v0 = t.uvt[uvStride * i0 + 1] * h;
    double u1 = t.uvt[uvStride * i1] * w, v1 = t.uvt[uvStride * i1 + 1] * h;
    double u2 = t.uvt[uvStride * i2] * w, v2 = t.uvt[uvStride * i2 + 1] * h;
    // The affine map taking the texture triangle onto the vertex triangle.
    double det = (u1 - u0) * (v2 - v0) - (u2 - u0) * (v1 - v0);
    // The three texture points lie on one line, or nearly so. No affine map exists, and the
    // divisions below would be by about zero.
    if (std::abs(det) < 1e-12) continue;
    // Solves x = a*u + c*v + tx and y = bb*u + d*v + ty for the three corners. Texels (0,0),
    // (20,0), (0,20) onto points (0,0), (10,0), (0,10) give det = 400, a = 200 / 400 = 0.5, d =
    // 0.5 and c = bb = 0.
    double a = ((x1 - x0) * (v2 - v0) - (x2 - x0) * (v1 - v0)) / det;
    double c = ((x2 - x0) * (u1 - u0) - (x1 - x0) * (u2 - u0)) / det;
    double bb = ((y1 - y0) * (v2 - v0) - (y2 - y0) * (v1 - v0)) / det;
    double d = ((y2 - y0) * (u1 - u0) - (y1 - y0) * (u2 - u0)) / det;
    geom::Matrix uvToLocal(a, bb, c, d, x0 - a * u0 - c * v0, y0 - bb * u0 - d * v0);
    // A copy of the paint, since the item is shared and must keep its own matrix.
    Graphics::Paint p = item.paint;
    p.bitmapMatrix = uvToLocal;
    cairo_surface_t* tmp = nullptr;
    double al = setPaint(ctx, p, &tmp);
    fillCurrent(cr, al);
    if (tmp) cairo_surface_destroy(tmp);
  }
  if (temp) cairo_surface_destroy(temp);
}

// Each tile is a clip of its own size with the sheet shifted under it, drawn under the tile's
// matrix followed by the context's. One tinted copy of the sheet serves all tiles.
void drawTiles(PaintContext& ctx, const Graphics::Item& item) {
  const Tilesheet& sheet = *item.tilesheet;
  if (!sheet.nmeBitmap || sheet.nmeBitmap->nmeDisposed()) return;
  cairo_t* cr = ctx.cr;
  BitmapSurface own(*sheet.nmeBitmap);
  cairo_surface_t* surf = own.get();
  cairo_surface_t* temp = nullptr;
  if (!ctx.color.onlyAlpha()) surf = temp = tintedSurface(*sheet.nmeBitmap, ctx.color);
  // Set before the save in the loop, so each tile's restore comes back to it. It is put back to
  // OVER after the last tile.
  if (item.tileFlags & Tilesheet::TILE_BLEND_ADD) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  std::size_t pos = 0;
  Tilesheet::Tile t;
  // `pos` is moved on by nmeTileAt, not by the loop; that is what lets an empty tile be skipped
  // with a plain continue.
  while (sheet.nmeTileAt(item.tileData, item.tileFlags, pos, t)) {
    if (t.sw <= 0 || t.sh <= 0) continue;
    cairo_save(cr);
    cairo_matrix_t m;
    toCairo(geom::Matrix(t.a, t.b, t.c, t.d, t.tx, t.ty).then(ctx.matrix), m);
    cairo_set_matrix(cr, &m);
    cairo_rectangle(cr, 0, 0, t.sw, t.sh);
    cairo_clip(cr);
    // A 16 x 16 tile at sx = 32 puts the sheet at x = -32, so texels 32 to 47 fall into the clip
    // at 0 to 16.
    cairo_set_source_surface(cr, surf, -t.sx, -t.sy);
    cairo_pattern_set_filter(cairo_get_source(cr), item.tileSmooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr, std::clamp(t.alpha * (ctx.color.onlyAlpha() ? ctx.color.alphaMultiplier : 1), 0.0, 1.0));
    cairo_restore(cr);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (temp) cairo_surface_destroy(temp);
}

// True when the local rectangle, widened by `grow` local units, lies wholly beyond the clip. A
// clip with no size means none is known, so nothing is ruled out, and a rectangle that just
// touches the edge counts as inside.
bool outside(const PaintContext& ctx, const geom::Rectangle& local, double grow) {
  if (ctx.clipWidth <= 0 || ctx.clipHeight <= 0) return false;
  geom::Rectangle r = local;
  r.inflate(grow, grow);
  geom::Rectangle d = nmeTransformRect(r, ctx.matrix);
  return d.x > ctx.clipX + ctx.clipWidth || d.y > ctx.clipY + ctx.clipHeight || d.x + d.width < ctx.clipX ||
         d.y + d.height < ctx.clipY;
}

// ---- cached bitmaps

// Surfaces drawn and filtered since start-up (bitmaps may be drawn into
// on other threads than the main one).
std::atomic<std::uint64_t> filteredDrawCount{0};

// Objects composited with an operator that takes alpha away from what lies
// under them (erase, alpha), on this thread.
thread_local std::uint64_t erasedCount = 0;

// An object's drawing kept between frames, with what it was drawn from: versions, content sum, the
// linear part of the matrix and the colour. ox and oy place the bitmap's corner relative to the
// object's origin, in device pixels. The object holds it through a shared pointer, and so does a
// Finish while it is being redrawn.
struct BitmapCache {
  cairo_surface_t* surface = nullptr;
  std::uint64_t version = 0;
  std::uint64_t contentSum = 0;
  std::uint64_t filtersVersion = 0;
  double a = 0, b = 0, c = 0, d = 0;
  geom::ColorTransform color;
  int ox = 0, oy = 0;
  ~BitmapCache() {
    if (surface) cairo_surface_destroy(surface);
  }
};

std::uint64_t contentSum(DisplayObject& o) {
  std::uint64_t sum = 0;
  o.nmeForEach([&](DisplayObject& x) { sum += x.nmeContentVersion(); });
  return sum;
}

// The alpha multiplier is left out on purpose: paintCache applies it, so fading a cached object
// costs no redraw. A new field of the transform that alters pixels has to be added here.
bool sameColor(const geom::ColorTransform& x, const geom::ColorTransform& y) {
  return x.redMultiplier == y.redMultiplier && x.greenMultiplier == y.greenMultiplier &&
         x.blueMultiplier == y.blueMultiplier && x.redOffset == y.redOffset && x.greenOffset == y.greenOffset &&
         x.blueOffset == y.blueOffset && x.alphaOffset == y.alphaOffset;
}

// How far the object's filters reach beyond its drawing, in device pixels.
filters::BitmapFilter::Margin filterMargin(const DisplayObject& o) {
  filters::BitmapFilter::Margin m;
  for (const auto& f : o.nmeFilters()) m += f->nmeMargin();
  return m;
}

// Device bounds of what the object draws: its drawing under the context's
// matrix and the reach of its filters.
geom::Rectangle drawnBounds(DisplayObject& o, const PaintContext& ctx) {
  geom::Rectangle d = o.nmeBoundsUnder(ctx.matrix, true);
  filters::BitmapFilter::Margin m = filterMargin(o);
  return geom::Rectangle(d.x - m.left, d.y - m.top, d.width + m.left + m.right, d.height + m.top + m.bottom);
}

// Like outside(), but for a rectangle already in device space, so `grow` is in pixels here.
bool outsideDevice(const PaintContext& ctx, const geom::Rectangle& d, double grow) {
  if (ctx.clipWidth <= 0 || ctx.clipHeight <= 0) return false;
  return d.x - grow > ctx.clipX + ctx.clipWidth || d.y - grow > ctx.clipY + ctx.clipHeight ||
         d.x + d.width + grow < ctx.clipX || d.y + d.height + grow < ctx.clipY;
}

// Modes with no case of their own are drawn as OVER.
cairo_operator_t cairoOperator(BlendMode mode) {
  switch (mode) {
    case BlendMode::ADD: return CAIRO_OPERATOR_ADD;
    case BlendMode::ALPHA: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DARKEN: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::DIFFERENCE: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::ERASE: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::HARDLIGHT: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::INVERT: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::LIGHTEN: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::MULTIPLY: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::OVERLAY: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::SCREEN: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::SUBTRACT: return CAIRO_OPERATOR_DIFFERENCE;
    default: return CAIRO_OPERATOR_OVER;
  }
}

// Both can lower the alpha of what is already there. DEST_IN keeps only what the source covers, so
// unless it is clipped it would empty the whole target around the object. finishGroup sets that
// clip.
bool unbounded(cairo_operator_t op) { return op == CAIRO_OPERATOR_DEST_IN || op == CAIRO_OPERATOR_DEST_OUT; }

// ---- the walk
//
// The display list is walked with a stack of its own, not the call stack: a
// tree may be far deeper than the thread's stack would take at a few calls
// a level. Only a mask is drawn by a walk of its own.

// What is left to do for an object once its content (its own drawing and
// its children) is drawn, beyond putting its clip back.
struct Finish {
  PaintContext ctx;  // the object's own context
  // Drawn afresh into its cached bitmap (filtered when it has filters),
  // which is then painted.
  std::shared_ptr<BitmapCache> cache;
  cairo_t* cacheCr = nullptr;
  std::uint64_t sum = 0;
  int x0 = 0, y0 = 0;
  // Drawn into a cairo group, composited as a whole.
  bool group = false;
  PaintContext parent;
  double groupAlpha = 1;

  Finish() = default;
  Finish(const Finish&) = delete;
  Finish& operator=(const Finish&) = delete;
  ~Finish() {
    if (cacheCr) cairo_destroy(cacheCr);  // a walk left half done
  }
};

// The colour that goes into a cached bitmap: everything but the alpha multiplier, which is applied
// on painting.
geom::ColorTransform bakedColor(const PaintContext& ctx) {
  geom::ColorTransform baked = ctx.color;
  baked.alphaMultiplier = 1;
  return baked;
}

// Paints with the identity matrix, since scale and rotation are in the bitmap already and only the
// position is left to add.
void paintCache(const BitmapCache& cache, const PaintContext& ctx) {
  cairo_t* cr = ctx.cr;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  // Cached bitmaps sit on whole pixels.
  double px = std::round(ctx.matrix.tx) + cache.ox, py = std::round(ctx.matrix.ty) + cache.oy;
  cairo_set_source_surface(cr, cache.surface, px, py);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint_with_alpha(cr, ctx.color.alphaMultiplier);
  cairo_restore(cr);
}

// Draws one tree depth first. Objects with children wait as frames on stack_ and others are drawn
// at once, so run() must follow object() or content() to draw the children and finish their
// parents.
class Walk {
 public:
  // The object under its parent's context: its transform, visibility,
  // alpha, clips, masks, blend mode and cached bitmap.
  void object(DisplayObject& o, const PaintContext& parent);
  // The object's content under its own context (which it may change),
  // then what `finish` holds.
  void content(DisplayObject& o, PaintContext& ctx, std::unique_ptr<Finish> finish = nullptr);
  // Draws what was started, to the end.
  void run();

 private:
  // A container whose children are being drawn.
  struct Frame {
    Frame(DisplayObject& o, DisplayObjectContainer* container, const PaintContext& ctx, std::unique_ptr<Finish> finish)
        : o(&o), container(container), ctx(ctx), finish(std::move(finish)) {}
    DisplayObject* o;
    DisplayObjectContainer* container;
    PaintContext ctx;
    std::size_t next = 0;  // the child to draw next
    bool clipped = false;  // by the object's scroll rectangle
    std::unique_ptr<Finish> finish;
  };
  // The object's own drawing: true when it clipped the context.
  static bool begin(DisplayObject& o, PaintContext& ctx);
  static void end(DisplayObject& o, const PaintContext& ctx, bool clipped, Finish* finish);
  // Draws the object through its cached bitmap, or starts drawing it into
  // a fresh one; false when it cannot be cached (too large), so the caller
  // draws it directly. The bitmap is kept while the object, its subtree, its
  // filters, its scale and rotation and its colour stay as they were: moving
  // it costs no redraw.
  bool cached(DisplayObject& o, const PaintContext& ctx, std::unique_ptr<Finish>& finish);
  static void finishCache(DisplayObject& o, Finish& f);
  static void finishGroup(DisplayObject& o, Finish& f);

  std::vector<Frame> stack_;
};

void Walk::run() {
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    // The size is read again on each round and `next` has moved on before the child is drawn, so
    // the index stays in range if the list changes on the way.
    if (top.next < top.container->nmeChildren().size()) {
      DisplayObject& child = *top.container->nmeChildren()[top.next++];
      // `top` may move once the stack grows: object() is done with the
      // context it is given before it pushes anything.
      object(child, top.ctx);
      continue;
    }
    // `finish` belongs to the frame, so the object is finished before the frame goes. finishGroup
    // draws a mask with another Walk, which leaves this stack alone.
    end(*top.o, top.ctx, top.clipped, top.finish.get());
    stack_.pop_back();
  }
}

void Walk::content(DisplayObject& o, PaintContext& ctx, std::unique_ptr<Finish> finish) {
  DisplayObjectContainer* container = o.nmeAsContainer();
  if (container && !container->nmeChildren().empty()) {
    // begin() works on the frame's copy of the context, so a scroll clip and the cleared box
    // target reach the children too.
    Frame& f = stack_.emplace_back(o, container, ctx, std::move(finish));
    f.clipped = begin(o, f.ctx);
    return;  // the children follow in run()
  }
  bool clipped = begin(o, ctx);
  end(o, ctx, clipped, finish.get());
}

// Draws what lies below the children: the scroll clip, the opaque background, then the object's
// own content. When it returns true, a cairo_save is still open and end() has to undo it after the
// last child.
bool Walk::begin(DisplayObject& o, PaintContext& ctx) {
  cairo_t* cr = ctx.cr;
  bool clipped = false;
  if (const geom::Rectangle* sr = o.nmeScrollRect()) {
    cairo_save(cr);
    ctx.applyMatrix();
    cairo_rectangle(cr, sr->x, sr->y, sr->width, sr->height);
    cairo_clip(cr);
    clipped = true;
    // The clip is no longer the one the pixels were opened with.
    ctx.boxes = nullptr;
  }
  const rt::Dynamic& bg = o.nmeOpaqueBackground();
  // A background that is not a number means none, and a mask ignores it, since it would add its
  // rectangle to the mask's shape.
  if (bg.isNumber() && !ctx.forMask) {
    geom::Rectangle b = o.nmeContentBounds(true);
    ctx.applyMatrix();
    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    ctx.setSourceColor(static_cast<std::uint32_t>(bg.asFloat()), 1);
    cairo_fill(cr);
  }
  o.nmeRenderContent(ctx);
  return clipped;
}

// The order counts: the scroll clip goes first, as it belongs to the context the content was drawn
// with. Then the cached bitmap is completed and painted, for a grouped object into its still open
// group, and last the group is composited.
void Walk::end(DisplayObject& o, const PaintContext& ctx, bool clipped, Finish* finish) {
  if (clipped) cairo_restore(ctx.cr);
  if (!finish) return;
  if (finish->cache) {
    finishCache(o, *finish);
    paintCache(*finish->cache, finish->ctx);
  }
  if (finish->group) finishGroup(o, *finish);
}

void Walk::object(DisplayObject& o, const PaintContext& parent) {
  if (!o.get_visible()) return;
  // An object that serves as a mask shows only through the object it masks, not at its own place
  // in the list.
  if (o.nmeIsMaskOf() && !parent.forMask) return;
  double alpha = o.get_alpha();
  // An invisible object is skipped, but a mask works by its shape and so still counts at alpha 0.
  if (alpha <= 0 && !parent.forMask) return;

  PaintContext ctx = parent;
  ctx.matrix = o.nmeToParent().then(parent.matrix);
  const geom::ColorTransform& own = o.nmeColorTransform();
  if (alpha != 1 || !own.isIdentity()) {
    geom::ColorTransform faded = own;
    faded.alphaMultiplier *= alpha;
    // The object's own transform comes first and the parent's follows on its result.
    ctx.color = faded.then(parent.color);
  }

  DisplayObjectContainer* container = o.nmeAsContainer();
  bool leaf = !container || container->nmeChildren().empty();
  bool filtered = !o.nmeFilters().empty() && !parent.forMask;
  // Drawing is skipped here only for childless objects without a scroll rectangle; a container's
  // children are tested on their own. Empty bounds prove nothing, so such an object goes on. The
  // test comes before any group or surface is made.
  if (leaf && !o.nmeScrollRect() && !parent.forMask) {
    geom::Rectangle b = o.nmeContentBounds(true);
    if (filtered) {
      // Filters can bring an object into view whose own drawing lies outside, so their reach is
      // counted.
      if ((b.width > 0 || b.height > 0) && outsideDevice(ctx, drawnBounds(o, ctx), 2)) return;
    } else if ((b.width > 0 || b.height > 0) && outside(ctx, b, 2)) {
      return;
    }
  }
  bool cache = (o.get_cacheAsBitmap() || filtered) && !parent.forMask;
  bool group = !parent.forMask && (o.get_blendMode() != BlendMode::NORMAL || o.nmeMask());
  std::unique_ptr<Finish> finish;
  if (group) {
    // Composite the object as a whole: its alpha applies to the group.
    finish = std::make_unique<Finish>();
    finish->group = true;
    finish->parent = parent;
    // Two overlapping children under alpha 0.5 are drawn solid into the group, which is then faded
    // once. Faded one by one, the lower child would show through the upper.
    finish->groupAlpha = ctx.color.alphaMultiplier;
    ctx.color.alphaMultiplier = 1;
    ctx.boxes = nullptr;  // drawn into the group's own surface
    finish->ctx = ctx;
    cairo_t* cr = ctx.cr;
    // Undone by the restore at the end of finishGroup, which also removes the clip and operator
    // set there. Each path from here on must reach it.
    cairo_save(cr);
    // Popped groups keep the transform of their push: push under identity so
    // that they paint back pixel for pixel.
    cairo_identity_matrix(cr);
    cairo_push_group(cr);
  }
  // cached() may refuse an object that is too large. `finish` then still holds the group, if any,
  // and goes on with the direct drawing.
  if (cache && cached(o, ctx, finish)) return;
  content(o, ctx, std::move(finish));
}

bool Walk::cached(DisplayObject& o, const PaintContext& ctx, std::unique_ptr<Finish>& finish) {
  constexpr int kMaxCacheSide = 4096;
  const geom::Matrix& m = ctx.matrix;
  geom::ColorTransform baked = bakedColor(ctx);
  auto cache = std::static_pointer_cast<BitmapCache>(o.nmeRenderCache);
  std::uint64_t sum = contentSum(o);
  // Position and alpha are not compared, as paintCache applies both. Scale and rotation must match
  // exactly, so an object that turns is drawn again on each step.
  bool valid = cache && cache->version == o.nmeSubtreeVersion() && cache->contentSum == sum &&
               cache->filtersVersion == o.nmeFiltersVersion() && cache->a == m.a && cache->b == m.b &&
               cache->c == m.c && cache->d == m.d && sameColor(cache->color, baked);
  if (valid) {
    paintCache(*cache, ctx);
    // The group was opened before the cache was looked at, so it has to be composited here as
    // well.
    if (finish) finishGroup(o, *finish);
    return true;
  }
  // Without the translation, the bounds and the bitmap do not depend on where the object stands.
  geom::Matrix linear(m.a, m.b, m.c, m.d, 0, 0);
  geom::Rectangle b = o.nmeBoundsUnder(linear, true);
  // Rounded outwards with a pixel to spare: x = -3.2 and width 10 give x0 = -5 and x1 = 8, 13
  // pixels. Filters that reach 4 on both sides make it -9 to 12.
  int x0 = static_cast<int>(std::floor(b.x)) - 1, y0 = static_cast<int>(std::floor(b.y)) - 1;
  int x1 = static_cast<int>(std::ceil(b.x + b.width)) + 1, y1 = static_cast<int>(std::ceil(b.y + b.height)) + 1;
  filters::BitmapFilter::Margin margin = filterMargin(o);
  x0 -= margin.left;
  y0 -= margin.top;
  x1 += margin.right;
  y1 += margin.bottom;
  // Decided before the old bitmap or `finish` is touched, so the caller can draw directly as if
  // nothing had begun.
  if (x1 - x0 > kMaxCacheSide || y1 - y0 > kMaxCacheSide) return false;
  if (!cache) cache = std::make_shared<BitmapCache>();
  if (cache->surface) cairo_surface_destroy(cache->surface);
  cache->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, x1 - x0), std::max(1, y1 - y0));
  // A group brings its own Finish, whose context has alpha 1. Without a group, the context kept
  // here carries the alpha that paintCache applies.
  if (!finish) {
    finish = std::make_unique<Finish>();
    finish->ctx = ctx;
  }
  finish->cache = cache;
  finish->cacheCr = cairo_create(cache->surface);
  finish->sum = sum;
  finish->x0 = x0;
  finish->y0 = y0;
  PaintContext inner;
  inner.cr = finish->cacheCr;
  // Moves the object so that x0, y0 becomes pixel 0, 0 of the bitmap; paintCache adds them back
  // through ox and oy.
  inner.matrix = linear.then(geom::Matrix(1, 0, 0, 1, -x0, -y0));
  inner.color = baked;
  inner.clipX = inner.clipY = 0;
  inner.clipWidth = x1 - x0;
  inner.clipHeight = y1 - y0;
  // content() and not object(): visibility, alpha, mask and blend mode were dealt with before, and
  // object() would come back to this cache.
  content(o, inner, std::move(finish));
  return true;
}

// Completes the bitmap once the whole subtree is in it: runs the filters in their order, then
// stores what it was drawn from. cached() has only the pixels to paint as long as those values
// still match.
void Walk::finishCache(DisplayObject& o, Finish& f) {
  cairo_destroy(f.cacheCr);
  f.cacheCr = nullptr;
  BitmapCache& cache = *f.cache;
  if (!o.nmeFilters().empty() && cairo_surface_status(cache.surface) == CAIRO_STATUS_SUCCESS) {
    // Flushed so that cairo's drawing is in the memory the filters work on, and marked dirty after
    // they have changed it.
    cairo_surface_flush(cache.surface);
    backend::MutablePixelView px{reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(cache.surface)),
                                 cairo_image_surface_get_stride(cache.surface),
                                 cairo_image_surface_get_width(cache.surface),
                                 cairo_image_surface_get_height(cache.surface)};
    for (const auto& filter : o.nmeFilters()) filter->nmeApply(px);
    cairo_surface_mark_dirty(cache.surface);
    filteredDrawCount.fetch_add(1, std::memory_order_relaxed);
  }
  const geom::Matrix& m = f.ctx.matrix;
  cache.version = o.nmeSubtreeVersion();
  cache.filtersVersion = o.nmeFiltersVersion();
  // The sum was taken before drawing. Content that changes its version while being drawn no longer
  // matches it, so the next pass draws again.
  cache.contentSum = f.sum;
  cache.a = m.a;
  cache.b = m.b;
  cache.c = m.c;
  cache.d = m.d;
  cache.color = bakedColor(f.ctx);
  cache.ox = f.x0;
  cache.oy = f.y0;
  o.nmeRenderCache = f.cache;
}

// Takes the group opened in object(), paints it with the blend operator and the object's alpha,
// through the mask if there is one, and closes the save made there.
void Walk::finishGroup(DisplayObject& o, Finish& f) {
  const PaintContext& ctx = f.ctx;
  const PaintContext& parent = f.parent;
  cairo_t* cr = ctx.cr;
  bool filtered = !o.nmeFilters().empty();
  DisplayObject* mask = o.nmeMask();
  cairo_pattern_t* content = cairo_pop_group(cr);
  cairo_operator_t op = cairoOperator(o.get_blendMode());
  if (unbounded(op)) {
    // renderStage compares this count to tell whether the picture stayed opaque.
    ++erasedCount;
    // These erase the background: keep them within the object's bounds.
    if (filtered) {
      // What the filters draw reaches beyond the drawing.
      geom::Rectangle d = drawnBounds(o, ctx);
      cairo_identity_matrix(cr);
      // Rounded outwards with room for the cache's whole-pixel placing: x = 10.4 and width 5.2
      // clip to 9 through 17.
      cairo_rectangle(cr, std::floor(d.x) - 1, std::floor(d.y) - 1, std::ceil(d.width) + 2, std::ceil(d.height) + 2);
    } else {
      geom::Rectangle b = o.nmeBoundsUnder(geom::Matrix(), true);
      ctx.applyMatrix();
      cairo_rectangle(cr, b.x, b.y, b.width, b.height);
      // The rectangle was laid down in the object's space and is fixed in device space by now;
      // only the matrix changes.
      cairo_identity_matrix(cr);
    }
    cairo_clip(cr);
  }
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, op);
  if (mask) {
    cairo_push_group(cr);
    PaintContext mctx = parent;
    mctx.forMask = true;
    mctx.boxes = nullptr;
    // A mask is placed by its own parents in the display list, not by the object it masks.
    // renderObject adds the mask's own transform, so only its parent's is taken here.
    mctx.matrix = mask->nmeParent() ? mask->nmeParent()->nmeGlobalMatrix().then(parent.nmeBase) : parent.nmeBase;
    mctx.color = geom::ColorTransform();
    renderObject(*mask, mctx);
    cairo_pattern_t* maskPattern = cairo_pop_group(cr);
    cairo_identity_matrix(cr);
    // cairo_mask takes a shape but no alpha, so the object's alpha is worked into its picture
    // through one more group first.
    cairo_push_group(cr);
    cairo_set_source(cr, content);
    cairo_paint_with_alpha(cr, f.groupAlpha);
    cairo_pattern_t* faded = cairo_pop_group(cr);
    cairo_set_source(cr, faded);
    cairo_mask(cr, maskPattern);
    cairo_pattern_destroy(faded);
    cairo_pattern_destroy(maskPattern);
  } else {
    cairo_set_source(cr, content);
    cairo_paint_with_alpha(cr, f.groupAlpha);
  }
  cairo_pattern_destroy(content);
  cairo_restore(cr);
}

// Draws an object's content without its own transform, visibility, alpha, mask or blend mode, for
// callers whose context already stands for the object itself. It works on a copy because begin()
// may change the context.
void drawContent(DisplayObject& o, const PaintContext& ctx) {
  PaintContext own = ctx;
  Walk walk;
  walk.content(o, own);
  walk.run();
}

}  // namespace

std::uint64_t filteredDraws() { return filteredDrawCount.load(std::memory_order_relaxed); }

void PaintContext::applyMatrix() const {
  cairo_matrix_t m;
  toCairo(matrix, m);
  cairo_set_matrix(cr, &m);
}

void PaintContext::setSourceColor(std::uint32_t rgb, double alpha) const {
  double c[4];
  transformed(color, rgb, alpha, c);
  cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
}

namespace {
// A solid box filled without cairo's path machinery (false: not that case).
bool solidBox(const PaintContext& ctx, const Graphics::Item& item) {
  double box[4], rgba[4];
  // pathIsBox reads the ops as bytes, so they must stay one byte wide.
  static_assert(sizeof(Graphics::Path::Op) == 1);
  if (!pathIsBox(reinterpret_cast<const std::uint8_t*>(item.path.ops.data()), item.path.ops.size(),
                 item.path.pts.data(), box))
    return false;
  transformed(ctx.color, item.paint.color, item.paint.alpha, rgba);
  // With an open target the box goes straight into it; otherwise the context is examined for this
  // one box.
  return ctx.boxes ? fillBox(*ctx.boxes, ctx.matrix, box, rgba) : fillBox(ctx.cr, ctx.matrix, box, rgba);
}
}  // namespace

void drawGraphics(PaintContext& ctx, const Graphics& g) {
  cairo_t* cr = ctx.cr;
  bool throughCairo = false;  // boxes filled straight leave no path behind
  for (const Graphics::Item& item : g.nmeItems()) {
    // Items without bounds are passed over.
    if (!item.hasBounds) continue;
    switch (item.kind) {
      case Graphics::Item::FillItem: {
        // A single op draws no area.
        if (item.path.ops.size() < 2) continue;
        // Boxes into known pixels are clipped there, cheaper than tested.
        bool box = item.paint.kind == Graphics::Paint::Solid && !ctx.forMask;
        if (box && ctx.boxes && solidBox(ctx, item)) break;
        if (outside(ctx, item.bounds, 0)) continue;
        if (box && !ctx.boxes && solidBox(ctx, item)) break;
        throughCairo = true;
        ctx.applyMatrix();
        replayPath(cr, item.path);
        cairo_set_fill_rule(cr, item.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_surface_t* temp = nullptr;
        double alpha = setPaint(ctx, item.paint, &temp);
        fillCurrent(cr, alpha);
        if (temp) cairo_surface_destroy(temp);
        break;
      }
      case Graphics::Item::StrokeItem: {
        if (item.path.ops.size() < 2) continue;
        // A sharp corner may reach half the width times the miter limit: thickness 4 and limit 3
        // give 2 * 3 + 1 = 7 local units.
        double grow = item.stroke.thickness / 2 * std::max(1.0, item.stroke.miterLimit) + 1;
        // Such a line's width is in pixels, so local bounds cannot tell how far it reaches. It is
        // drawn without the test.
        if (item.stroke.scaleMode == LineScaleMode::NONE || item.stroke.thickness <= 0) grow = 0;
        if (grow > 0 && outside(ctx, item.bounds, grow)) continue;
        throughCairo = true;
        ctx.applyMatrix();
        replayPath(cr, item.path);
        cairo_surface_t* temp = nullptr;
        // Before setStroke, which may reset the matrix: cairo ties a pattern to the user space in
        // force when it is set as source.
        setPaint(ctx, item.paint, &temp);
        setStroke(cr, item.stroke);
        cairo_stroke(cr);
        if (temp) cairo_surface_destroy(temp);
        break;
      }
      case Graphics::Item::TrianglesItem:
        throughCairo = true;
        ctx.applyMatrix();
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        drawTriangles(ctx, item);
        break;
      case Graphics::Item::TilesItem:
        throughCairo = true;
        if (!ctx.forMask) drawTiles(ctx, item);
        break;
    }
  }
  // cairo_rectangle adds to the current path, so later drawing must find it empty.
  if (throughCairo) cairo_new_path(cr);
}

void drawBitmap(PaintContext& ctx, BitmapData& b, bool smoothing) {
  // Read and painted in the turn: a script of another thread
  // may dispose it meanwhile.
  rt::TurnUse turn;
  if (b.nmeDisposed() || b.get_width() == 0 || b.get_height() == 0) return;
  cairo_t* cr = ctx.cr;
  ctx.applyMatrix();
  BitmapSurface own(b);
  if (ctx.forMask) {
    cairo_mask_surface(cr, own.get(), 0, 0);
    return;
  }
  cairo_surface_t* temp = nullptr;
  cairo_surface_t* surf = own.get();
  double alpha = ctx.color.alphaMultiplier;
  if (!ctx.color.onlyAlpha()) {
    surf = temp = tintedSurface(b, ctx.color);
    // The copy's pixels have the alpha multiplier in them already.
    alpha = 1;
  }
  cairo_set_source_surface(cr, surf, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // A smoothed edge samples the bitmap's own edge texels, and nothing is
  // painted past its bounds, as a filter's reach would otherwise do.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, b.get_width(), b.get_height());
  cairo_clip(cr);
  // Paints the whole clip, which is the bitmap's rectangle under the context's matrix.
  cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0, 1.0));
  cairo_restore(cr);
  if (temp) cairo_surface_destroy(temp);
}

// Draws one object with all that belongs to it, in a walk that runs to its end before returning.
// finishGroup uses it for masks, so masks within masks do go down the call stack.
void renderObject(DisplayObject& o, const PaintContext& parent) {
  Walk walk;
  walk.object(o, parent);
  walk.run();
}

// Draws the stage in the context's present space and returns whether nothing on the way could take
// alpha away. The answer errs on the careful side: an erase inside a group or a cached bitmap
// counts as well.
bool renderStage(Stage& stage, cairo_t* cr, bool withBackground) {
  std::uint64_t erased = erasedCount;
  cairo_save(cr);
  cairo_matrix_t device;
  cairo_get_matrix(cr, &device);
  geom::Matrix base(device.xx, device.yx, device.xy, device.yy, device.x0, device.y0);
  if (withBackground) {
    cairo_rectangle(cr, 0, 0, stage.get_stageWidth(), stage.get_stageHeight());
    backend::setSourceColor(cr, stage.color);
    // SOURCE replaces what is there, so pixels left from an earlier picture do not shine through.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  PaintContext root;
  root.cr = cr;
  root.matrix = base;
  // Kept beside the matrix because masks are placed from this base, however deep in the tree they
  // are met.
  root.nmeBase = base;
  geom::Rectangle area =
      nmeTransformRect(geom::Rectangle(0, 0, stage.get_stageWidth(), stage.get_stageHeight()), base);
  root.clipX = area.x;
  root.clipY = area.y;
  root.clipWidth = area.width;
  root.clipHeight = area.height;
  BoxTarget boxes;
  // Opened after the operator is back at OVER, since a target is refused under another one.
  // `boxes` lives on this stack frame and is used up to the end of drawContent.
  if (openBoxTarget(cr, boxes)) root.boxes = &boxes;
  // The stage itself has no transform of its own.
  drawContent(stage, root);
  if (root.boxes) closeBoxTarget(boxes);
  cairo_restore(cr);
  return erasedCount == erased;
}

// Draws either an object or a bitmap into the target's pixels; the object wins if both are given.
// A blend mode with an operator other than OVER is drawn into a group first and blended once as a
// whole.
void drawInto(BitmapData& target, DisplayObject* object, BitmapData* bitmap, const geom::Matrix& matrix,
              const geom::ColorTransform* ct, BlendMode blend, const geom::Rectangle* clip, bool smoothing) {
  BitmapSurface surface(target);
  cairo_t* cr = cairo_create(surface.get());
  if (clip) {
    // Laid down before any matrix is set, so the clip is in the target's pixels and not moved by
    // `matrix`.
    cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
    cairo_clip(cr);
  }
  cairo_operator_t op = cairoOperator(blend);
  bool group = op != CAIRO_OPERATOR_OVER;
  if (group) {
    cairo_identity_matrix(cr);
    cairo_push_group(cr);
  }
  PaintContext ctx;
  ctx.cr = cr;
  ctx.matrix = matrix;
  ctx.nmeBase = geom::Matrix();
  if (ct) ctx.color = *ct;
  ctx.clipWidth = target.get_width();
  ctx.clipHeight = target.get_height();
  BoxTarget boxes;
  // A group is a surface of its own, so boxes may go straight to the target only without one. The
  // clip is set by now, as the target takes it once on opening.
  if (object && !group && openBoxTarget(cr, boxes)) ctx.boxes = &boxes;
  if (object) {
    drawContent(*object, ctx);
    if (ctx.boxes) closeBoxTarget(boxes);
  } else if (bitmap && bitmap != &target) {
    drawBitmap(ctx, *bitmap, smoothing);
  } else if (bitmap) {
    // Drawing a bitmap into itself reads a copy.
    auto copy = bitmap->clone();
    drawBitmap(ctx, *copy, smoothing);
  }
  if (group) {
    // Takes the group up as source; the operator is set only now, so the drawing inside the group
    // was plain OVER.
    cairo_pop_group_to_source(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, op);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  if (!target.get_transparent()) {
    // An opaque bitmap keeps its alpha.
    backend::MutablePixelView p = target.nmePixels();
    for (int y = 0; y < p.height; ++y) {
      std::uint32_t* row = p.row(y);
      for (int x = 0; x < p.width; ++x) row[x] |= 0xFF000000u;
    }
  }
}

// ---- hit testing

bool hitGraphics(const Graphics& g, double x, double y) {
  struct Scratch {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~Scratch() {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
  };
  // Kept for each thread, so a test makes no surface. One pixel is enough, since cairo's point
  // tests look at the path and not at the surface.
  thread_local Scratch scratch;
  cairo_t* cr = scratch.cr;
  for (const Graphics::Item& item : g.nmeItems()) {
    if (!item.hasBounds) continue;
    // A quick test by bounds before any path is built. A hairline counts as 1 wide here, which
    // gives 0.5 + 1 = 1.5.
    double grow = item.kind == Graphics::Item::StrokeItem ? std::max(item.stroke.thickness, 1.0) / 2 + 1 : 0;
    const geom::Rectangle& b = item.bounds;
    if (x < b.x - grow || y < b.y - grow || x > b.x + b.width + grow || y > b.y + b.height + grow) continue;
    cairo_identity_matrix(cr);
    switch (item.kind) {
      case Graphics::Item::FillItem:
        replayPath(cr, item.path);
        cairo_set_fill_rule(cr, item.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        if (cairo_in_fill(cr, x, y)) return true;
        break;
      case Graphics::Item::StrokeItem:
        replayPath(cr, item.path);
        cairo_set_line_width(cr, std::max(item.stroke.thickness, 1.0));
        cairo_set_line_cap(cr, capOf(item.stroke.caps));
        cairo_set_line_join(cr, joinOf(item.stroke.joints));
        if (cairo_in_stroke(cr, x, y)) return true;
        break;
      case Graphics::Item::TrianglesItem: {
        const auto& t = *item.triangles;
        std::size_t nv = t.vertices.size() / 2;
        std::size_t n = t.indices.empty() ? nv / 3 * 3 : t.indices.size() / 3 * 3;
        cairo_new_path(cr);
        for (std::size_t i = 0; i < n; i += 3) {
          int k[3];
          bool ok = true;
          for (int j = 0; j < 3; ++j) {
            k[j] = t.indices.empty() ? static_cast<int>(i + j) : t.indices[i + j];
            ok = ok && k[j] >= 0 && std::size_t(k[j]) < nv;
          }
          // As in drawTriangles, a triangle with an index out of range is left out and the others
          // still count.
          if (!ok) continue;
          cairo_move_to(cr, t.vertices[2 * k[0]], t.vertices[2 * k[0] + 1]);
          cairo_line_to(cr, t.vertices[2 * k[1]], t.vertices[2 * k[1] + 1]);
          cairo_line_to(cr, t.vertices[2 * k[2]], t.vertices[2 * k[2] + 1]);
          cairo_close_path(cr);
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        if (cairo_in_fill(cr, x, y)) return true;
        break;
      }
      case Graphics::Item::TilesItem: return true;  // within the tiles' bounds
    }
  }
  return false;
}

// ---- the display classes' way in

namespace {

// Forwards to the functions above. The `render::` in front is needed: without it the name would
// find the member itself and call it without end.
class CairoContentPainter final : public ContentPainter {
 public:
  void drawGraphics(PaintContext& ctx, const Graphics& g) override { render::drawGraphics(ctx, g); }
  void drawBitmap(PaintContext& ctx, BitmapData& bitmap, bool smoothing) override {
    render::drawBitmap(ctx, bitmap, smoothing);
  }
  bool hitGraphics(const Graphics& g, double x, double y) override { return render::hitGraphics(g, x, y); }
  void drawInto(BitmapData& target, DisplayObject* object, BitmapData* bitmap, const geom::Matrix& matrix,
                const geom::ColorTransform* ct, BlendMode blend, const geom::Rectangle* clip,
                bool smoothing) override {
    render::drawInto(target, object, bitmap, matrix, ct, blend, clip, smoothing);
  }
};

// Lives as long as the program, so what is handed over in installCairoPainter does not go out of
// scope.
CairoContentPainter cairoPainter;

}  // namespace

void installCairoPainter() { setContentPainter(cairoPainter); }

}  // namespace nme::display::render
