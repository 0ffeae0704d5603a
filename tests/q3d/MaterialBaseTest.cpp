// The material base and the pass base: owners under the one-animation-set
// rule, settings handed to passes, render-order ids from program ids,
// invalidation of the pass list, blend modes, and the pass cycle on a GPU.

#include "MaterialTestSupport.h"
#include "nme/errors/Error.h"
#include "q3d/materials/passes/DepthMapPass.h"
#include "q3d/materials/passes/DistanceMapPass.h"
#include "support/TestUtil.h"

namespace mattest {
namespace {

using nme::display::BlendMode;
using q3d::materials::MaterialBase;
using BF = nme::display3D::Context3DBlendFactor;

// A material whose pass list the test fills.
struct Material : MaterialBase {
  using MaterialBase::addPass;
};

std::shared_ptr<FlatPass> flat() { return std::make_shared<FlatPass>(); }

TEST(MaterialBase, StartsWithItsDefaultsAndConsecutiveIds) {
  Material a, b;
  EXPECT_EQ(b.get_uniqueId(), a.get_uniqueId() + 1);
  EXPECT_EQ(a.get_numPasses(), 0);
  EXPECT_TRUE(a.get_mipmap());
  EXPECT_TRUE(a.get_smooth());
  EXPECT_FALSE(a.get_repeat() || a.get_bothSides() || a.get_alphaPremultiplied() || a.get_requiresBlending());
  EXPECT_EQ(a.get_blendMode(), BlendMode::NORMAL);
  EXPECT_EQ(a.get_depthCompareMode(), nme::display3D::Context3DCompareMode::LESS_EQUAL);
  EXPECT_EQ(a.get_anisotropy(), q3d::textures::Anisotropy::ANISOTROPIC2X);
  EXPECT_EQ(a.get_assetType(), "material");
  EXPECT_EQ(a.get_name(), "null");
  a.set_blendMode(BlendMode::ADD);
  EXPECT_TRUE(a.get_requiresBlending());
}

TEST(MaterialBase, OwnersShareOneAnimationSet) {
  Material m;
  auto pass = flat();
  m.addPass(pass);
  auto set = std::make_shared<AnimationSet>();
  Owner plain, first, second, foreign;
  first.animator = std::make_shared<Animator>(set);
  second.animator = std::make_shared<Animator>(set);
  foreign.animator = std::make_shared<Animator>(std::make_shared<AnimationSet>());

  m.addOwner(&plain);  // no animator: no set taken
  EXPECT_EQ(m.get_animationSet(), nullptr);
  const int before = pass->invalidations;
  m.addOwner(&first);
  EXPECT_EQ(m.get_animationSet(), set);
  EXPECT_EQ(pass->get_animationSet(), set);
  EXPECT_EQ(m.depthPass()->get_animationSet(), set);
  EXPECT_EQ(m.distancePass()->get_animationSet(), set);
  EXPECT_GT(pass->invalidations, before);
  EXPECT_GE(set->resets, 1);
  // Every pass, the depth passes included, is tested with each animator.
  auto& tested = static_cast<Animator&>(*first.animator).tested;
  EXPECT_NE(std::find(tested.begin(), tested.end(), pass.get()), tested.end());
  EXPECT_NE(std::find(tested.begin(), tested.end(), m.depthPass().get()), tested.end());

  const int settled = pass->invalidations;
  m.addOwner(&second);  // the same set: nothing more happens
  EXPECT_EQ(pass->invalidations, settled);

  try {
    m.addOwner(&foreign);
    ADD_FAILURE() << "a foreign animation set was accepted";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.message(), "A Material instance cannot be shared across renderables with different animator libraries");
    auto err = e.value().as<nme::errors::Error>();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->errorID, 0);
  }
  EXPECT_EQ(m.get_owners().size(), 4u);  // the refused owner stays listed
  EXPECT_EQ(m.get_animationSet(), set);

  for (auto* o : {&plain, &first, &second}) m.removeOwner(o);
  EXPECT_EQ(m.get_animationSet(), set);  // one owner is left
  m.removeOwner(&foreign);
  EXPECT_EQ(m.get_animationSet(), nullptr);
  EXPECT_EQ(pass->get_animationSet(), nullptr);
  EXPECT_EQ(m.distancePass()->get_animationSet(), nullptr);
}

TEST(MaterialBase, HandsItsSettingsToThePassesThatTakeThem) {
  Material m;
  m.set_repeat(true);
  m.set_mipmap(false);
  auto first = flat(), second = flat();
  m.addPass(first);
  EXPECT_TRUE(first->get_repeat());  // a pass added later gets the current values
  EXPECT_FALSE(first->get_mipmap());
  m.addPass(second);
  m.set_smooth(false);
  EXPECT_FALSE(first->get_smooth() || second->get_smooth());
  EXPECT_TRUE(m.depthPass()->get_smooth());  // depth passes take only bothSides
  m.set_bothSides(true);
  EXPECT_TRUE(first->get_bothSides() && second->get_bothSides());
  EXPECT_TRUE(m.depthPass()->get_bothSides() && m.distancePass()->get_bothSides());
  m.set_depthCompareMode(nme::display3D::Context3DCompareMode::LESS);
  EXPECT_EQ(first->get_depthCompareMode(), nme::display3D::Context3DCompareMode::LESS_EQUAL);
}

TEST(MaterialBase, InvalidationSparesTheTriggerAndReachesTheDepthPasses) {
  Material m;
  auto a = flat(), b = flat(), c = flat();
  for (auto& p : {a, b, c}) m.addPass(p);
  const int ia = a->invalidations, ib = b->invalidations, ic = c->invalidations;
  m.invalidatePasses(b.get());
  EXPECT_EQ(a->invalidations, ia + 1);
  EXPECT_EQ(b->invalidations, ib);
  EXPECT_EQ(c->invalidations, ic + 1);
  // A pass whose program a setting changed tells its material.
  a->set_material(&m);
  const int again = c->invalidations;
  a->set_smooth(false);
  EXPECT_EQ(c->invalidations, again + 1);
  a->set_smooth(false);  // unchanged: nothing
  EXPECT_EQ(c->invalidations, again + 1);
  a->set_alphaPremultiplied(false);  // always drops the program, never tells the material
  EXPECT_EQ(c->invalidations, again + 1);
  a->set_material(nullptr);

  m.removePass(b);
  EXPECT_EQ(m.get_numPasses(), 2);
  m.clearPasses();
  EXPECT_EQ(m.get_numPasses(), 0);
}

TEST(MaterialBase, RenderOrderIdWeighsEachPassAThousandfold) {
  Material m;
  auto a = flat(), b = flat();
  m.addPass(a);
  m.addPass(b);
  nme::events::Event change("change");
  a->_program3Dids[2] = 7;
  b->_program3Dids[0] = 3;
  m.onPassChange(change);
  EXPECT_EQ(m.get_renderOrderId(), 3007);
  a->_program3Dids[2] = -1;  // a first pass without any program
  m.onPassChange(change);
  EXPECT_EQ(m.get_renderOrderId(), 3000);

  m.depthPass()->_program3Dids[1] = 11;
  m.onDepthPassChange(change);
  EXPECT_EQ(m.get_depthPassId(), 11);
  m.distancePass()->_program3Dids[0] = 5;
  m.onDistancePassChange(change);  // whichever reported last
  EXPECT_EQ(m.get_depthPassId(), 5);
}

TEST(MaterialPassBase, BlendModesGiveTheirFactors) {
  struct Row {
    BlendMode mode;
    BF source, dest;
    bool blending;
  };
  const Row rows[] = {
      {BlendMode::LAYER, BF::SOURCE_ALPHA, BF::ONE_MINUS_SOURCE_ALPHA, true},
      {BlendMode::MULTIPLY, BF::ZERO, BF::SOURCE_COLOR, true},
      {BlendMode::ADD, BF::SOURCE_ALPHA, BF::ONE, true},
      {BlendMode::ALPHA, BF::ZERO, BF::SOURCE_ALPHA, true},
      {BlendMode::NORMAL, BF::ONE, BF::ZERO, false},
  };
  FlatPass p;
  for (const auto& r : rows) {
    p.setBlendMode(r.mode);
    EXPECT_EQ(p.get_blendFactorSource(), r.source);
    EXPECT_EQ(p.get_blendFactorDest(), r.dest);
    EXPECT_EQ(p.get_enableBlending(), r.blending);
  }
  p.setBlendMode(BlendMode::ADD);
  for (auto other : {BlendMode::SCREEN, BlendMode::ERASE, BlendMode::DARKEN})
    EXPECT_EQ(qntest::errorOf([&] { p.setBlendMode(other); }), "Unsupported blend mode!");
  EXPECT_EQ(p.get_blendFactorDest(), BF::ONE);  // left as they were
  EXPECT_TRUE(p.get_enableBlending());
}

TEST(DepthPasses, ThresholdSwitchesTheAlphaTestAndIsClamped) {
  q3d::materials::passes::DepthMapPass depth;
  EXPECT_EQ(depth.getVertexCode(), "m44 vt1, vt0, vc0\t\t\nmov op, vt1\t\nmov v0, vt1\n");
  EXPECT_EQ(depth.get_numUsedStreams(), 1);
  depth.set_alphaThreshold(-2);
  EXPECT_EQ(depth.get_alphaThreshold(), 0);
  depth.set_alphaThreshold(5);
  EXPECT_EQ(depth.get_alphaThreshold(), 1);
  EXPECT_EQ(depth._data[8], 1);
  // Without a mask there is nothing to test the alpha of: no alpha test.
  EXPECT_EQ(depth.getFragmentCode("").find("kil"), std::string::npos);
  q3d::materials::passes::DistanceMapPass distance;
  EXPECT_EQ(distance.get_numUsedVertexConstants(), 10);
  EXPECT_EQ(distance.getVertexCode(),
            "m44 op, vt0, vc0        \nm44 vt1, vt0, vc5        \nsub vt1, vt1, vc9     \nmul v0, vt1, vc9.w     \n");
  distance.set_alphaThreshold(0.5);
  EXPECT_EQ(distance._fragmentData[8], 0.5);
}

class PassCycle : public GpuFixture {};

TEST_F(PassCycle, BuildsOncePerContextAndRestoresTheRenderState) {
  Material m;
  auto pass = flat();
  m.addPass(pass);
  int changes = 0;
  pass->addEventListener("change", [&](nme::events::Event&) { ++changes; });
  m.activatePass(0, proxy, nullptr);
  m.deactivatePass(0, proxy);
  m.activatePass(0, proxy, nullptr);
  m.deactivate(proxy);
  EXPECT_EQ(pass->builds, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.get_renderOrderId(), pass->_program3Dids[0]);
  // The vertex text starts with the plain copy of the animated attribute.
  auto cache = AGALProgram3DCache::getInstance(proxy);
  EXPECT_EQ(cache->idOf(cache->getKey("mov vt0, va0\nm44 op, vt0, vc0\n", "mov oc, fc0\n")), pass->_program3Dids[0]);

  replaceContext();  // another context object at the same slot: rebuilt
  m.activatePass(0, proxy, nullptr);
  m.deactivate(proxy);
  EXPECT_EQ(pass->builds, 2);
  EXPECT_EQ(changes, 2);

  // Disposing gives the program back to the cache, also after an invalidation.
  pass->invalidateShaderProgram(false);
  m.dispose();
  EXPECT_EQ(AGALProgram3DCache::getInstance(proxy)->get_numPrograms(), 0);
  EXPECT_EQ(pass->_program3Dids[0], -1);
}

}  // namespace
}  // namespace mattest
