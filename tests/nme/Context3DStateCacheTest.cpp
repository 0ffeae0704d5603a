// The context sends GL only what changed between draws and shares programs
// made from the same code; these draws in a row through the real Context3D
// show each changed state reaching the picture, and a context made after
// another was disposed starting from nothing the old one left behind.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GlCalls.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/shaders/AGLSLShaderUtils.h"

namespace {

using namespace nme::display3D;
namespace gl = nme::backend::gl;
using RGBA = std::array<int, 4>;

constexpr int W = 8, H = 8;
const char* const kVertex = "mov op, va0\nmov v0, va1\n";
const char* const kSolid = "mov oc, fc0\n";
const char* const kTextured = "tex ft0, v0, fs0 <2d,nearest>\nmul oc, ft0, fc0\n";

std::string show(const RGBA& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
         std::to_string(c[3]) + ")";
}

// The names of the GL calls `f` makes.
template <class F>
std::vector<std::string> glCalls(F f) {
  std::vector<std::string> names;
  gl::glCallLog().names = &names;
  f();
  gl::glCallLog().names = nullptr;
  return names;
}

int count(const std::vector<std::string>& calls, const char* name) {
  int n = 0;
  for (const auto& c : calls) n += c == name;
  return n;
}

// A context with a full-target quad (x, y, z, u, v; clockwise on screen).
struct Scene {
  Scene() {
    ctx = std::make_shared<Context3D>();
    ctx->configureBackBuffer(W, H, 0, false);
    vb = ctx->createVertexBuffer(4, 5);
    vb->uploadFromVector({-1, 1, 0.5, 0, 0, 1, 1, 0.5, 1, 0, 1, -1, 0.5, 1, 1, -1, -1, 0.5, 0, 1}, 0, 4);
    ib = ctx->createIndexBuffer(6);
    ib->uploadFromVector({0, 1, 2, 0, 2, 3}, 0, 6);
  }
  Program3DPtr program(const char* fragment) {
    auto p = ctx->createProgram();
    p->upload(shaders::AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, kVertex, true),
              shaders::AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT, fragment, true));
    return p;
  }
  textures::TexturePtr texture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto t = ctx->createTexture(2, 2, Context3DTextureFormat::BGRA, false);
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 4; ++i) px.insert(px.end(), {r, g, b, 255});
    t->uploadFromUInt8Array(px, 0);
    return t;
  }
  void draw(const Program3DPtr& p, std::vector<double> colour) {
    ctx->setProgram(p);
    ctx->setVertexBufferAt(0, vb, 0, Context3DVertexBufferFormat::FLOAT_3);
    ctx->setVertexBufferAt(1, vb, 3, Context3DVertexBufferFormat::FLOAT_2);
    ctx->setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, colour);
    ctx->drawTriangles(ib);
  }
  RGBA centre() {
    std::vector<std::uint8_t> px = ctx->nmeRender().readBackBuffer();
    const std::uint8_t* p = &px[static_cast<std::size_t>((H / 2 * W + W / 2) * 4)];
    return {p[0], p[1], p[2], p[3]};
  }

  std::shared_ptr<Context3D> ctx;
  VertexBuffer3DPtr vb;
  IndexBuffer3DPtr ib;
};

class Context3DStateCache : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  }
};

TEST_F(Context3DStateCache, EachChangedStateReachesThePictureOfTheNextDraw) {
  Scene s;
  auto solid = s.program(kSolid);
  auto textured = s.program(kTextured);
  auto blue = s.texture(0, 0, 255), white = s.texture(255, 255, 255);
  s.ctx->clear(0, 0, 0, 1);
  s.draw(solid, {1, 0, 0, 1});
  EXPECT_EQ(show(s.centre()), show({255, 0, 0, 255}));
  // Blending adds green on the red.
  s.ctx->setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ONE);
  s.draw(solid, {0, 1, 0, 0});
  EXPECT_EQ(show(s.centre()), show({255, 255, 0, 255}));
  // Blending off again, another program and its texture.
  s.ctx->setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ZERO);
  s.ctx->setTextureAt(0, blue);
  s.draw(textured, {1, 1, 1, 1});
  EXPECT_EQ(show(s.centre()), show({0, 0, 255, 255}));
  // Only the texture changes.
  s.ctx->setTextureAt(0, white);
  s.draw(textured, {1, 1, 1, 1});
  EXPECT_EQ(show(s.centre()), show({255, 255, 255, 255}));
  // Back to the first program: the constant it last drew with changed meanwhile.
  s.draw(solid, {0, 1, 1, 1});
  EXPECT_EQ(show(s.centre()), show({0, 255, 255, 255}));
  // Culling the quad's own face draws nothing; culling the other face draws it.
  s.ctx->clear(0, 0, 0, 1);
  s.ctx->setCulling(Context3DTriangleFace::FRONT);
  s.draw(solid, {1, 0, 1, 1});
  EXPECT_EQ(show(s.centre()), show({0, 0, 0, 255}));
  s.ctx->setCulling(Context3DTriangleFace::BACK);
  s.draw(solid, {1, 0, 1, 1});
  EXPECT_EQ(show(s.centre()), show({255, 0, 255, 255}));
  // The same draw again sends only the draw.
  EXPECT_EQ(glCalls([&] { s.draw(solid, {1, 0, 1, 1}); }), std::vector<std::string>{"glDrawElements"});
}

TEST_F(Context3DStateCache, ProgramsOfTheSameCodeCompileAndLinkOnceAndKeepTheirOwnConstants) {
  Scene s;
  auto first = s.program(kSolid);
  std::shared_ptr<Program3D> second;
  auto calls = glCalls([&] { second = s.program(kSolid); });
  EXPECT_EQ(count(calls, "glCompileShader"), 0);
  EXPECT_EQ(count(calls, "glLinkProgram"), 0);
  // The same code from another program object after the first is gone is still shared.
  first->dispose();
  first = nullptr;
  calls = glCalls([&] { first = s.program(kSolid); });
  EXPECT_EQ(count(calls, "glLinkProgram"), 0);
  // Programs sharing GL's program still draw with the constants set before each draw.
  s.ctx->clear(0, 0, 0, 1);
  s.draw(first, {1, 0, 0, 1});
  EXPECT_EQ(show(s.centre()), show({255, 0, 0, 255}));
  s.draw(second, {0, 1, 0, 1});
  EXPECT_EQ(show(s.centre()), show({0, 255, 0, 255}));
  s.draw(first, {1, 0, 0, 1});
  EXPECT_EQ(show(s.centre()), show({255, 0, 0, 255}));
  // Another text is another program.
  calls = glCalls([&] { s.program("mul oc, fc0, fc0\n"); });
  EXPECT_EQ(count(calls, "glLinkProgram"), 1);
}

TEST_F(Context3DStateCache, AContextAfterADisposedOneSendsItsOwnState) {
  {
    Scene old;
    auto p = old.program(kTextured);
    old.ctx->setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ONE);
    old.ctx->setCulling(Context3DTriangleFace::BACK);
    old.ctx->setTextureAt(0, old.texture(0, 255, 0));
    old.ctx->clear(0, 0, 0, 1);
    old.draw(p, {1, 1, 1, 1});
    EXPECT_EQ(show(old.centre()), show({0, 255, 0, 255}));
    old.ctx->dispose();
  }
  // Made where the old one was, with its first draw's state at the defaults:
  // nothing of the old context's blending, culling, program or texture stays.
  Scene s;
  auto calls = glCalls([&] {
    auto p = s.program(kTextured);
    s.ctx->setTextureAt(0, s.texture(255, 0, 0));
    s.ctx->clear(0, 0, 1, 1);
    s.draw(p, {1, 1, 1, 1});
  });
  EXPECT_EQ(count(calls, "glLinkProgram"), 1);
  EXPECT_EQ(show(s.centre()), show({255, 0, 0, 255}));
}

}  // namespace
