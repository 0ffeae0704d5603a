// Uploading a mesh of about a million triangles (a 708 × 708 grid) to the
// GPU context: positions and indices through a sub-geometry's per-context
// buffers, after the data changed. Beside it, raw GL uploads of the same
// data (already as 32-bit floats) into buffers of the same size.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/display3D/Context3D.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/managers/Stage3DProxy.h"

namespace {

using q3d::core::base::SubGeometry;
// Gives 708 * 708 = 501,264 vertices and 707 * 707 * 2 = 999,698 triangles. That many vertices
// cannot be addressed with 16-bit indices, so the index array is 32-bit.
constexpr int kSide = 708;

// Input shared by the four benchmarks. The default initialisers further down run before the
// constructor body, so both vectors exist when the loops fill them; the context must be created
// before the proxy that takes it.
struct Mesh {
  Mesh() {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) positions->insert(positions->end(), {x * 0.01, y * 0.01, 0.0});
    for (std::uint32_t y = 0; y + 1 < kSide; ++y)
      for (std::uint32_t x = 0; x + 1 < kSide; ++x) {
        // Corners of one cell, numbered row by row. The first cell has a = 0, b = 1, c = 708, d =
        // 709 and gives triangles 0, 1, 709 and 0, 709, 708, which share the diagonal a-d and wind
        // the same way.
        std::uint32_t a = y * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
        indices->insert(indices->end(), {a, b, d, a, d, c});
      }
    ctx = std::make_shared<nme::display3D::Context3D>();
    ctx->configureBackBuffer(64, 64, 0, true);
    proxy = std::make_shared<q3d::core::managers::Stage3DProxy>(0, ctx);
  }
  std::shared_ptr<std::vector<double>> positions = std::make_shared<std::vector<double>>();
  std::shared_ptr<std::vector<std::uint32_t>> indices = std::make_shared<std::vector<std::uint32_t>>();
  nme::display3D::Context3DPtr ctx;
  q3d::core::managers::Stage3DProxyPtr proxy;
};

// Built on the first call and kept until exit. Each benchmark calls it ahead of its timed loop, so
// building the grid and the context is not measured.
Mesh& mesh() {
  static Mesh m;
  return m;
}

void BM_SubGeometryUpload(benchmark::State& state) {
  Mesh& m = mesh();
  auto sub = std::make_shared<SubGeometry>();
  for (auto _ : state) {
    // The arrays are handed over again in each iteration, so the buffer requests that follow work
    // on data newly set rather than on buffers filled by an earlier pass.
    sub->updateVertexData(m.positions);
    sub->updateIndexData(m.indices);
    sub->activateVertexBuffer(0, m.proxy);
    benchmark::DoNotOptimize(sub->getIndexBuffer(m.proxy));
    // glFinish acts on the context current on this thread, hence makeCurrent first. It waits until
    // the GL has completed its commands; without it the loop could time only their queueing.
    m.ctx->nmeRender().makeCurrent();
    glFinish();
  }
  state.counters["triangles"] = static_cast<double>(sub->get_numTriangles());
}
BENCHMARK(BM_SubGeometryUpload)->Unit(benchmark::kMillisecond);

void BM_RawGlUpload(benchmark::State& state) {
  Mesh& m = mesh();
  // Narrowing doubles to floats happens once here, so the raw figure holds no conversion cost.
  std::vector<float> floats(m.positions->begin(), m.positions->end());
  m.ctx->nmeRender().makeCurrent();
  GLuint buffers[2];
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  // A null pointer allocates storage without filling it: 501,264 * 3 * 4 = 6,015,168 bytes. The
  // loop then only overwrites that storage, so allocation stays outside the measurement.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floats.size() * 4), nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices->size() * 4), nullptr, GL_STATIC_DRAW);
  for (auto _ : state) {
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(floats.size() * 4), floats.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.indices->size() * 4), m.indices->data());
    glFinish();
  }
  glDeleteBuffers(2, buffers);
  state.counters["triangles"] = static_cast<double>(m.indices->size() / 3);
}
BENCHMARK(BM_RawGlUpload)->Unit(benchmark::kMillisecond);

// The same grid interleaved (13 values a vertex: position, normal,
// tangent, two UV sets) through one buffer of a compact sub-geometry, and
// beside it raw GL uploads of the same interleaved floats.
std::shared_ptr<std::vector<double>> interleaved() {
  static auto data = [] {
    auto d = std::make_shared<std::vector<double>>();
    const auto& p = *mesh().positions;
    // 501,264 vertices * 13 values = 6,516,432 doubles, reserved up front so that the inserts
    // never reallocate.
    d->reserve(p.size() / 3 * 13);
    // Steps one vertex, three position values, at a time. The normal is (0, 0, 1), the tangent (1,
    // 0, 0), and both UV sets repeat x and y.
    for (std::size_t i = 0; i < p.size(); i += 3)
      d->insert(d->end(), {p[i], p[i + 1], p[i + 2], 0, 0, 1, 1, 0, 0, p[i], p[i + 1], p[i], p[i + 1]});
    return d;
  }();
  return data;
}

void BM_CompactSubGeometryUpload(benchmark::State& state) {
  Mesh& m = mesh();
  auto data = interleaved();
  auto sub = std::make_shared<q3d::core::base::CompactSubGeometry>();
  for (auto _ : state) {
    // One call replaces the whole vertex, unlike the positions-only run above; the index array is
    // the same in both.
    sub->updateData(data);
    sub->updateIndexData(m.indices);
    sub->activateVertexBuffer(0, m.proxy);
    benchmark::DoNotOptimize(sub->getIndexBuffer(m.proxy));
    m.ctx->nmeRender().makeCurrent();
    glFinish();
  }
  state.counters["triangles"] = static_cast<double>(sub->get_numTriangles());
}
BENCHMARK(BM_CompactSubGeometryUpload)->Unit(benchmark::kMillisecond);

void BM_RawGlInterleavedUpload(benchmark::State& state) {
  Mesh& m = mesh();
  auto data = interleaved();
  // As floats the interleaved data takes 26,065,728 bytes, over four times the positions alone, so
  // compare this run with the compact one.
  std::vector<float> floats(data->begin(), data->end());
  m.ctx->nmeRender().makeCurrent();
  GLuint buffers[2];
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floats.size() * 4), nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices->size() * 4), nullptr, GL_STATIC_DRAW);
  for (auto _ : state) {
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(floats.size() * 4), floats.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.indices->size() * 4), m.indices->data());
    glFinish();
  }
  glDeleteBuffers(2, buffers);
  state.counters["triangles"] = static_cast<double>(m.indices->size() / 3);
}
BENCHMARK(BM_RawGlInterleavedUpload)->Unit(benchmark::kMillisecond);

}  // namespace
