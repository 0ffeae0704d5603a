// What the compilers write for a few method sets: the structure of the
// texts, the registers they take and release, and the indices the pass
// reads back.

#include <gtest/gtest.h>

#include <functional>

#include "ShaderTestSupport.h"
#include "nme/display/BitmapData.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/textures/BitmapTexture.h"
#include "rt/Error.h"

namespace {

using namespace shadertest;

// An effect whose needs are set by the test; it writes one line naming the
// registers it reads.
class ProbeEffect : public EffectMethodBase {
 public:
  bool uv = false, globalVertex = false, normals = false, projection = false;
  void initVO(MethodVO& vo) override {
    vo.needsProjection = projection;
    vo.needsUV = uv;
    vo.needsGlobalVertexPos = globalVertex;
    vo.needsNormals = normals;
  }
  std::string getFragmentCode(MethodVO&, ShaderRegisterCache&, const ShaderRegisterElementPtr& target) override {
    std::string code = "mov " + target + ".xyz, " + target + ".xyz\n";
    if (normals) code += "add " + target + ".xyz, " + target + ", " + _sharedRegisters->normalFragment + "\n";
    return code;
  }
};

// A shadow method keeping to the contract: only the w of its target.
class WShadow : public ShadowMapMethodBase {
 public:
  WShadow() : ShadowMapMethodBase(std::make_shared<q3d::lights::DirectionalLight>()) {}
  std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& target) override {
    auto k = regCache.getFreeFragmentConstant();
    vo.fragmentConstantsIndex = k->get_index() * 4;
    return "mov " + target + ".w, " + k + ".x\n";
  }
};

std::shared_ptr<q3d::textures::BitmapTexture> texture() {
  return std::make_shared<q3d::textures::BitmapTexture>(std::make_shared<nme::display::BitmapData>(4, 4, true, 0xFF808080));
}

TEST(ShaderCompiler, UnlitDefaultMethodsWriteAmbientThenAlbedoThenTheOutput) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  auto c = compile<SuperShaderCompiler>(setup);
  EXPECT_EQ(c->get_vertexCode(), "m44 op, vt0, vc0\t\t\n");
  EXPECT_EQ(c->get_fragmentLightCode(), "mov ft0, fc1\nmov ft0, fc2\n");
  EXPECT_EQ(c->get_fragmentPostLightCode(), "mov ft1.x, ft0.w\nmov ft0.w, ft1.x\nmov oc, ft0\n");
  EXPECT_EQ(c->get_fragmentCode(), c->get_fragmentPostLightCode());
  EXPECT_EQ(c->get_shadedTarget(), "ft0");
  EXPECT_EQ(c->get_commonsDataIndex(), 0);
  for (int index : {c->get_uvBufferIndex(), c->get_normalBufferIndex(), c->get_lightFragmentConstantIndex(),
                    c->get_sceneMatrixIndex(), c->get_cameraPositionIndex(), c->get_probeWeightsIndex()})
    EXPECT_EQ(index, -1);
  EXPECT_FALSE(c->get_usingSpecularMethod());
  EXPECT_EQ(c->get_numUsedVertexConstants(), 4);
  EXPECT_EQ(c->get_numUsedFragmentConstants(), 3);
  EXPECT_EQ(c->get_numUsedStreams(), 1);
  c->dispose();
  EXPECT_FALSE(c->registerCache());

  auto noAlpha = compile<SuperShaderCompiler>(setup, [] { Options o; o.preserveAlpha = false; return o; }());
  EXPECT_EQ(noAlpha->get_fragmentPostLightCode(), "mov oc, ft0\n");
}

TEST(ShaderCompiler, AnimatedUVsOfAnEffectFollowTheProjection) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  auto effect = std::make_shared<ProbeEffect>();
  effect->uv = true;
  setup->addMethod(effect);
  Options o;
  o.animateUVs = true;
  auto c = compile<SuperShaderCompiler>(setup, o);
  EXPECT_EQ(c->get_vertexCode(), "m44 op, vt0, vc0\t\t\ndp4 v0.x, va1, vc4\ndp4 v0.y, va1, vc5\nmov v0.zw, va1.zw \n");
  EXPECT_EQ(c->get_uvBufferIndex(), 1);
  EXPECT_EQ(c->get_uvTransformIndex(), 16);
  EXPECT_FALSE(c->get_needUVAnimation());

  o.animateUVs = false;
  o.animateUVs2 = true;  // the second set is written even when nobody reads it
  c = compile<SuperShaderCompiler>(setup, o);
  EXPECT_TRUE(c->get_needUVAnimation());
  EXPECT_EQ(c->get_UVTarget(), "v0");
  EXPECT_EQ(c->get_UVSource(), "va1");
  EXPECT_EQ(c->get_uvTransformIndex(), -1);
  EXPECT_EQ(c->get_vertexCode(), "m44 op, vt0, vc0\t\t\ndp4 v1.x, va2, vc4\ndp4 v1.y, va2, vc5\nmov v1.zw, va2.zw\n");
  EXPECT_EQ(c->get_uvTransformIndex2(), 16);
}

TEST(ShaderCompiler, SeparateWorldPositionWhenForced) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  Options o;
  o.forceSeparateMVP = true;
  auto c = compile<SuperShaderCompiler>(setup, o);
  EXPECT_EQ(c->get_vertexCode(), "m44 vt1, vt0, vc4\nm44 op, vt1, vc0\t\t\n");
  EXPECT_EQ(c->get_sceneMatrixIndex(), 16);
  EXPECT_EQ(count(c->get_vertexCode(), "mov v"), 0);
}

TEST(ShaderCompiler, ProjectedPositionGoesThroughAFreeTemporary) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->_normalMethod->set_normalMap(std::make_shared<q3d::textures::BitmapTexture>(
      std::make_shared<nme::display::BitmapData>(4, 4, true, 0xFF8080FF)));
  auto effect = std::make_shared<ProbeEffect>();
  effect->projection = true;
  setup->addMethod(effect);
  Options o;
  o.point = 1;
  auto c = compile<SuperShaderCompiler>(setup, o);
  const auto& r = *c->sharedRegisters();
  ASSERT_TRUE(r.projectionFragment);
  const std::string v = c->get_vertexCode();
  auto at = v.find(", vc0\t\t\n");
  ASSERT_NE(at, std::string::npos);
  std::string line = v.substr(v.rfind('\n', at) + 1, at - v.rfind('\n', at) - 1);
  std::string temp = line.substr(4, line.find(',') - 4);  // "m44 vtN, pos"
  // Not the local position, the world position, nor the normal or tangent still to be transformed.
  for (const auto& live : {r.localPosition, r.globalPositionVertex, r.animatedNormal, r.animatedTangent})
    EXPECT_NE(temp, registerText(live)) << v;
  EXPECT_NE(v.find("mov " + registerText(r.projectionFragment) + ", " + temp + "\nmov op, " + temp + "\n"), std::string::npos) << v;
}

TEST(ShaderCompiler, WorldPositionIsFreedAfterItsLastReader) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  auto a = std::make_shared<ProbeEffect>(), b = std::make_shared<ProbeEffect>();
  a->globalVertex = b->globalVertex = true;
  setup->addMethod(a);
  setup->addMethod(b);
  auto c = compile<SuperShaderCompiler>(setup);
  int gpv = c->sharedRegisters()->globalPositionVertex->get_index();
  EXPECT_EQ(gpv, 1);
  EXPECT_EQ(c->registerCache()->vertexTemps()->usageCount(gpv), 0);
  EXPECT_EQ(c->registerCache()->vertexTemps()->usageCount(0), 1);  // the local position stays
}

TEST(ShaderCompiler, LightsTakeOneRunOfConstantsDirectionalFirst) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  Options o;
  o.directional = 1;
  o.point = 2;
  auto c = compile<SuperShaderCompiler>(setup, o);
  EXPECT_TRUE(c->get_usingSpecularMethod());
  // commons is fc0 and the specular data fc1, so the nine light constants are fc2 to fc10.
  EXPECT_EQ(c->get_lightFragmentConstantIndex(), 8);
  const std::string f = c->get_fragmentLightCode();
  // A point light's position is relative to the camera: added to the
  // vector to the camera, it gives the light vector without a scene
  // position in the fragment program.
  EXPECT_EQ(c->sharedRegisters()->globalPositionVarying, nullptr);
  const std::string view = registerText(c->sharedRegisters()->viewDirVarying);
  EXPECT_EQ(count(f, "sub ft"), 2 * 2);  // two subtractions of the fall-off lines per point light
  EXPECT_EQ(count(f, "dp3 ft3.x, fc2, "), 1);  // the direction goes to the methods unchanged
  EXPECT_EQ(count(f, "add ft4, fc2, "), 1);
  EXPECT_EQ(count(f, ", fc5, " + view + "\n"), 1);
  EXPECT_EQ(count(f, ", fc8, " + view + "\n"), 1);
  EXPECT_EQ(count(f, "pow "), 3);  // one highlight per light
  EXPECT_GT(c->get_sceneNormalMatrixIndex(), 0);
  EXPECT_GT(c->get_cameraPositionIndex(), 0);

  // Specular lit by probes only: the lights reach the diffuse method alone.
  o.specularSources = LightSources::PROBES;
  c = compile<SuperShaderCompiler>(setup, o);
  EXPECT_FALSE(c->get_usingSpecularMethod());
  EXPECT_EQ(count(c->get_fragmentLightCode(), "pow "), 0);
  EXPECT_EQ(count(c->get_fragmentLightCode(), "dp3 ft"), 3 + 2);  // N.L per light, squared distance per point light
  // Without a view-dependent method the point lights still have the vector to the camera.
  EXPECT_GE(c->get_cameraPositionIndex(), 0);
  EXPECT_EQ(count(c->get_vertexCode(), "mov " + registerText(c->sharedRegisters()->viewDirVarying) + ", "), 1);
}

TEST(ShaderCompiler, ProbesTakeWeightConstantsAndSamplers) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  struct Case {
    int probes, registers;
  } cases[] = {{0, 0}, {4, 1}, {5, 2}};
  for (const auto& k : cases) {
    Options o;
    o.probes = k.probes;
    auto c = compile<SuperShaderCompiler>(setup, o);
    if (k.probes == 0) {
      EXPECT_EQ(c->get_probeWeightsIndex(), -1);
      continue;
    }
    ASSERT_EQ(c->get_lightProbeDiffuseIndices().size(), static_cast<std::size_t>(k.probes));
    EXPECT_TRUE(c->get_lightProbeSpecularIndices().empty());
    EXPECT_EQ(c->get_numUsedTextures(), k.probes);
    int first = c->get_probeWeightsIndex() / 4;
    EXPECT_EQ(c->get_numUsedFragmentConstants(), first + k.registers + 2);  // then ambient and diffuse colour
    if (k.probes == 5) {
      EXPECT_EQ(count(c->get_fragmentLightCode(), "fc" + std::to_string(first + 1) + ".x"), 1);
    }
  }
  Options both;
  both.probes = 2;
  both.specularSources = LightSources::ALL;
  auto c = compile<SuperShaderCompiler>(setup, both);
  EXPECT_EQ(c->get_lightProbeDiffuseIndices(), (std::vector<int>{0, 2}));
  EXPECT_EQ(c->get_lightProbeSpecularIndices(), (std::vector<int>{1, 3}));
}

TEST(ShaderCompiler, ConstrainedProfileDropsTheMethodsFallOff) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  Options o;
  o.point = 1;
  auto lit = compile<SuperShaderCompiler>(setup, o);
  o.profile = "baselineConstrained";
  auto constrained = compile<SuperShaderCompiler>(setup, o);
  EXPECT_FALSE(setup->_diffuseMethodVO->useLightFallOff);
  EXPECT_FALSE(setup->_specularMethodVO->useLightFallOff);
  // The compiler's own fall-off lines stay; the methods' "× L.w" lines go.
  EXPECT_EQ(count(lit->get_fragmentLightCode(), ".w, ft5.w\n") - count(constrained->get_fragmentLightCode(), ".w, ft5.w\n"), 2);
}

TEST(ShaderCompiler, NormalMapsGoThroughTheTangentFrame) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->_normalMethod->set_normalMap(texture());
  Options o;
  o.directional = 1;
  auto c = compile<SuperShaderCompiler>(setup, o);
  const auto& r = *c->sharedRegisters();
  ASSERT_TRUE(r.tangentInput && r.animatedTangent && r.tangentVarying && r.bitangentVarying);
  EXPECT_EQ(c->get_tangentBufferIndex(), r.tangentInput->get_index());
  EXPECT_TRUE(c->get_usesNormals());
  EXPECT_EQ(c->get_animatableAttributes().size(), 3u);
  const std::string f = c->get_fragmentLightCode();
  EXPECT_NE(f.find("sub ft4.xyz, ft4.xyz, fc0.xxx\t\n"), std::string::npos) << f;
  EXPECT_NE(f.find("m33 ft0.xyz, ft4, ft1\t\n"), std::string::npos) << f;
  EXPECT_EQ(c->get_numUsedTextures(), 1);
}

TEST(ShaderCompiler, ShadowFactorSharesTheNormalRegisterThroughItsW) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->set_shadowMethod(std::make_shared<WShadow>());
  // Of two suns and a point light, the second sun is the shadowed one.
  Options o;
  o.directional = 2;
  o.point = 1;
  o.shadowedDirectional = 1;
  auto c = compile<SuperShaderCompiler>(setup, o);
  std::string normal = registerText(c->sharedRegisters()->normalFragment);
  const std::string f = c->get_fragmentLightCode();
  const auto factor = f.find("mov " + normal + ".w, ");
  ASSERT_NE(factor, std::string::npos);
  // The factor is there before any light's code, and scales the diffuse
  // and the specular colour of the shadowed light alone.
  EXPECT_LT(factor, f.find("dp3 ")) << f;
  EXPECT_EQ(count(f, ".xyz, " + normal + ".w\n"), 2) << f;
  EXPECT_EQ(c->get_fragmentPostLightCode().find(normal + ".w"), std::string::npos) << "the sum of all lights is scaled";

  // The shadowed point light instead; and a light the pass does not hold.
  o.shadowedDirectional = -1;
  o.shadowedPoint = 0;
  EXPECT_EQ(count(compile<SuperShaderCompiler>(setup, o)->get_fragmentLightCode(), ".xyz, " + normal + ".w\n"), 2);
  o.shadowedPoint = -1;
  EXPECT_EQ(count(compile<SuperShaderCompiler>(setup, o)->get_fragmentLightCode(), ".xyz, " + normal + ".w\n"), 0);
  o.directional = 1;
  o.point = 0;

  // Without lights no method reads normals: the factor gets a temporary of its own.
  auto unlit = compile<SuperShaderCompiler>(setup);
  EXPECT_EQ(unlit->sharedRegisters()->normalFragment, nullptr);
  EXPECT_NE(unlit->get_fragmentLightCode().find("mov ft0.w, "), std::string::npos) << unlit->get_fragmentLightCode();
}

TEST(ShaderCompiler, PremultipliedAlphaAndEffectOrder) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  auto effect = std::make_shared<ProbeEffect>();
  effect->normals = true;
  setup->addMethod(effect);
  setup->set_colorTransformMethod(std::make_shared<ColorTransformMethod>());
  Options o;
  o.directional = 1;
  o.alphaPremultiplied = true;
  auto c = compile<SuperShaderCompiler>(setup, o);
  EXPECT_EQ(count(c->get_fragmentLightCode(), "fc0.z\n"), 2);
  std::string post = c->get_fragmentPostLightCode(), t = c->get_shadedTarget();
  auto save = post.find("mov ft"), effectLine = post.find("add " + t + ".xyz"), restore = post.find("mov " + t + ".w"),
       transform = post.find("mul " + t + ", " + t + ", fc"), output = post.find("mov oc, " + t);
  EXPECT_LT(save, effectLine);
  EXPECT_LT(effectLine, restore);
  EXPECT_LT(restore, transform);
  EXPECT_LT(transform, output);
}

TEST(ShaderCompiler, MissingMethodsAndAbstractEffects) {
  auto errorText = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const rt::Error& e) {
      return e.message();
    }
    return "";
  };
  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->_diffuseMethod = nullptr;
  EXPECT_EQ(errorText([&] { compile<SuperShaderCompiler>(setup); }), rt::NULL_OBJECT_REFERENCE);
  EXPECT_EQ(errorText([&] { compile<SuperShaderCompiler>(nullptr); }), rt::NULL_OBJECT_REFERENCE);
  auto abstract = std::make_shared<ShaderMethodSetup>();
  abstract->addMethod(std::make_shared<EffectMethodBase>());
  EXPECT_NE(errorText([&] { compile<SuperShaderCompiler>(abstract); }).find("An abstract method was called!"), std::string::npos);
}

TEST(LightingShaderCompiler, PointLightsInSceneSpace) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  Options o;
  o.point = 2;
  auto c = compile<LightingShaderCompiler>(setup, o);
  EXPECT_FALSE(c->get_tangentSpace());
  int v = c->get_lightVertexConstantIndex() / 4;
  const std::string vertex = c->get_vertexCode();
  EXPECT_NE(vertex.find(", vc" + std::to_string(v) + ", vt"), std::string::npos);
  EXPECT_NE(vertex.find(", vc" + std::to_string(v + 1) + ", vt"), std::string::npos);
  EXPECT_EQ(c->get_numUsedFragmentConstants() - c->get_lightFragmentConstantIndex() / 4, 4 + 2);  // then ambient, diffuse
  EXPECT_FALSE(c->dependencyCounter()->get_usesGlobalPosFragment());
  EXPECT_EQ(count(c->get_fragmentLightCode(), "sub ft"), 2 * 2);

  o.profile = "baselineConstrained";
  auto constrained = compile<LightingShaderCompiler>(setup, o);
  // Without fall-off the light vector carries no attenuation: w is 1.
  EXPECT_EQ(count(constrained->get_fragmentLightCode(), ".w, fc0.w\n"), 2);
  EXPECT_EQ(count(constrained->get_fragmentLightCode(), "dp3 ft5.w"), 0);
  EXPECT_EQ(count(c->get_fragmentLightCode(), "dp3 ft5.w"), 2);

  Options none;
  auto unlit = compile<LightingShaderCompiler>(setup, none);
  EXPECT_EQ(unlit->get_lightVertexConstantIndex(), -1);
  EXPECT_EQ(unlit->get_lightFragmentConstantIndex(), -1);
}

TEST(LightingShaderCompiler, TangentSpaceWithANormalMapAndNoProbes) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->_normalMethod->set_normalMap(texture());
  Options o;
  o.directional = 2;
  o.point = 1;
  auto c = compile<LightingShaderCompiler>(setup, o);
  ASSERT_TRUE(c->get_tangentSpace());
  const auto& r = *c->sharedRegisters();
  // The rows of every m33 over the tangent: tangent, bitangent, normal.
  EXPECT_EQ(r.bitangent->get_index(), r.animatedTangent->get_index() + 1);
  EXPECT_EQ(r.animatedNormal->get_index(), r.animatedTangent->get_index() + 2);
  EXPECT_EQ(c->get_lightVertexConstantIndex() >= 0, true);
  EXPECT_EQ(count(c->get_vertexCode(), "m33 "), 2 + 1 + 1);  // lights and view, each through the frame
  EXPECT_EQ(count(c->get_vertexCode(), ", " + registerText(r.animatedTangent) + "\n"), 4 + 2);  // and its own nrm and crs
  EXPECT_FALSE(c->dependencyCounter()->get_usesGlobalPosFragment());
  // 2 fragment constants per directional light, 2 per point light.
  EXPECT_EQ(c->get_numUsedFragmentConstants() - c->get_lightFragmentConstantIndex() / 4, 6 + 2);

  o.probes = 1;
  auto withProbes = compile<LightingShaderCompiler>(setup, o);
  EXPECT_FALSE(withProbes->get_tangentSpace());
  EXPECT_EQ(withProbes->sharedRegisters()->tangentInput, nullptr);
  EXPECT_EQ(withProbes->get_fragmentLightCode().find("fc0.xxx"), std::string::npos);  // the map is not sampled
}

TEST(LightingShaderCompiler, ShadowRegisterIsCountedAndReleased) {
  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->set_shadowMethod(std::make_shared<WShadow>());
  Options o;
  o.directional = 1;
  auto c = compile<LightingShaderCompiler>(setup, o);
  const std::string f = c->get_fragmentLightCode();
  std::string normal = registerText(c->sharedRegisters()->normalFragment);
  EXPECT_LT(f.find("mov " + normal + ".w, "), f.find("dp3 "));  // the shadow is written before the lights
  EXPECT_EQ(c->registerCache()->fragmentTemps()->usageCount(c->sharedRegisters()->normalFragment->get_index()), 0);
}

}  // namespace
