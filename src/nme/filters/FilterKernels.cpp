#include "nme/filters/FilterKernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nme::filters::kernels {

namespace {

// One box pass along a row of n values; `outside` is read beyond both ends.
void boxRow(float* line, int n, int r, float outside, std::vector<float>& scratch) {
  scratch.assign(line, line + n);
  const float* in = scratch.data();
  auto at = [&](int k) { return k < 0 || k >= n ? outside : in[k]; };
  double sum = 0;
  for (int k = -r; k <= r; ++k) sum += at(k);
  const double inv = 1.0 / (2 * r + 1);
  int i = 0;
  // Near the ends the window leaves the row; between them it never does.
  int safeFrom = std::min(n, r), safeTo = std::max(safeFrom, n - r - 1);
  for (; i < safeFrom; ++i) {
    line[i] = static_cast<float>(sum * inv);
    sum += at(i + r + 1) - at(i - r);
  }
  for (; i < safeTo; ++i) {
    line[i] = static_cast<float>(sum * inv);
    sum += in[i + r + 1] - in[i - r];
  }
  for (; i < n; ++i) {
    line[i] = static_cast<float>(sum * inv);
    sum += at(i + r + 1) - at(i - r);
  }
}

// One box pass down the columns of a w x h plane, a row at a time, with a
// running sum for every column.
void boxColumns(std::vector<float>& plane, int w, int h, int r, float outside, std::vector<float>& scratch,
                std::vector<double>& sums) {
  scratch = plane;
  const float* in = scratch.data();
  auto row = [&](int y) -> const float* { return y < 0 || y >= h ? nullptr : in + static_cast<std::size_t>(y) * w; };
  sums.assign(static_cast<std::size_t>(w), 0.0);
  for (int y = -r; y <= r; ++y) {
    const float* src = row(y);
    for (int x = 0; x < w; ++x) sums[static_cast<std::size_t>(x)] += src ? src[x] : outside;
  }
  const double inv = 1.0 / (2 * r + 1);
  for (int y = 0; y < h; ++y) {
    float* out = plane.data() + static_cast<std::size_t>(y) * w;
    const float* enter = row(y + r + 1);
    const float* leave = row(y - r);
    for (int x = 0; x < w; ++x) {
      double& sum = sums[static_cast<std::size_t>(x)];
      out[x] = static_cast<float>(sum * inv);
      sum += (enter ? enter[x] : outside) - (leave ? leave[x] : outside);
    }
  }
}

// Box blur of one plane of w x h values.
void blurPlane(std::vector<float>& plane, int w, int h, int rx, int ry, int passes, float outside) {
  std::vector<float> scratch;
  std::vector<double> sums;
  for (int pass = 0; pass < passes; ++pass) {
    if (rx > 0)
      for (int y = 0; y < h; ++y) boxRow(plane.data() + static_cast<std::size_t>(y) * w, w, rx, outside, scratch);
    if (ry > 0) boxColumns(plane, w, h, ry, outside, scratch, sums);
  }
}

// Rounded to the nearest step, halves up.
std::uint32_t channel(float v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<std::uint32_t>(v + 0.5f); }

// A premultiplied pixel from float channels, colours kept within alpha.
std::uint32_t pack(float a, float r, float g, float b) {
  std::uint32_t A = channel(a);
  return (A << 24) | (std::min(channel(r), A) << 16) | (std::min(channel(g), A) << 8) | std::min(channel(b), A);
}

}  // namespace

int blurRadius(double amount) {
  if (!(amount > 0)) return 0;
  return static_cast<int>(std::min(amount, 255.0) / 2);
}

int passes(int quality) { return std::clamp(quality, 0, 15); }

void blur(backend::MutablePixelView p, int rx, int ry, int n) {
  if (p.empty() || n <= 0 || (rx <= 0 && ry <= 0)) return;
  const int w = p.width, h = p.height;
  std::vector<float> planes[4];
  for (auto& pl : planes) pl.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = p.row(y);
    for (int x = 0; x < w; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * w + x;
      for (int c = 0; c < 4; ++c) planes[c][i] = static_cast<float>((row[x] >> (24 - 8 * c)) & 0xFF);
    }
  }
  for (auto& pl : planes) blurPlane(pl, w, h, rx, ry, n, 0);
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = p.row(y);
    for (int x = 0; x < w; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * w + x;
      row[x] = pack(planes[0][i], planes[1][i], planes[2][i], planes[3][i]);
    }
  }
}

void shade(backend::MutablePixelView p, const Shade& s) {
  if (p.empty()) return;
  const int w = p.width, h = p.height;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  // The source's alpha, 0..1.
  std::vector<float> src(n);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = p.row(y);
    for (int x = 0; x < w; ++x) src[static_cast<std::size_t>(y) * w + x] = static_cast<float>(row[x] >> 24) / 255.f;
  }
  // What casts the shade: the alpha outside, its complement inside (where
  // everything beyond the picture counts as outside the shape), moved.
  const float beyond = s.inner ? 1.f : 0.f;
  std::vector<float> cast(n, beyond);
  for (int y = 0; y < h; ++y) {
    int sy = y - s.dy;
    if (sy < 0 || sy >= h) continue;
    for (int x = 0; x < w; ++x) {
      int sx = x - s.dx;
      if (sx < 0 || sx >= w) continue;
      float a = src[static_cast<std::size_t>(sy) * w + sx];
      cast[static_cast<std::size_t>(y) * w + x] = s.inner ? 1.f - a : a;
    }
  }
  blurPlane(cast, w, h, s.radiusX, s.radiusY, s.passes, beyond);
  const float alpha = static_cast<float>(std::clamp(s.alpha, 0.0, 1.0));
  const float strength = static_cast<float>(std::max(s.strength, 0.0));
  const float cr = static_cast<float>((s.color >> 16) & 0xFF), cg = static_cast<float>((s.color >> 8) & 0xFF),
              cb = static_cast<float>(s.color & 0xFF);
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = p.row(y);
    for (int x = 0; x < w; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * w + x;
      float a = src[i];
      float k = std::min(1.f, cast[i] * strength) * alpha;  // the shade's alpha here
      if (s.inner) k *= a;                                   // inside the shape only
      float pa = static_cast<float>(row[x] >> 24), pr = static_cast<float>((row[x] >> 16) & 0xFF),
            pg = static_cast<float>((row[x] >> 8) & 0xFF), pb = static_cast<float>(row[x] & 0xFF);
      float sa = 255.f * k, sr = cr * k, sg = cg * k, sb = cb * k;
      if (s.knockout || s.hideObject) {
        // Outside, the knockout cuts the shape out of the shade.
        float keep = s.knockout && !s.inner ? 1.f - a : 1.f;
        row[x] = pack(sa * keep, sr * keep, sg * keep, sb * keep);
      } else if (s.inner) {
        // The shade over the source, within the source.
        float under = 1.f - k;
        row[x] = pack(sa + pa * under, sr + pr * under, sg + pg * under, sb + pb * under);
      } else {
        // The source over its shade.
        float under = 1.f - a;
        row[x] = pack(pa + sa * under, pr + sr * under, pg + sg * under, pb + sb * under);
      }
    }
  }
}

void colorMatrix(backend::MutablePixelView p, const double m[20]) {
  for (int y = 0; y < p.height; ++y) {
    std::uint32_t* row = p.row(y);
    for (int x = 0; x < p.width; ++x) {
      std::uint32_t u = backend::unpremultiply(row[x]);
      double c[4] = {static_cast<double>((u >> 16) & 0xFF), static_cast<double>((u >> 8) & 0xFF),
                     static_cast<double>(u & 0xFF), static_cast<double>(u >> 24)};
      std::uint32_t out[4];
      for (int k = 0; k < 4; ++k) {
        const double* r = m + 5 * k;
        double v = r[0] * c[0] + r[1] * c[1] + r[2] * c[2] + r[3] * c[3] + r[4];
        out[k] = static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
      }
      row[x] = backend::premultiply((out[3] << 24) | (out[0] << 16) | (out[1] << 8) | out[2]);
    }
  }
}

}  // namespace nme::filters::kernels
