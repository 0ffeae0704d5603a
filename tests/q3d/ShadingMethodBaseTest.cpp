// The shading methods on their own: the sampling lines every method writes,
// when a setting changes the program, and the constants they upload.

#include <gtest/gtest.h>

#include <functional>

#include "ShaderTestSupport.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/ColorTransform.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/events/ShadingMethodEvent.h"
#include "q3d/materials/compilation/ShaderRegisterCache.h"
#include "q3d/materials/methods/BasicAmbientMethod.h"
#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "q3d/materials/methods/BasicNormalMethod.h"
#include "q3d/materials/methods/BasicSpecularMethod.h"
#include "q3d/materials/methods/ColorTransformMethod.h"
#include "q3d/textures/BitmapTexture.h"
#include "rt/Error.h"

namespace {

using namespace q3d::materials::methods;
using namespace q3d::materials::compilation;
using nme::display3D::Context3DTextureFilter;
using nme::display3D::Context3DTextureFormat;
using q3d::textures::Anisotropy;
using q3d::textures::BitmapTexture;
using shadertest::invalidations;
using shadertest::texture;

// The default component of -1 stands for the whole register: reg("ft", 1) appears as plain ft1 in
// the expected lines below.
ShaderRegisterElementPtr reg(const char* name, int index, int component = -1) {
  return std::make_shared<ShaderRegisterElement>(name, index, component);
}

// Each case builds its record and texture afresh and compares the whole generated line, so the
// order of the flags inside the angle brackets is tested along with their presence.
TEST(ShadingMethodBase, SamplingLines) {
  ShadingMethodBase method;
  auto shared = std::make_shared<ShaderRegisterData>();
  shared->uvVarying = reg("v", 0);
  // The cases pass a null UV register, and the method then falls back on the shared uvVarying.
  // Without this call there would be no v0 to write.
  method.set_sharedRegisters(shared);
  struct Case {
    // A mip filter is written only when both mip and textureMips are true. The second case lacks
    // the first, the third case lacks the other, and neither line has a mip flag.
    bool smooth, mip, repeat, textureMips;
    Context3DTextureFormat format;
    // A non-null value overrides repeat: the last case has repeat false and still ends in wrap.
    // Null leaves the choice to repeat, giving wrap for true and clamp for false.
    const char* forceWrap;
    const char* line;
  } cases[] = {
      {true, true, true, true, Context3DTextureFormat::BGRA, nullptr, "tex ft1, v0, fs0 <2d,linear,miplinear,wrap>\n"},
      {false, false, false, true, Context3DTextureFormat::COMPRESSED_ALPHA, nullptr, "tex ft1, v0, fs0 <2d,nearest,dxt5,clamp>\n"},
      {true, true, false, false, Context3DTextureFormat::BGRA, nullptr, "tex ft1, v0, fs0 <2d,linear,clamp>\n"},
      {false, true, false, true, Context3DTextureFormat::COMPRESSED, "wrap", "tex ft1, v0, fs0 <2d,nearest,mipnearest,dxt1,wrap>\n"},
  };
  for (const auto& c : cases) {
    MethodVO vo;
    vo.useSmoothTextures = c.smooth;
    vo.useMipmapping = c.mip;
    vo.repeatTextures = c.repeat;
    auto t = texture(c.textureMips, c.format);
    // The null check has to come first, because constructing a std::string from a null pointer is
    // undefined behaviour.
    auto wrap = c.forceWrap ? std::optional<std::string>(c.forceWrap) : std::nullopt;
    EXPECT_EQ(method.getTex2DSampleCode(vo, reg("ft", 1), reg("fs", 0), *t, nullptr, wrap), c.line);
  }
  MethodVO vo;
  vo.useSmoothTextures = vo.useMipmapping = true;
  // Here the coordinate register ft0 is passed in explicitly. A cube line also differs from a 2D
  // one in its flags: the format comes before the filters, and there is no wrap mode at the end.
  EXPECT_EQ(method.getTexCubeSampleCode(vo, reg("ft", 2), reg("fs", 3), *texture(true, Context3DTextureFormat::COMPRESSED), reg("ft", 0)),
            "tex ft2, ft0, fs3 <cube,dxt1,linear,miplinear>\n");
}

// Smoothing is decided first: when it is off the result is NEAREST, even with 16X asked for. The
// anisotropy level matters only when it is on, and then a missing level is an error rather than a
// default.
TEST(ShadingMethodBase, SmoothingFilters) {
  EXPECT_EQ(ShadingMethodBase::getSmoothingFilter(false, Anisotropy::ANISOTROPIC16X), Context3DTextureFilter::NEAREST);
  EXPECT_EQ(ShadingMethodBase::getSmoothingFilter(true, Anisotropy::NONE), Context3DTextureFilter::LINEAR);
  EXPECT_EQ(ShadingMethodBase::getSmoothingFilter(true, Anisotropy::ANISOTROPIC8X), Context3DTextureFilter::ANISOTROPIC8X);
  EXPECT_THROW(ShadingMethodBase::getSmoothingFilter(true, std::nullopt), rt::Error);
}

TEST(ShadingMethodBase, BasesAndRecords) {
  ShadingMethodBase base;
  ShaderRegisterCache cache("");
  auto vo = base.createMethodVO();
  EXPECT_EQ(vo->texturesIndex, 0);
  EXPECT_FALSE(vo->anisotropy);
  EXPECT_TRUE(vo->useLightFallOff);
  // This and fragmentData are filled in before reset() to show that it does not return a record to
  // its fresh state. It sets texturesIndex to -1, where a new record has 0, and gives anisotropy a
  // level, but it leaves these two as they were.
  vo->secondaryTexturesIndex = 3;
  auto data = std::make_shared<std::vector<double>>();
  vo->fragmentData = data;
  vo->reset();
  EXPECT_EQ(vo->texturesIndex, -1);
  EXPECT_EQ(vo->anisotropy, Anisotropy::ANISOTROPIC2X);
  EXPECT_EQ(vo->secondaryTexturesIndex, 3);
  EXPECT_EQ(vo->fragmentData, data);
  EXPECT_EQ(base.getVertexCode(*vo, cache), "");
  LightingMethodBase lighting;
  EXPECT_EQ(lighting.getFragmentPreLightingCode(*vo, cache) + lighting.getFragmentPostLightingCode(*vo, cache, nullptr), "");
  EffectMethodBase effect;
  // The effect base has no neutral result to offer, unlike the lighting base, whose hooks return
  // empty text. An effect that does not override getFragmentCode throws as soon as its code is
  // requested.
  EXPECT_THROW(effect.getFragmentCode(*vo, cache, nullptr), rt::Error);
  EXPECT_EQ(effect.get_assetType(), "effectsMethod");
}

TEST(ShadingMethodBase, TextureChangesInvalidateOnlyWhenTheLineChanges) {
  BasicDiffuseMethod diffuse;
  BasicAmbientMethod ambient;
  BasicSpecularMethod specular;
  BasicNormalMethod normal;
  std::function<void(const std::shared_ptr<BitmapTexture>&)> setters[] = {
      [&](const auto& t) { diffuse.set_texture(t); }, [&](const auto& t) { ambient.set_texture(t); },
      [&](const auto& t) { specular.set_texture(t); }, [&](const auto& t) { normal.set_normalMap(t); }};
  // The order must match that of the setters above, since both arrays are read with the same
  // index.
  ShadingMethodBase* methods[] = {&diffuse, &ambient, &specular, &normal};
  for (int i = 0; i < 4; ++i) {
    auto& set = setters[i];
    auto& m = *methods[i];
    // The steps build on each other and cannot be reordered: each count depends on the texture the
    // step before left in place. The second step assigns a different texture object of the same
    // kind, so the identity of the texture alone does not cause a rebuild.
    EXPECT_EQ(invalidations(m, [&] { set(texture()); }), 1) << i;
    EXPECT_EQ(invalidations(m, [&] { set(texture()); }), 0) << i;
    EXPECT_EQ(invalidations(m, [&] { set(texture(false)); }), 1) << i;
    EXPECT_EQ(invalidations(m, [&] { set(texture(false, Context3DTextureFormat::COMPRESSED)); }), 1) << i;
    EXPECT_EQ(invalidations(m, [&] { set(nullptr); }), 1) << i;
  }
  // This relies on the last step of the loop, which left the normal method without a map.
  EXPECT_FALSE(normal.get_hasOutput());
  EXPECT_TRUE(normal.get_tangentSpace());
}

TEST(ShadingMethodBase, OtherSettingsThatChangeTheProgram) {
  BasicDiffuseMethod diffuse;
  // The threshold is clamped to 0..1, so -0.5 is stored as 0, the value it already had. Only
  // crossing between zero and non-zero changes the program: 0 to 0.3 counts once, 0.3 to 0.6 and
  // 0.6 to 2 (stored as 1) count nothing, and going back to 0 counts once more.
  EXPECT_EQ(invalidations(diffuse, [&] { diffuse.set_alphaThreshold(-0.5); }), 0);
  EXPECT_EQ(diffuse.get_alphaThreshold(), 0);
  EXPECT_EQ(invalidations(diffuse, [&] { diffuse.set_alphaThreshold(0.3); }), 1);
  EXPECT_EQ(invalidations(diffuse, [&] { diffuse.set_alphaThreshold(0.6); }), 0);
  EXPECT_EQ(invalidations(diffuse, [&] { diffuse.set_alphaThreshold(2); }), 0);
  EXPECT_EQ(diffuse.get_alphaThreshold(), 1);
  EXPECT_EQ(invalidations(diffuse, [&] { diffuse.set_alphaThreshold(0); }), 1);
  EXPECT_EQ(invalidations(diffuse, [&] { diffuse.set_useAmbientTexture(false); }), 0);
  EXPECT_EQ(invalidations(diffuse, [&] { diffuse.set_useAmbientTexture(true); }), 1);
  EXPECT_EQ(invalidations(diffuse, [&] { diffuse.set_diffuseColor(0x123456); }), 0);

  BasicSpecularMethod specular;
  // The specular colour behaves like a switch: a change between non-zero colours is only a new
  // constant, while going to black alters the program. Setting black a second time changes
  // nothing.
  EXPECT_EQ(invalidations(specular, [&] { specular.set_specularColor(0x00FF00); }), 0);
  EXPECT_EQ(invalidations(specular, [&] { specular.set_specularColor(0); }), 1);
  EXPECT_EQ(invalidations(specular, [&] { specular.set_specularColor(0); }), 0);
  EXPECT_EQ(invalidations(specular, [&] {
              specular.set_gloss(3);
              specular.set_specular(0.5);
            }),
            0);
}

TEST(ShadingMethodBase, ConstantsFollowTheSettings) {
  auto data = std::make_shared<std::vector<double>>(16, 0.0);
  auto proxy = std::make_shared<q3d::core::managers::Stage3DProxy>();
  auto vo = std::make_shared<MethodVO>();
  vo->fragmentData = data;
  vo->fragmentConstantsIndex = 4;
  vo->numLights = 1;
  // Reads relative to the record's constant offset, so at(0) is element 4 of the buffer. Every
  // method below writes to this same place, so its values must be checked before the next one is
  // activated.
  auto at = [&](int i) { return (*data)[static_cast<std::size_t>(4 + i)]; };

  BasicAmbientMethod ambient;
  ambient.set_ambientColor(0x804020);
  ambient.set_ambient(0.5);
  // The light's ambient is set by hand, as no renderer runs here. With 1 in each channel the
  // expected values are just colour times strength: 0x80 is 128, and 128 / 255 * 0.5 is about
  // 0.251.
  ambient._lightAmbientR = ambient._lightAmbientG = ambient._lightAmbientB = 1;
  ambient.initConstants(*vo);
  ambient.setRenderState(*vo, nullptr, proxy, nullptr);
  EXPECT_DOUBLE_EQ(at(0), 128.0 / 255 * 0.5);
  EXPECT_DOUBLE_EQ(at(2), 32.0 / 255 * 0.5);
  EXPECT_DOUBLE_EQ(at(3), 1.0);

  BasicDiffuseMethod diffuse;
  diffuse.set_diffuseColor(0x336699);
  diffuse.set_diffuseAlpha(0.25);
  diffuse.activate(*vo, proxy);
  // Channels are scaled from 0..255 to 0..1: 0x33 is 51, which gives 0.2, and 0x99 is 153, which
  // gives 0.6. The alpha goes into the fourth constant as it is.
  EXPECT_DOUBLE_EQ(at(0), 51.0 / 255);
  EXPECT_DOUBLE_EQ(at(2), 153.0 / 255);
  EXPECT_DOUBLE_EQ(at(3), 0.25);

  BasicSpecularMethod specular;
  specular.set_specularColor(0x804020);
  specular.set_gloss(20);
  specular.activate(*vo, proxy);
  EXPECT_DOUBLE_EQ(at(0), 128.0 / 255);
  EXPECT_DOUBLE_EQ(at(3), 20);
  specular.set_specular(0.5);
  // A new strength reaches the buffer only with another activate(). Green is 0x40, so 64 / 255 is
  // halved to about 0.125.
  specular.activate(*vo, proxy);
  EXPECT_DOUBLE_EQ(at(1), 64.0 / 255 * 0.5);

  ColorTransformMethod transform;
  // The four multipliers fill the first four constants unchanged. The offsets follow in the next
  // four, divided by 255, so the red offset of 255 is uploaded as 1.
  transform.set_colorTransform(std::make_shared<nme::geom::ColorTransform>(0.5, 0.5, 0.5, 1, 255, 0, 0, 0));
  transform.activate(*vo, proxy);
  EXPECT_DOUBLE_EQ(at(0), 0.5);
  EXPECT_DOUBLE_EQ(at(3), 1);
  EXPECT_DOUBLE_EQ(at(4), 1.0);
  EXPECT_DOUBLE_EQ(at(5), 0);
  // The setter accepts null; the error comes later, when the method is activated.
  transform.set_colorTransform(nullptr);
  EXPECT_THROW(transform.activate(*vo, proxy), rt::Error);
}

TEST(ShadingMethodBase, CopyingSettingsNeedsTheSameKindOfMethod) {
  auto diffuse = std::make_shared<BasicDiffuseMethod>();
  BasicSpecularMethod specular;
  try {
    specular.copyFrom(diffuse);
    // Reached only if the copy went through. Without it, a copyFrom that accepted the wrong kind
    // would pass this test silently.
    ADD_FAILURE() << "copied a diffuse method into a specular one";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.message(), rt::INVALID_CAST);
  }
  EXPECT_THROW(specular.copyFrom(nullptr), rt::Error);
}

TEST(ShadingMethodBase, NormalMapCodeAndLightlessMethods) {
  ShaderRegisterCache cache("");
  cache.reset();
  auto shared = std::make_shared<ShaderRegisterData>();
  shared->uvVarying = reg("v", 0);
  shared->commons = reg("fc", 0);
  BasicNormalMethod normal;
  normal.set_normalMap(texture());
  normal.set_sharedRegisters(shared);
  MethodVO vo;
  // A new record already has texturesIndex 0, so the check for 0 below would prove nothing. After
  // reset() it is -1, and only getFragmentCode can have made it 0.
  vo.reset();
  EXPECT_EQ(normal.getFragmentCode(vo, cache, reg("ft", 3)),
            "tex ft3, v0, fs0 <2d,linear,miplinear,clamp>\nsub ft3.xyz, ft3.xyz, fc0.xxx\t\nnrm ft3.xyz, ft3.xyz\t\t\t\t\t\t\t\n");
  EXPECT_EQ(vo.texturesIndex, 0);

  // Without lights the lighting methods take nothing and write only the albedo.
  BasicSpecularMethod specular;
  BasicDiffuseMethod diffuse;
  specular.set_sharedRegisters(shared);
  diffuse.set_sharedRegisters(shared);
  MethodVO unlit;
  unlit.reset();
  specular.initVO(unlit);
  EXPECT_FALSE(unlit.needsNormals || unlit.needsView);
  EXPECT_EQ(specular.getFragmentPreLightingCode(unlit, cache) + specular.getFragmentPostLightingCode(unlit, cache, reg("ft", 0)), "");
  EXPECT_EQ(diffuse.getFragmentPreLightingCode(unlit, cache), "");
  // The target ft0 was made by hand and not taken from the cache, so it does not count as a
  // registered temporary in the check that follows.
  EXPECT_EQ(diffuse.getFragmentPostLightingCode(unlit, cache, reg("ft", 0)), "mov ft0, fc0\n");
  EXPECT_FALSE(cache.fragmentTemps()->hasRegisteredRegs());
}

}  // namespace
