// Multi-pass materials: which screen passes a rebuild makes for the picker's
// lights, the shadow method and the effect methods, how they blend, and
// that every light is lit by exactly one pass.

#include "MaterialTestSupport.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/ColorMultiPassMaterial.h"
#include "q3d/materials/TextureMultiPassMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "q3d/materials/methods/FogMethod.h"
#include "q3d/materials/methods/ShadowMapMethodBase.h"
#include "q3d/materials/passes/LightingPass.h"
#include "q3d/materials/passes/ShadowCasterPass.h"
#include "q3d/materials/passes/SuperShaderPass.h"

namespace mattest {
namespace {

using nme::display::BlendMode;
using q3d::materials::ColorMultiPassMaterial;
using q3d::materials::passes::LightingPass;
using BF = nme::display3D::Context3DBlendFactor;
using CM = nme::display3D::Context3DCompareMode;
using LightList = std::vector<std::shared_ptr<q3d::lights::LightBase>>;

std::shared_ptr<q3d::materials::lightpickers::StaticLightPicker> picker(const LightList& lights) {
  return std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(lights);
}

LightList directional(int n, bool casting = false) {
  LightList out;
  for (int i = 0; i < n; ++i) {
    auto l = std::make_shared<q3d::lights::DirectionalLight>();
    if (casting) l->set_castsShadows(true);
    out.push_back(l);
  }
  return out;
}

LightList points(int n) {
  LightList out;
  for (int i = 0; i < n; ++i) out.push_back(std::make_shared<q3d::lights::PointLight>());
  return out;
}

LightList operator+(LightList a, const LightList& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Directional, point and probe lights taken by the batches, summed.
std::array<int, 3> batched(const ColorMultiPassMaterial& m) {
  std::array<int, 3> n{0, 0, 0};
  for (const auto& p : m.nonCasterLightPasses()) {
    n[0] += p->get_numDirectionalLights();
    n[1] += p->get_numPointLights();
    n[2] += p->get_numLightProbes();
  }
  return n;
}

TEST(MultiPassMaterial, WithoutLightsTheEffectsPassShadesAlone) {
  ColorMultiPassMaterial m;
  EXPECT_EQ(m.get_color(), 0xCCCCCCu);
  EXPECT_EQ(m.get_numPasses(), 0);
  m.updateMaterial(nullptr);
  ASSERT_EQ(m.get_numPasses(), 1);
  auto effects = m.effectsPass();
  ASSERT_TRUE(effects);
  EXPECT_EQ(m.passes()[0], effects);
  EXPECT_EQ(effects->get_diffuseMethod(), m.get_diffuseMethod());
  EXPECT_EQ(effects->get_normalMethod(), m.get_normalMethod());
  EXPECT_FALSE(effects->get_enableBlending());
  EXPECT_FALSE(effects->get_ignoreLights());
  EXPECT_FALSE(effects->get_forceSeparateMVP());
  m.updateMaterial(nullptr);  // nothing changed: nothing rebuilt
  EXPECT_EQ(m.effectsPass(), effects);
}

TEST(MultiPassMaterial, LightsAreBatchedByThreesAndAddedOnTop) {
  ColorMultiPassMaterial m;
  m.set_depthCompareMode(CM::LESS);
  m.set_lightPicker(picker(directional(4)));
  m.updateMaterial(nullptr);
  ASSERT_EQ(m.nonCasterLightPasses().size(), 2u);
  const auto& first = *m.nonCasterLightPasses()[0];
  const auto& second = *m.nonCasterLightPasses()[1];
  EXPECT_EQ(first.get_directionalLightsOffset(), 0u);
  EXPECT_EQ(second.get_directionalLightsOffset(), 3u);
  EXPECT_FALSE(first.get_enableBlending());
  EXPECT_EQ(first.get_depthCompareMode(), CM::LESS);
  EXPECT_EQ(second.get_blendFactorDest(), BF::ONE);  // ADD
  EXPECT_EQ(second.get_depthCompareMode(), CM::LESS_EQUAL);
  EXPECT_FALSE(first.get_forceSeparateMVP() || second.get_forceSeparateMVP());
  EXPECT_EQ(m.effectsPass(), nullptr);
  EXPECT_EQ(m.get_numPasses(), 2);

  // An effect method brings the effects pass, blended over the lit sum.
  auto effect = std::make_shared<q3d::materials::methods::FogMethod>(0, 1000);
  m.addMethod(effect);
  m.updateMaterial(nullptr);
  auto effects = m.effectsPass();
  ASSERT_TRUE(effects);
  EXPECT_EQ(m.passes().back(), effects);
  // Its colour comes scaled by its alpha already (premultiplied).
  EXPECT_EQ(effects->get_blendFactorSource(), BF::ONE);
  EXPECT_EQ(effects->get_blendFactorDest(), BF::ONE_MINUS_SOURCE_ALPHA);
  EXPECT_TRUE(effects->get_ignoreLights());
  EXPECT_NE(effects->get_diffuseMethod(), m.get_diffuseMethod());
  EXPECT_EQ(effects->get_diffuseMethod()->get_diffuseColor(), 0u);
  EXPECT_DOUBLE_EQ(effects->get_diffuseMethod()->get_diffuseAlpha(), 0);
  for (const auto& p : m.nonCasterLightPasses()) EXPECT_TRUE(p->get_forceSeparateMVP());

  m.removeMethod(effect);
  EXPECT_TRUE(m.screenPassesInvalid());
  m.updateMaterial(nullptr);
  EXPECT_EQ(m.effectsPass(), nullptr);
  EXPECT_EQ(m.get_numPasses(), 2);
}

TEST(MultiPassMaterial, EveryLightIsLitByExactlyOneBatch) {
  // Batches hold three lights of the directional and point kinds together;
  // probes are shared out by how many channels use them.
  struct Row {
    int directional, point, casting;
    int diffuseSources, specularSources;
    std::size_t passes;
  };
  const Row rows[] = {
      {3, 2, 0, 3, 1, 2},  // the point lights get a batch of their own
      {2, 3, 0, 3, 1, 2},
      {1, 0, 2, 3, 1, 1},  // casting lights continue the lists when there is no caster pass
      {0, 0, 2, 3, 1, 1},  // only casting lights and no shadow method: still lit
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.directional) + " directional, " + std::to_string(r.point) + " point, " +
                 std::to_string(r.casting) + " casting");
    ColorMultiPassMaterial m;
    m.set_diffuseLightSources(r.diffuseSources);
    m.set_specularLightSources(r.specularSources);
    m.set_lightPicker(picker(directional(r.directional) + points(r.point) + directional(r.casting, true)));
    m.updateMaterial(nullptr);
    EXPECT_EQ(m.nonCasterLightPasses().size(), r.passes);
    auto n = batched(m);
    EXPECT_EQ(n[0], r.directional + r.casting);
    EXPECT_EQ(n[1], r.point);
    EXPECT_GE(m.get_numPasses(), 1);
  }

  // Four probes used by both channels: two to a batch.
  ColorMultiPassMaterial m;
  m.set_specularLightSources(3);
  LightList probes;
  for (int i = 0; i < 4; ++i) probes.push_back(std::make_shared<q3d::lights::LightProbe>());
  m.set_lightPicker(picker(probes));
  m.updateMaterial(nullptr);
  ASSERT_EQ(m.nonCasterLightPasses().size(), 2u);
  EXPECT_EQ(batched(m)[2], 4);
}

TEST(MultiPassMaterial, ABatchPastTheEndOfTheLightsTakesNone) {
  // The picker lost lights since the batch was placed: nothing to light.
  LightingPass pass(nullptr);
  pass.set_directionalLightsOffset(5);
  pass.set_pointLightsOffset(1);
  pass.set_lightPicker(picker(directional(2) + points(1)));
  EXPECT_EQ(pass.get_numDirectionalLights(), 0);
  EXPECT_EQ(pass.get_numPointLights(), 0);
  pass.set_pointLightsOffset(0);
  pass.set_lightPicker(pass.get_lightPicker());
  EXPECT_EQ(pass.get_numPointLights(), 1);
}

TEST(MultiPassMaterial, TheCasterPassLightsWithTheShadowMethodsLightAlone) {
  auto sun = std::make_shared<q3d::lights::DirectionalLight>();
  auto otherCaster = std::make_shared<q3d::lights::PointLight>();
  otherCaster->set_castsShadows(true);
  ColorMultiPassMaterial m;
  m.set_lightPicker(picker(LightList{sun, otherCaster} + points(2)));
  m.set_shadowMethod(std::make_shared<q3d::materials::methods::ShadowMapMethodBase>(sun));
  // The material's picker holds casting lights of both kinds; the caster
  // pass keeps its own one-light picker all the same.
  ASSERT_NO_THROW(m.updateMaterial(nullptr));
  auto caster = m.casterLightPass();
  ASSERT_TRUE(caster);
  EXPECT_EQ(m.passes().front(), caster);
  EXPECT_EQ(caster->get_numDirectionalLights(), 1);
  EXPECT_EQ(caster->get_numPointLights(), 0);
  EXPECT_FALSE(caster->get_enableBlending());
  EXPECT_TRUE(caster->get_forceSeparateMVP());
  ASSERT_EQ(m.nonCasterLightPasses().size(), 1u);
  // The batch lights every other light, the other casting one too.
  const auto& batch = *m.nonCasterLightPasses()[0];
  EXPECT_TRUE(batch.get_includeCasters());
  EXPECT_EQ(batch.get_excludedLight(), sun);
  EXPECT_EQ(batch.get_numDirectionalLights(), 0);
  EXPECT_EQ(batch.get_numPointLights(), 3);
  EXPECT_EQ(batch.get_blendFactorDest(), BF::ONE);

  m.set_shadowMethod(nullptr);
  m.updateMaterial(nullptr);
  EXPECT_EQ(m.casterLightPass(), nullptr);
}

TEST(MultiPassMaterial, OnlyRealChangesMarkTheScreenPassesInvalid) {
  ColorMultiPassMaterial m;
  m.updateMaterial(nullptr);
  m.set_enableLightFallOff(true);
  m.set_specularLightSources(3);
  m.set_gloss(10);
  EXPECT_FALSE(m.screenPassesInvalid());
  m.set_diffuseMethod(m.get_diffuseMethod());  // the same object still counts
  EXPECT_TRUE(m.screenPassesInvalid());
  m.addMethod(std::make_shared<q3d::materials::methods::FogMethod>(0, 1000));
  m.updateMaterial(nullptr);
  m.removeMethod(std::make_shared<q3d::materials::methods::FogMethod>(0, 1000));  // not there, one remains
  EXPECT_FALSE(m.screenPassesInvalid());

  q3d::materials::TextureMultiPassMaterial t;
  EXPECT_EQ(t.get_texture(), nullptr);
  EXPECT_TRUE(t.get_smooth() && t.get_mipmap());
  t.set_animateUVs(true);
  t.updateMaterial(nullptr);
  EXPECT_TRUE(t.effectsPass()->get_animateUVs());
}

}  // namespace
}  // namespace mattest
