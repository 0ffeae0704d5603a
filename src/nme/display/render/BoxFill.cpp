/*
 * Fills axis-aligned boxes by writing blended pixels straight into a cairo image surface.
 * pathIsBox recognises a path that is such a box, openBoxTarget checks that the surface and clip
 * allow direct writing, fillBox blends one box, and closeBoxTarget tells cairo which area changed.
 * One open target can take many fillBox calls, which share its clip and its growing dirty
 * rectangle. A false result from the checks or from fillBox means that nothing was drawn and the
 * caller has to draw another way.
 */
#include "nme/display/render/BoxFill.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nme::display::render {
namespace {

// x * c / 255 on each byte of a pixel, rounded.
inline std::uint32_t scale(std::uint32_t x, std::uint32_t c) {
  // Two channels are worked on at once, each in its own 16 bits. The largest sum, 255 * 255 + 128
  // + 254 = 65407, still fits, so no channel carries into its neighbour. For 200 * 128 the steps
  // give 25728, then 25828, then 100.
  std::uint32_t rb = (x & 0xFF00FFu) * c + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  std::uint32_t ag = ((x >> 8) & 0xFF00FFu) * c + 0x800080u;
  ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Most of a box's pixels are covered whole by an opaque colour: stored four
// at a time.
inline void fillPixels(std::uint32_t* p, int n, std::uint32_t v) {
  int i = 0;
#if defined(__SSE2__)
  __m128i q = _mm_set1_epi32(static_cast<int>(v));
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), q);
#endif
  for (; i < n; ++i) p[i] = v;
}

// The premultiplied colour `s` at coverage `cover` (0..255), worked out
// once for the pixels that share that coverage (the rows of a box's middle
// share all three of theirs).
struct Cover {
  // The defaults leave pixels untouched, as zero coverage must.
  std::uint32_t src = 0, inv = 255;
  Cover() = default;
  Cover(std::uint32_t s, std::uint32_t cover) {
    if (cover == 0) return;
    src = cover >= 255 ? s : scale(s, cover);
    // The inverse comes from the scaled alpha: opaque at coverage 128 gives alpha 128 and inv 127.
    // As premultiplied channels never exceed alpha, src plus the scaled pixel stays within 255 per
    // channel.
    inv = 255 - (src >> 24);
  }
  void over(std::uint32_t* p) const {
    if (src) *p = inv == 0 ? src : src + scale(*p, inv);
  }
  void over(std::uint32_t* p, int n) const {
    if (n <= 0 || !src) return;
    if (inv == 0) {
      fillPixels(p, n, src);
      return;
    }
    for (int i = 0; i < n; ++i) p[i] = src + scale(p[i], inv);
  }
};

inline std::uint32_t coverage(double share) {
  return static_cast<std::uint32_t>(std::clamp(share, 0.0, 1.0) * 255 + 0.5);
}

}  // namespace

// Expects two doubles in pts for each move or line. Corners are compared exactly, so a slightly
// skewed box is refused.
bool pathIsBox(const std::uint8_t* ops, std::size_t opCount, const double* pts, double box[4]) {
  // Move, Line, Line, Line [, Line back to the start] [, Close]
  constexpr std::uint8_t MOVE = 0, LINE = 1, CLOSE = 3;
  std::size_t n = opCount;
  if (n > 0 && ops[n - 1] == CLOSE) --n;
  if (n != 4 && n != 5) return false;
  if (ops[0] != MOVE) return false;
  for (std::size_t i = 1; i < n; ++i)
    if (ops[i] != LINE) return false;
  if (n == 5 && (pts[8] != pts[0] || pts[9] != pts[1])) return false;
  // Each side runs along an axis, turning at every corner.
  const double* p = pts;
  // The first side decides whether even sides are horizontal or vertical, so both winding
  // directions pass.
  bool firstHorizontal = p[1] == p[3];
  for (int i = 0; i < 4; ++i) {
    const double* a = p + 2 * i;
    const double* b = p + 2 * ((i + 1) % 4);
    bool horizontal = (i % 2 == 0) == firstHorizontal;
    if (horizontal ? a[1] != b[1] : a[0] != b[0]) return false;
  }
  // Points 0 and 2 are opposite corners. The path (10,20), (10,5), (40,5), (40,20) gives the box
  // 10, 5, 40, 20.
  box[0] = std::min(p[0], p[4]);
  box[1] = std::min(p[1], p[5]);
  box[2] = std::max(p[0], p[4]);
  box[3] = std::max(p[1], p[5]);
  return true;
}

bool openBoxTarget(cairo_t* cr, BoxTarget& t) {
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE) return false;
  // Inside a pushed group, drawing goes to the group's surface, not to the context's original
  // target.
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS)
    return false;
  cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (sx != 1 || sy != 1) return false;

  // The clip, in device space: one rectangle or none at all.
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  // Cairo reports clip rectangles in user space, so the matrix is set to identity for the query
  // and put back at once.
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
  cairo_set_matrix(cr, &ctm);
  // A clip that is not made of rectangles comes back with an error status; an empty clip has no
  // rectangle. Both are refused, after the list is freed.
  bool single = clips->status == CAIRO_STATUS_SUCCESS && clips->num_rectangles == 1;
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  if (single) {
    const cairo_rectangle_t& r = clips->rectangles[0];
    cx0 = r.x, cy0 = r.y, cx1 = r.x + r.width, cy1 = r.y + r.height;
  }
  cairo_rectangle_list_destroy(clips);
  if (!single) return false;

  // Pending cairo drawing must reach memory before the pixels are touched directly.
  cairo_surface_flush(target);
  t.surface = target;
  t.data = cairo_image_surface_get_data(target);
  t.stride = cairo_image_surface_get_stride(target);
  cairo_surface_get_device_offset(target, &t.ox, &t.oy);
  // The clip is also cut to the surface size, which keeps the writes of fillBox inside the buffer.
  t.cx0 = std::max(cx0 + t.ox, 0.0);
  t.cy0 = std::max(cy0 + t.oy, 0.0);
  t.cx1 = std::min(cx1 + t.ox, double(cairo_image_surface_get_width(target)));
  t.cy1 = std::min(cy1 + t.oy, double(cairo_image_surface_get_height(target)));
  t.written = false;
  return true;
}

void closeBoxTarget(BoxTarget& t) {
  // Marked in device space, as cairo takes it.
  if (t.written)
    cairo_surface_mark_dirty_rectangle(t.surface, t.dx0 - static_cast<int>(t.ox), t.dy0 - static_cast<int>(t.oy),
                                       t.dx1 - t.dx0, t.dy1 - t.dy0);
  t.written = false;
}

// Takes a colour that is not premultiplied, as red, green, blue, alpha from 0 to 1. True also
// covers boxes that leave nothing to draw, being clipped away or fully transparent.
bool fillBox(BoxTarget& t, const geom::Matrix& m, const double box[4], const double rgba[4]) {
  if (m.b != 0 || m.c != 0) return false;
  double x0 = m.a * box[0] + m.tx, x1 = m.a * box[2] + m.tx;
  double y0 = m.d * box[1] + m.ty, y1 = m.d * box[3] + m.ty;
  // A negative scale mirrors the box and swaps its edges.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // NaN would slip through the comparisons below and reach the conversions to int.
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return false;

  // Device space to the target's pixels, within the clip.
  x0 = std::max(x0 + t.ox, t.cx0);
  y0 = std::max(y0 + t.oy, t.cy0);
  x1 = std::min(x1 + t.ox, t.cx1);
  y1 = std::min(y1 + t.oy, t.cy1);
  if (x1 <= x0 || y1 <= y0) return true;

  double a = std::clamp(rgba[3], 0.0, 1.0);
  // Channels are premultiplied here: red at alpha 0.5 becomes 0x80800000.
  auto channel = [a](double c) { return static_cast<std::uint32_t>(std::clamp(c, 0.0, 1.0) * a * 255 + 0.5); };
  std::uint32_t s = static_cast<std::uint32_t>(a * 255 + 0.5) << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 |
                    channel(rgba[2]);
  if (s == 0) return true;

  int ix0 = static_cast<int>(std::floor(x0)), ix1 = static_cast<int>(std::ceil(x1));
  int iy0 = static_cast<int>(std::floor(y0)), iy1 = static_cast<int>(std::ceil(y1));
  if (!t.written) {
    // Before cairo draws anything more into the surface it must know that
    // it was written (it may take a cleared surface for still clear).
    cairo_surface_mark_dirty_rectangle(t.surface, ix0 - static_cast<int>(t.ox), iy0 - static_cast<int>(t.oy),
                                       ix1 - ix0, iy1 - iy0);
    t.dx0 = ix0, t.dy0 = iy0, t.dx1 = ix1, t.dy1 = iy1;
    t.written = true;
  } else {
    // Later boxes only widen the area, which closeBoxTarget then marks in one call.
    t.dx0 = std::min(t.dx0, ix0), t.dy0 = std::min(t.dy0, iy0);
    t.dx1 = std::max(t.dx1, ix1), t.dy1 = std::max(t.dy1, iy1);
  }
  unsigned char* data = t.data;
  int stride = t.stride;
  if (x0 == ix0 && x1 == ix1 && y0 == iy0 && y1 == iy1) {
    // On whole pixels every pixel is covered whole.
    Cover whole(s, 255);
    for (int y = iy0; y < iy1; ++y)
      whole.over(reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) + ix0, ix1 - ix0);
    return true;
  }
  // For x from 2.25 to 5.5 the columns are 2 to 5: left is 0.75, right is 0.5, and columns 3 and 4
  // are covered fully across.
  double left = std::min(x1, ix0 + 1.0) - x0, right = x1 - std::max(x0, ix1 - 1.0);
  // In a single column both edges are the same pixel, which must be blended once, with the box's
  // whole width as its share.
  bool narrow = ix1 - ix0 == 1;
  double lastCy = -1;
  Cover leftEdge, middle, rightEdge;
  for (int y = iy0; y < iy1; ++y) {
    double cy = std::min(y1, y + 1.0) - std::max(y0, double(y));
    // Covers are rebuilt only when the row's height share changes, usually at the first and last
    // rows. No share is negative, so -1 forces the first build.
    if (cy != lastCy) {
      lastCy = cy;
      if (narrow) {
        leftEdge = Cover(s, coverage((x1 - x0) * cy));
      } else {
        leftEdge = Cover(s, coverage(left * cy));
        middle = Cover(s, coverage(cy));
        rightEdge = Cover(s, coverage(right * cy));
      }
    }
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    leftEdge.over(row + ix0);
    if (narrow) continue;
    // With two columns the count is 0 and nothing is drawn here.
    middle.over(row + ix0 + 1, ix1 - ix0 - 2);
    rightEdge.over(row + ix1 - 1);
  }
  return true;
}

bool fillBox(cairo_t* cr, const geom::Matrix& m, const double box[4], const double rgba[4]) {
  // Tested before opening, to spare a turned box the clip query and the flush.
  if (m.b != 0 || m.c != 0) return false;
  BoxTarget t;
  if (!openBoxTarget(cr, t)) return false;
  bool done = fillBox(t, m, box, rgba);
  closeBoxTarget(t);
  return done;
}

}  // namespace nme::display::render
