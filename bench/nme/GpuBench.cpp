// 10,000 draws of a small mesh per frame, the engine's way (every draw sets
// its program, streams, texture and render state again, and a new matrix),
// against raw GL making only the calls the draws need, in the same run.
// The context's overhead is the ratio of the two frame times.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "nme/backend/gl/Buffer.h"
#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/backend/gl/Program.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/shaders/AGLSLShaderUtils.h"

namespace {

using namespace nme::display3D;
namespace gl = nme::backend::gl;

constexpr int DRAWS = 10000;

struct Scene {
  Scene() {
    ctx = std::make_shared<Context3D>();
    ctx->configureBackBuffer(64, 64, 0, true);
    vb = ctx->createVertexBuffer(4, 5);
    // A quad of about two pixels: the driver's rasterising stays small beside the calls.
    vb->uploadFromVector({-0.02, 0.02, 0.5, 0, 0, 0.02, 0.02, 0.5, 1, 0, 0.02, -0.02, 0.5, 1, 1, -0.02, -0.02, 0.5, 0, 1}, 0, 4);
    ib = ctx->createIndexBuffer(6);
    ib->uploadFromVector({0, 1, 2, 0, 2, 3}, 0, 6);
    tex = ctx->createTexture(4, 4, Context3DTextureFormat::BGRA, false);
    tex->uploadFromUInt8Array(std::vector<std::uint8_t>(64, 200), 0);
    program = ctx->createProgram();
    program->upload(shaders::AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, "m44 op, va0, vc0\nmov v0, va1"),
                    shaders::AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT,
                                                            "tex ft0, v0, fs0 <2d,linear>\nmul oc, ft0, fc0"));
    ctx->setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, {1, 0.5, 0.5, 1});
    for (int i = 0; i < DRAWS; ++i) {
      double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, (i % 97) * 0.02 - 0.97, (i % 89) * 0.022 - 0.97, 0, 1};
      matrices.insert(matrices.end(), m, m + 16);
    }
  }
  void finish() {
    ctx->nmeRender().makeCurrent();
    QN_GL(glFinish);
  }

  std::shared_ptr<Context3D> ctx;
  VertexBuffer3DPtr vb;
  IndexBuffer3DPtr ib;
  textures::TexturePtr tex;
  Program3DPtr program;
  std::vector<double> matrices;
};

Scene& scene() {
  static Scene s;
  return s;
}

// Everything a draw of the engine sets, whether it changed or not.
void drawState(Scene& s, int i) {
  Context3D& c = *s.ctx;
  c.setProgram(s.program);
  c.setVertexBufferAt(0, s.vb, 0, Context3DVertexBufferFormat::FLOAT_3);
  c.setVertexBufferAt(1, s.vb, 3, Context3DVertexBufferFormat::FLOAT_2);
  c.setTextureAt(0, s.tex);
  c.setSamplerStateAt(0, Context3DWrapMode::CLAMP, Context3DTextureFilter::LINEAR, Context3DMipFilter::MIPNONE);
  c.setDepthTest(true, Context3DCompareMode::LESS_EQUAL);
  c.setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ZERO);
  c.setCulling(Context3DTriangleFace::BACK);
  c.setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 0, &s.matrices[static_cast<std::size_t>(i) * 16], true);
}

void BM_Context3DFrame(benchmark::State& state) {
  Scene& s = scene();
  Context3D& c = *s.ctx;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    std::uint64_t before = gl::glCallLog().count;
    c.clear(0, 0, 0, 1);
    for (int i = 0; i < DRAWS; ++i) {
      drawState(s, i);
      c.drawTriangles(s.ib, 0, 2);
    }
    s.finish();
    calls = gl::glCallLog().count - before;
  }
  state.counters["glCallsPerFrame"] = static_cast<double>(calls);
}

void BM_RawGlFrame(benchmark::State& state) {
  Scene& s = scene();
  GLint loc = s.program->nmeProgram().location(gl::Program::VERTEX, 0);
  for (auto _ : state) {
    s.ctx->clear(0, 0, 0, 1);
    // One draw through the context binds what all draws need; the rest only
    // upload their matrix and draw.
    drawState(s, 0);
    s.ctx->drawTriangles(s.ib, 0, 2);
    for (int i = 1; i < DRAWS; ++i) {
      float m[16];
      const double* raw = &s.matrices[static_cast<std::size_t>(i) * 16];
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r * 4 + c] = static_cast<float>(raw[c * 4 + r]);
      glUniform4fv(loc, 4, m);
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    }
    glFinish();
  }
}

}  // namespace

BENCHMARK(BM_Context3DFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawGlFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
