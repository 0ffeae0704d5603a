// The compilers' programs on a real GPU context: every program of a set of
// method combinations assembles and links within the register limits, and
// a textured, lit surface drawn with the basic methods has the colour the
// lighting formula gives.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ShaderTestSupport.h"
#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/display3D/Compositor.h"
#include "nme/display3D/Context3D.h"
#include "nme/geom/ColorTransform.h"
#include "nme/utils/AGALMiniAssembler.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/BitmapTexture.h"

namespace {

using namespace shadertest;
using nme::display3D::Context3DProgramType;
using nme::display3D::Context3DVertexBufferFormat;

// Compiles method set-ups into shader programs and runs them on a real device, or skips where
// there is none. The fixture opens a small back buffer, and link() turns a compiler's two texts
// into an uploaded program. One test links a table of combinations; the other fills the constants
// by hand, draws a quad and compares one pixel with the formula. Compilers must stay undisposed
// until their texts, counts and register indices have been read.
class ShaderProgramGpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    nme::display3D::installGpuLayer();
    stage = std::make_shared<nme::display::Stage>(32, 32);
    auto s3d = stage->get_stage3Ds().at(0);
    s3d->requestContext3D("AUTO");
    ctx = s3d->nmeContext3D();
    // The context is read straight after the request, with no wait for an event; a null one ends
    // the test here.
    ASSERT_TRUE(ctx);
    ctx->configureBackBuffer(16, 16, 0, true);
    proxy = std::make_shared<q3d::core::managers::Stage3DProxy>(0, ctx);
  }
  // The factory is static, so it is cleared to keep later tests in the same process from
  // inheriting it.
  void TearDown() override { nme::display::Stage3D::setContextFactory(nullptr); }

  // Failures have to leave here as exceptions, because expectWithinLimitsAndLinks reports what is
  // thrown.
  nme::display3D::Program3DPtr link(const ShaderCompiler& c) {
    nme::utils::AGALMiniAssembler assembler;
    auto vertex = assembler.assemble("vertex", vertexProgram(c));
    auto fragment = assembler.assemble("fragment", fragmentProgram(c));
    auto program = ctx->createProgram();
    program->uploadBytecode(*vertex, *fragment);
    return program;
  }

  // Hides shadertest::texture inside the fixture. Without it, texture(0xFF8080FF) would pick that
  // function and turn the colour into its bool argument.
  static std::shared_ptr<q3d::textures::BitmapTexture> texture(std::uint32_t argb) {
    return std::make_shared<q3d::textures::BitmapTexture>(std::make_shared<nme::display::BitmapData>(4, 4, true, argb));
  }

  std::shared_ptr<nme::display::Stage> stage;
  nme::display3D::Context3DPtr ctx;
  q3d::core::managers::Stage3DProxyPtr proxy;
};

TEST_F(ShaderProgramGpuTest, EveryCombinationAssemblesAndLinksWithinTheLimits) {
  // The rows are filled by position, so a flag added in the middle shifts the meaning of those
  // after it. The last flag selects the compiler.
  struct Combination {
    const char* name;
    Options options;
    bool normalMap, specularMap, diffuseMap, colorTransform, lighting;
  };
  auto opts = [](int d, int p, int probes, const char* profile = "baseline") {
    Options o;
    o.directional = d;
    o.point = p;
    o.probes = probes;
    o.profile = profile;
    return o;
  };
  const Combination combinations[] = {
      {"no lights", opts(0, 0, 0), false, false, false, false, false},
      {"all lights", opts(3, 3, 4), false, false, true, false, false},
      {"all lights, every map, colour transform", opts(3, 3, 4), true, true, true, true, false},
      {"constrained, every map", opts(3, 3, 4, "baselineConstrained"), true, true, true, true, false},
      {"one point light, normal map", opts(0, 1, 0), true, false, true, false, false},
      {"batch of lights", opts(3, 0, 0), false, true, true, false, true},
      {"batch, tangent space", opts(1, 2, 0), true, true, true, false, true},
      {"batch, probes", opts(0, 0, 2), true, false, true, false, true},
      {"batch, constrained", opts(0, 3, 0, "baselineConstrained"), true, true, false, false, true},
  };
  for (const auto& k : combinations) {
    SCOPED_TRACE(k.name);
    auto setup = std::make_shared<ShaderMethodSetup>();
    if (k.normalMap) setup->_normalMethod->set_normalMap(texture(0xFF8080FF));
    if (k.specularMap) setup->_specularMethod->set_texture(texture(0xFFFFFFFF));
    if (k.diffuseMap) setup->_diffuseMethod->set_texture(texture(0xFF804020));
    if (k.colorTransform) {
      auto t = std::make_shared<ColorTransformMethod>();
      t->set_colorTransform(std::make_shared<nme::geom::ColorTransform>());
      setup->set_colorTransformMethod(t);
    }
    Options o = k.options;
    // The lighting compiler gets the same sources for diffuse and specular: the row with 2 probes
    // uses ALL, the other batch rows LIGHTS. The single-pass rows keep the defaults of Options.
    if (k.lighting) o.specularSources = o.diffuseSources = o.probes ? LightSources::ALL : LightSources::LIGHTS;
    // Both branches are converted to the base pointer, since the two compiler pointer types have
    // no common type for the conditional.
    ShaderCompilerPtr c = k.lighting ? ShaderCompilerPtr(compile<LightingShaderCompiler>(setup, o))
                                     : ShaderCompilerPtr(compile<SuperShaderCompiler>(setup, o));
    expectWithinLimitsAndLinks(*c, [&] { link(*c); });
    c->dispose();
  }
}

// A quad facing the camera (normal +z), textured in one colour and lit by
// one directional light, drawn through the program and constants the
// methods ask for; with a flat normal map the tangent frame must give the
// same normal back.
class LitQuad : public ShaderProgramGpuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LitQuad, TexturedUnderADirectionalLightMatchesLambert) {
  const bool normalMapped = GetParam();
  auto setup = std::make_shared<ShaderMethodSetup>();
  // Without a specular method the expected colour needs only the diffuse and ambient terms.
  setup->set_specularMethod(nullptr);
  setup->_diffuseMethod->set_texture(texture(0xFFC86432));  // (200, 100, 50)
  // The texel (128, 128, 255) maps by 2c/255 - 1 to about (0.004, 0.004, 1), nearly the vertex
  // normal.
  if (normalMapped) setup->_normalMethod->set_normalMap(texture(0xFF8080FF));
  Options o;
  o.directional = 1;
  auto c = compile<SuperShaderCompiler>(setup, o);
  auto program = link(*c);

  // Constants as a pass fills them.
  std::vector<double> vc(static_cast<std::size_t>(c->get_numUsedVertexConstants() * 4), 0.0);
  // Shared because the methods' records point at it too; fc is the same data under a shorter name.
  auto fragmentData = std::make_shared<std::vector<double>>(static_cast<std::size_t>(c->get_numUsedFragmentConstants() * 4), 0.0);
  auto& fc = *fragmentData;
  // Takes an offset in numbers, not registers. Steps of 5 reach the diagonal of a 4x4 matrix: from
  // 16 they are 16, 21, 26 and 31. A negative offset means the program has no such matrix.
  auto identityAt = [&](int at) {
    if (at < 0) return;
    for (int i = 0; i < 4; ++i) vc[static_cast<std::size_t>(at + i * 5)] = 1;
  };
  // With an identity here the quad's corners at -1 and 1 are already clip coordinates, so it
  // covers the whole back buffer.
  identityAt(0);
  identityAt(c->get_sceneMatrixIndex());
  identityAt(c->get_sceneNormalMatrixIndex());
  const double commons[] = {0.5, 0, 1.0 / 255, 1};
  for (int i = 0; i < 4; ++i) fc[static_cast<std::size_t>(c->get_commonsDataIndex() + i)] = commons[i];
  // The direction has length 1 (0.36 + 0.64), so its dot product with the normal (0, 0, 1) is
  // exactly 0.8.
  const double light[] = {0, 0.6, 0.8, 1, 0.6, 0.6, 0.6, 1, 0, 0, 0, 1};  // towards the light; diffuse; specular
  for (int i = 0; i < 12; ++i) fc[static_cast<std::size_t>(c->get_lightFragmentConstantIndex() + i)] = light[i];
  // Read before dispose(), as the vertex streams are bound by these indices further down.
  const int normalStream = c->get_normalBufferIndex(), tangentStream = c->get_tangentBufferIndex(), uvStream = c->get_uvBufferIndex();
  c->dispose();

  auto& ambient = *setup->_ambientMethod;
  ambient._lightAmbientR = ambient._lightAmbientG = ambient._lightAmbientB = 0.2;
  // Both records get the vector that is uploaded below, before the methods run, so that what they
  // write through the records reaches the program.
  setup->_diffuseMethodVO->fragmentData = setup->_ambientMethodVO->fragmentData = fragmentData;
  ambient.initConstants(*setup->_ambientMethodVO);
  ambient.setRenderState(*setup->_ambientMethodVO, nullptr, proxy, nullptr);
  setup->_diffuseMethod->activate(*setup->_diffuseMethodVO, proxy);
  setup->_normalMethod->activate(*setup->_normalMethodVO, proxy);

  // x, y, z, normal, tangent, u, v
  auto vb = ctx->createVertexBuffer(4, 11);
  vb->uploadFromVector({-1, 1, 0.5, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0.5, 0, 0, 1, 1, 0, 0, 1, 0,
                        1, -1, 0.5, 0, 0, 1, 1, 0, 0, 1, 1, -1, -1, 0.5, 0, 0, 1, 1, 0, 0, 0, 1},
                       0, 4);
  auto ib = ctx->createIndexBuffer(6);
  ib->uploadFromVector({0, 1, 2, 0, 2, 3}, 0, 6);
  // Clearing to black also makes a quad that was not drawn fail clearly, since the red channel
  // should be 136.
  ctx->clear(0, 0, 0, 1);
  ctx->setProgram(program);
  ctx->setVertexBufferAt(0, vb, 0, Context3DVertexBufferFormat::FLOAT_3);
  ctx->setVertexBufferAt(normalStream, vb, 3, Context3DVertexBufferFormat::FLOAT_3);
  // Only the normal-mapped run needs tangents, to turn the map's normal into the surface's frame.
  // The offsets 3, 6 and 9 follow the layout of 11 numbers per vertex.
  if (normalMapped) ctx->setVertexBufferAt(tangentStream, vb, 6, Context3DVertexBufferFormat::FLOAT_3);
  ctx->setVertexBufferAt(uvStream, vb, 9, Context3DVertexBufferFormat::FLOAT_2);
  ctx->setProgramConstantsFromVector(Context3DProgramType::VERTEX, 0, vc);
  ctx->setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, fc);
  ctx->drawTriangles(ib);
  auto out = std::make_shared<nme::display::BitmapData>(16, 16, true, 0);
  ctx->drawToBitmapData(out);

  // albedo × (sat(N·L × light) + ambient): N·L = 0.8, light 0.6, ambient 0.2.
  const double lit = 0.8 * 0.6 + 0.2;
  // The factor is 0.48 + 0.2 = 0.68, which gives (136, 68, 34).
  const int expected[] = {static_cast<int>(std::lround(200 * lit)), static_cast<int>(std::lround(100 * lit)),
                          static_cast<int>(std::lround(50 * lit))};
  // A pixel in the middle, away from the quad's border.
  std::uint32_t p = out->getPixel32(8, 8);
  int got[] = {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
  // The tolerance absorbs 8-bit rounding and the slight tilt of the flat map's normal, which adds
  // about 0.3 to the red channel.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 4) << "channel " << i;
  EXPECT_EQ(p >> 24, 0xFFu);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(NormalSource, LitQuad, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("NormalMap") : std::string("VertexNormal"); });

}  // namespace
