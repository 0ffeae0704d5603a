// The shadow methods without a GPU: the two paths of the simple base, what
// the soft method's sample count changes, the near method's fade and what
// it hands to the method it wraps, and the cascade hooks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ShaderTestSupport.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/events/ShadingMethodEvent.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/lights/shadowmaps/NearDirectionalShadowMapper.h"
#include "q3d/materials/methods/FilteredShadowMapMethod.h"
#include "q3d/materials/methods/HardShadowMapMethod.h"
#include "q3d/materials/methods/NearShadowMapMethod.h"
#include "q3d/materials/methods/SoftShadowMapMethod.h"

namespace {

using namespace shadertest;
using q3d::lights::DirectionalLight;
using q3d::lights::PointLight;

// The casting light's pass of a multi-pass material, with the constants
// that the pass has the shadow method write after the code.
std::shared_ptr<LightingShaderCompiler> compileShadowed(const ShadowMapMethodBasePtr& shadow, bool point = false) {
  // The light kind in the options has to agree with the light inside the shadow method, so a
  // caller that passes a PointLight must also pass point = true; exactly one light of one kind is
  // compiled.
  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->set_shadowMethod(shadow);
  Options o;
  o.directional = point ? 0 : 1;
  o.point = point ? 1 : 0;
  o.diffuseSources = o.specularSources = LightSources::LIGHTS;
  auto c = compile<LightingShaderCompiler>(setup, o);
  // Compiling settles where the method's constants sit in the data arrays, so this can only run
  // afterwards; the tests then read the arrays through those same indices.
  shadow->initConstants(*setup->_shadowMethodVO);
  return c;
}

// Coverage is the share of the camera's depth range that the map spans: 0.5 of 1..1001 gives
// 1..501.
std::shared_ptr<DirectionalLight> nearLight(double coverage = 0.5) {
  auto light = std::make_shared<DirectionalLight>();
  light->set_shadowMapper(std::make_shared<q3d::lights::shadowmaps::NearDirectionalShadowMapper>(coverage));
  return light;
}

TEST(SimpleShadowMapMethods, PlanarShadowsProjectIntoTheMapAndPointShadowsMeasureFromTheLight) {
  auto planar = std::make_shared<HardShadowMapMethod>(std::make_shared<DirectionalLight>());
  auto c = compileShadowed(planar);
  const MethodVO& vo = *c->get_methodSetup()->_shadowMethodVO;
  // A negative index cast to std::size_t would become a huge offset, so the test stops here if no
  // constant was reserved.
  ASSERT_GE(vo.vertexConstantsIndex, 0);
  const auto& vc = *vo.vertexData;
  // Clip y = +1 is row 0 of the depth map, at v = 0.
  EXPECT_EQ(vc.at(static_cast<std::size_t>(vo.vertexConstantsIndex)), 0.5);
  // With a scale of -0.5 and an offset of 0.5, y = 1 lands at v = 0 and y = -1 at v = 1.
  EXPECT_EQ(vc.at(static_cast<std::size_t>(vo.vertexConstantsIndex + 1)), -0.5);
  // The swizzle reads the single 0.5 twice, as the offset for both u and v, and brings the bias in
  // w to the depth component.
  EXPECT_NE(c->get_vertexCode().find(".xxwz\n"), std::string::npos) << c->get_vertexCode();
  EXPECT_NE(c->get_fragmentLightCode().find("<2d, nearest, clamp>"), std::string::npos);
  const auto& fc = *vo.fragmentData;
  // Indices count single numbers, four to a register: an index of 8 means fc2 holds the decoding
  // factors and fc3 the strength, whose y is the number at offset 5.
  EXPECT_EQ(fc.at(static_cast<std::size_t>(vo.fragmentConstantsIndex + 1)), 1.0 / 255);
  // The strength lines read the register after the decoding factors.
  EXPECT_NE(c->get_fragmentLightCode().find(", fc" + std::to_string(vo.fragmentConstantsIndex / 4 + 1) + ".y\n"), std::string::npos);

  auto point = std::make_shared<HardShadowMapMethod>(std::make_shared<PointLight>());
  c = compileShadowed(point, true);
  const MethodVO& pvo = *c->get_methodSetup()->_shadowMethodVO;
  // The vertex program measures from the light (its position and scale in
  // the method's vertex constant) into the map coordinate: the fragment
  // program sees no scene position.
  ASSERT_GE(pvo.vertexConstantsIndex, 0);
  ASSERT_NE(point->get_depthMapCoordReg(), nullptr);
  const std::string coord = registerText(point->get_depthMapCoordReg());
  EXPECT_NE(c->get_vertexCode().find(", vc" + std::to_string(pvo.vertexConstantsIndex / 4) + ".w\n"), std::string::npos);
  EXPECT_NE(c->get_fragmentLightCode().find(", " + coord + ", fs"), std::string::npos);
  EXPECT_NE(c->get_fragmentLightCode().find("<cube, nearest, clamp>"), std::string::npos);
  EXPECT_EQ(c->sharedRegisters()->globalPositionVarying, nullptr);
}

TEST(SimpleShadowMapMethods, WithoutSamplingCodeForItsLightNoProgramIsBuilt) {
  auto light = std::make_shared<PointLight>();
  auto setup = std::make_shared<ShaderMethodSetup>();
  auto method = std::make_shared<SimpleShadowMapMethodBase>(light);
  setup->set_shadowMethod(method);
  Options o;
  o.point = 1;
  o.diffuseSources = o.specularSources = LightSources::LIGHTS;
  // The base class can be constructed and assigned without complaint; the error comes only when
  // the program is built. Calling compile directly keeps initConstants out of what is being
  // tested.
  EXPECT_THROW(compile<LightingShaderCompiler>(setup, o), rt::Error);
}

TEST(SoftShadowMapMethod, SampleCountsAreBroughtIntoRangeAndAlwaysRebuild) {
  // Sample offsets are packed two to a register, so n samples take n / 2 registers, rounded up.
  // One sample takes 1, 5 take 3 (2 extra) and 32 take 16 (15 extra); 2 still fit in the first.
  struct Case {
    int given, kept, extraRegisters;
  } cases[] = {{-3, 1, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}, {5, 5, 2}, {32, 32, 15}, {40, 32, 15}};
  auto light = std::make_shared<DirectionalLight>();
  auto method = std::make_shared<SoftShadowMapMethod>(light);
  // The one-sample program is the baseline, so the cases compare differences and do not depend on
  // how many registers the rest of the shader uses.
  const int withOne = [&] {
    method->set_numSamples(1);
    return compileShadowed(method)->get_numUsedFragmentConstants();
  }();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.given);
    int returned = 0;
    // One invalidation is expected even if the kept count stays the same: the method already
    // stands at 1 when -3, 0 and 1 arrive, and at 32 when 40 does.
    EXPECT_EQ(invalidations(*method, [&] { returned = method->set_numSamples(k.given); }), 1);
    // The setter hands back the number it was given, not the one it kept: 40 returns 40 while the
    // getter says 32.
    EXPECT_EQ(returned, k.given);
    EXPECT_EQ(method->get_numSamples(), k.kept);
    auto c = compileShadowed(method);
    EXPECT_EQ(c->get_numUsedFragmentConstants() - withOne, k.extraRegisters);
    const MethodVO& vo = *c->get_methodSetup()->_shadowMethodVO;
    EXPECT_EQ(vo.fragmentData->at(static_cast<std::size_t>(vo.fragmentConstantsIndex + 6)), 1.0 / k.kept);
  }
  // The range only scales the offsets, which are constants, so the program can stay as it is.
  EXPECT_EQ(invalidations(*method, [&] { method->set_range(4); }), 0);
  // The constructor applies the same limit as the setter.
  EXPECT_EQ(SoftShadowMapMethod(light, 99).get_numSamples(), 32);
}

TEST(NearShadowMapMethod, FadesOverTheLastPartOfTheCoveredRange) {
  auto camera = std::make_shared<q3d::cameras::Camera3D>();
  camera->get_lens()->set_near(1);
  camera->get_lens()->set_far(1001);
  // The fade length is the covered 500 units times the ratio, the start is 501 minus that length,
  // and the scale is its reciprocal. Ratio 1 fades from 1 at 1/500 per unit; ratio 0 leaves no
  // length, so the scale is a division by zero.
  struct Case {
    double fadeRatio, start, scale;
  } cases[] = {
      {0.1, 451, 0.02},  // coverage 0.5: the map covers 1..501, the fade its last 50
      {1, 1, 1.0 / 500},
      {0, 501, std::numeric_limits<double>::infinity()},
  };
  auto near = std::make_shared<NearShadowMapMethod>(std::make_shared<HardShadowMapMethod>(nearLight(0.5)));
  auto c = compileShadowed(near);
  MethodVO& vo = *c->get_methodSetup()->_shadowMethodVO;
  ASSERT_GE(vo.secondaryFragmentConstantsIndex, 0);
  const auto at = static_cast<std::size_t>(vo.secondaryFragmentConstantsIndex);
  // This component is already in place before the first setRenderState, unlike the start and scale
  // checked below.
  EXPECT_EQ(vo.fragmentData->at(at + 3), 1);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fadeRatio);
    EXPECT_EQ(invalidations(*near, [&] { near->set_fadeRatio(k.fadeRatio); }), 0);
    // Changing the ratio rebuilds nothing; the new start and scale reach the constants here,
    // worked out from the camera's near and far planes.
    near->setRenderState(vo, nullptr, nullptr, camera);
    EXPECT_NEAR(vo.fragmentData->at(at), k.start, 1e-9);
    // Infinity minus infinity is NaN, so a tolerance means nothing for ratio 0 and the value is
    // tested by kind.
    if (std::isinf(k.scale))
      EXPECT_TRUE(std::isinf(vo.fragmentData->at(at + 1)));
    else
      EXPECT_NEAR(vo.fragmentData->at(at + 1), k.scale, 1e-12);
  }
  EXPECT_NE(c->get_fragmentLightCode().find("abs "), std::string::npos);
}

TEST(NearShadowMapMethod, SpeaksForTheMethodItWraps) {
  auto soft = std::make_shared<SoftShadowMapMethod>(nearLight());
  auto near = std::make_shared<NearShadowMapMethod>(soft);
  near->set_alpha(0.25);
  near->set_epsilon(0.5);
  EXPECT_EQ(soft->get_alpha(), 0.25);
  EXPECT_EQ(soft->get_epsilon(), 0.5);
  EXPECT_EQ(near->get_castingLight(), soft->get_castingLight());
  // A new sample count rebuilds every pass that holds the near method.
  EXPECT_EQ(invalidations(*near, [&] { soft->set_numSamples(9); }), 1);

  // The replacement casts from the same light, which carries the near mapper that the wrapper
  // requires.
  auto hard = std::make_shared<HardShadowMapMethod>(soft->get_castingLight());
  EXPECT_EQ(invalidations(*near, [&] { near->set_baseMethod(hard); }), 1);
  // The replaced method must be let go: its changes may no longer rebuild passes that hold the
  // near method, while those of the new one must.
  EXPECT_EQ(invalidations(*near, [&] { soft->set_numSamples(3); }), 0);
  EXPECT_EQ(invalidations(*near, [&] { hard->invalidateShaderProgram(); }), 1);
  EXPECT_THROW(near->set_baseMethod(nullptr), rt::Error);
}

TEST(NearShadowMapMethod, RefusesALightWithoutANearMapper) {
  auto plain = std::make_shared<HardShadowMapMethod>(std::make_shared<DirectionalLight>());
  // Caught by hand because the message is checked as well as the type; ADD_FAILURE reports the
  // case where nothing is thrown.
  try {
    NearShadowMapMethod near(plain);
    ADD_FAILURE() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_NE(std::string(e.what()).find("NearShadowMapMethod requires a light that has a NearDirectionalShadowMapper instance assigned to "
                                         "shadowMapper."),
              std::string::npos);
  }
  EXPECT_THROW(NearShadowMapMethod(nullptr), rt::Error);
}

TEST(SimpleShadowMapMethods, CascadeHooks) {
  auto light = std::make_shared<DirectionalLight>();
  auto reg = [](const char* name, int index) { return std::make_shared<ShaderRegisterElement>(name, index); };
  ShaderRegisterCache cache("baseline");
  cache.reset();
  // The hard method compares a single sample and needs no constants of its own here, while the
  // other two reserve a secondary block.
  struct Case {
    const char* name;
    std::shared_ptr<SimpleShadowMapMethodBase> method;
    bool takesConstants;
  } cases[] = {
      {"hard", std::make_shared<HardShadowMapMethod>(light), false},
      {"soft", std::make_shared<SoftShadowMapMethod>(light), true},
      {"filtered", std::make_shared<FilteredShadowMapMethod>(light), true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MethodVO vo;
    vo.reset();
    // Starting from -1 means that an index of 0 or more afterwards can only have been set by the
    // call below.
    vo.secondaryFragmentConstantsIndex = -1;
    const std::string code = k.method->getCascadeFragmentCode(vo, cache, reg("fc", 0), reg("fs", 0), reg("ft", 1), reg("ft", 2));
    EXPECT_NE(code.find("ft2.w"), std::string::npos) << code;
    EXPECT_EQ(vo.secondaryFragmentConstantsIndex >= 0, k.takesConstants);
    // In a cascade the method claims neither its usual constants nor a sampler; it works with the
    // registers passed in.
    EXPECT_EQ(vo.fragmentConstantsIndex, -1);
    EXPECT_EQ(vo.texturesIndex, -1);
  }
  SimpleShadowMapMethodBase simple(light);
  MethodVO vo;
  try {
    simple.getCascadeFragmentCode(vo, cache, reg("fc", 0), reg("fs", 0), reg("ft", 1), reg("ft", 2));
    ADD_FAILURE() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_NE(std::string(e.what()).find("This shadow method is incompatible with cascade shadows"), std::string::npos);
  }
}

}  // namespace
