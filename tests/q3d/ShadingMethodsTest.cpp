// The shading methods beyond the basic ones, without a GPU: what their
// settings change in the program, what the composites hand to the methods
// they wrap, and the registers and constants they take.

#include <gtest/gtest.h>

#include <functional>

#include "ShaderTestSupport.h"
#include "nme/display/BitmapData.h"
#include "q3d/events/ShadingMethodEvent.h"
#include "q3d/materials/methods/CompositeDiffuseMethod.h"
#include "q3d/materials/methods/EnvMapMethod.h"
#include "q3d/materials/methods/FresnelSpecularMethod.h"
#include "q3d/materials/methods/PhongSpecularMethod.h"
#include "q3d/materials/methods/SimpleWaterNormalMethod.h"
#include "q3d/materials/methods/TerrainDiffuseMethod.h"
#include "q3d/textures/BitmapCubeTexture.h"
#include "q3d/textures/BitmapTexture.h"

namespace {

using namespace shadertest;
using nme::display3D::Context3DTextureFormat;
using q3d::textures::BitmapTexture;

std::shared_ptr<q3d::textures::BitmapCubeTexture> cube(bool mipmaps = true,
                                                       Context3DTextureFormat format = Context3DTextureFormat::BGRA) {
  // One small bitmap serves as all six faces, since only the generated text matters. The mip flag
  // and format are then overwritten on the finished texture: they change what it reports, not its
  // pixels.
  auto face = std::make_shared<nme::display::BitmapData>(4, 4, false, 0x404040);
  auto t = std::make_shared<q3d::textures::BitmapCubeTexture>(face, face, face, face, face, face);
  t->_hasMipmaps = mipmaps;
  t->_format = format;
  return t;
}

// The arguments are numbers of lights of each type. Both source settings are ALL, so that diffuse
// and specular alike take everything the caller asks for.
Options lights(int directional, int point = 0, int probes = 0) {
  Options o;
  o.directional = directional;
  o.point = point;
  o.probes = probes;
  o.diffuseSources = o.specularSources = LightSources::ALL;
  return o;
}

// A hook that marks each light it runs for.
LightingMethodBase::ModulateMethod marker(const char* mark) {
  // The emitted instruction moves a component onto itself, so it leaves the result alone, and the
  // trailing comment gives the tests something to count. The hook keeps only the pointer to the
  // mark, which must therefore outlive it, as a string literal does.
  return [mark](MethodVO&, const ShaderRegisterElementPtr& target, ShaderRegisterCache&, const ShaderRegisterDataPtr&) {
    return "mov " + target + ".w, " + target + ".w // " + mark + "\n";
  };
}

TEST(CompositeMethods, SettingsAreTheWrappedMethods) {
  auto fresnel = std::make_shared<FresnelSpecularMethod>();
  // Refers to the object the composite holds, so it stays valid only while that base method is in
  // place. The settings are made on the composite and read back here, which shows that they are
  // passed on.
  const auto& spec = *fresnel->get_baseMethod();
  fresnel->set_specularColor(0xFF2000);
  fresnel->set_gloss(12);
  fresnel->set_specular(0.4);
  auto map = texture();
  fresnel->set_texture(map);
  EXPECT_EQ(spec.get_specularColor(), 0xFF2000u);
  EXPECT_EQ(spec.get_gloss(), 12);
  EXPECT_EQ(spec.get_specular(), 0.4);
  EXPECT_EQ(spec.get_texture(), map);
  // Reading through the composite gives the wrapped method's value too, so the two cannot
  // disagree.
  EXPECT_EQ(fresnel->get_specularColor(), 0xFF2000u);

  auto composite = std::make_shared<CompositeDiffuseMethod>();
  const auto& diffuse = *composite->get_baseMethod();
  composite->set_diffuseColor(0x336699);
  composite->set_diffuseAlpha(0.5);
  composite->set_useAmbientTexture(true);
  composite->set_alphaThreshold(0.25);
  EXPECT_EQ(diffuse.get_diffuseColor(), 0x336699u);
  EXPECT_EQ(diffuse.get_diffuseAlpha(), 0.5);
  EXPECT_TRUE(diffuse.get_useAmbientTexture());
  EXPECT_EQ(diffuse.get_alphaThreshold(), 0.25);
  EXPECT_TRUE(composite->get_useAmbientTexture());
}

TEST(CompositeMethods, ANewBaseMethodCarriesTheHookAndTheInvalidations) {
  auto first = std::make_shared<BasicSpecularMethod>();
  auto fresnel = std::make_shared<FresnelSpecularMethod>(true, first);
  auto second = std::make_shared<PhongSpecularMethod>();
  // Swapping the base method counts as one invalidation by itself, since the wrapped method writes
  // part of the program.
  EXPECT_EQ(invalidations(*fresnel, [&] { fresnel->set_baseMethod(second); }), 1);
  // The hook has to leave the old method, or it would go on adding the composite's term wherever
  // that method is used next.
  EXPECT_EQ(first->_modulateMethod, nullptr);
  EXPECT_NE(second->_modulateMethod, nullptr);
  // Only the method wrapped now speaks for the composite.
  EXPECT_EQ(invalidations(*fresnel, [&] { first->invalidateShaderProgram(); }), 0);
  EXPECT_EQ(invalidations(*fresnel, [&] { second->invalidateShaderProgram(); }), 1);

  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->set_specularMethod(fresnel);
  auto c = compile<SuperShaderCompiler>(setup, lights(1));
  EXPECT_NE(c->get_fragmentLightCode().find("pow "), std::string::npos);

  // A diffuse composite's script-free hook moves the same way.
  auto composite = std::make_shared<CompositeDiffuseMethod>(marker("hook"));
  auto other = std::make_shared<BasicDiffuseMethod>();
  composite->set_baseMethod(other);
  setup->set_diffuseMethod(composite);
  c = compile<SuperShaderCompiler>(setup, lights(2));
  // Two directional lights give two marks: the hook was handed to the replacement method and runs
  // once for each light.
  EXPECT_EQ(count(c->get_fragmentLightCode(), "// hook"), 2);
}

TEST(CompositeMethods, AWrappedMethodOutlivingItsCompositeForgetsIt) {
  auto base = std::make_shared<BasicSpecularMethod>();
  {
    // The block ends the composite's life while the base method lives on outside it. The composite
    // must take back its hook and its listener as it is destroyed, because both lead to an object
    // that is then gone.
    auto fresnel = std::make_shared<FresnelSpecularMethod>(true, base);
    EXPECT_NE(base->_modulateMethod, nullptr);
  }
  EXPECT_EQ(base->_modulateMethod, nullptr);
  base->invalidateShaderProgram();  // no listener left behind

  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->set_specularMethod(base);
  auto c = compile<SuperShaderCompiler>(setup, lights(1));
  // With one light, a hook left behind would add a second pow, as each light gains one from the
  // fresnel term.
  EXPECT_EQ(count(c->get_fragmentLightCode(), "pow "), 1);  // the gloss only
}

TEST(FresnelSpecularMethod, TheTermScalesEachLightButNoProbe) {
  // Each light gains the term's clamp of the cosine and its pow; probes
  // gain nothing.
  for (int probes : {0, 2}) {
    SCOPED_TRACE(probes);
    auto plain = std::make_shared<ShaderMethodSetup>();
    auto withTerm = std::make_shared<ShaderMethodSetup>();
    withTerm->set_specularMethod(std::make_shared<FresnelSpecularMethod>());
    // The plain program has pow and sat instructions of its own, so the test compares against it
    // instead of a fixed number. Two directional lights and one point light make 3 extra of each,
    // and adding two probes must leave that at 3.
    const std::string before = compile<SuperShaderCompiler>(plain, lights(2, 1, probes))->get_fragmentLightCode();
    const std::string code = compile<SuperShaderCompiler>(withTerm, lights(2, 1, probes))->get_fragmentLightCode();
    EXPECT_EQ(count(code, "pow "), count(before, "pow ") + 3) << code;
    EXPECT_EQ(count(code, "sat "), count(before, "sat ") + 3) << code;
  }
}

TEST(EnvMapMethod, AnotherMapRebuildsOnlyWhenItsSamplingLineChanges) {
  struct Case {
    const char* name;
    bool mipmaps;
    Context3DTextureFormat format;
    int rebuilds;
  } cases[] = {
      {"same kind", true, Context3DTextureFormat::BGRA, 0},
      {"no mip levels", false, Context3DTextureFormat::BGRA, 1},
      {"compressed", true, Context3DTextureFormat::COMPRESSED, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts with a new method and the default map, with mip levels and in BGRA, so the
    // rebuild counts do not depend on the order of the cases.
    EnvMapMethod method(cube());
    EXPECT_EQ(invalidations(method, [&] { method.set_envMap(cube(k.mipmaps, k.format)); }), k.rebuilds);
  }
}

TEST(SimpleWaterNormalMethod, WithoutASecondMapTheFirstServesTwice) {
  auto first = texture();
  auto water = std::make_shared<SimpleWaterNormalMethod>(first, nullptr);
  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->set_normalMethod(water);
  // Compiling has to come before the sampler is looked up below, because it is what fills in the
  // method's texturesIndex.
  auto c = compile<SuperShaderCompiler>(setup, lights(1));
  const std::string code = c->get_fragmentLightCode();
  const std::string sampler = registerText(std::make_shared<ShaderRegisterElement>("fs", setup->_normalMethodVO->texturesIndex));
  // The comma before the name and the bracket after it tie the match to a sampling line and to the
  // complete register name, so fs1 would not be found inside fs10. Two matches mean that one
  // sampler is read twice.
  EXPECT_EQ(count(code, ", " + sampler + " <"), 2) << code;

  // The program changes when the map sampled second becomes another texture
  // or one of another kind, not when a like one replaces it.
  struct Case {
    const char* name;
    std::shared_ptr<BitmapTexture> second;
    int rebuilds;
  } cases[] = {
      {"the first map again", first, 0},
      {"another map", texture(), 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(invalidations(*water, [&] { water->set_secondaryNormalMap(k.second); }), k.rebuilds);
    // Returns to having no second map, so that each case starts from the same state. It stands
    // outside the counted call, and whatever it invalidates is not added to the case's number.
    water->set_secondaryNormalMap(nullptr);
  }
  water->set_secondaryNormalMap(texture());
  c = compile<SuperShaderCompiler>(setup, lights(1));
  // The method now has a second map of its own. Replacing it with one of the same kind keeps the
  // sampling line, while a map without mip levels changes the line and so the program.
  EXPECT_EQ(invalidations(*water, [&] { water->set_secondaryNormalMap(texture()); }), 0);
  EXPECT_EQ(invalidations(*water, [&] { water->set_secondaryNormalMap(texture(false)); }), 1);
}

TEST(TerrainDiffuseMethod, TheBlendMapClampsWhileTheLayersRepeat) {
  auto terrain = std::make_shared<TerrainDiffuseMethod>(std::vector<TerrainDiffuseMethod::TexturePtr>{texture(), texture()}, texture(),
                                                        std::make_shared<std::vector<double>>(std::vector<double>{2, 4, 8}));
  auto setup = std::make_shared<ShaderMethodSetup>();
  setup->set_diffuseMethod(terrain);
  terrain->set_texture(texture());
  auto c = compile<SuperShaderCompiler>(setup, lights(1));
  // The two pieces of code are joined so that the counts cover every sampling line, whichever
  // piece it was written to.
  const std::string code = c->get_fragmentPostLightCode() + c->get_fragmentLightCode();
  // The base map and two layers repeat, the blend map clamps.
  EXPECT_EQ(count(code, ",wrap>"), 3) << code;
  // Three wrapping lines and one clamping line make four, one for each texture. Both modes occur
  // in a single program, so the method must choose the mode for each map and cannot rely on one
  // repeat setting for all of them.
  EXPECT_EQ(count(code, ",clamp>"), 1) << code;
}

}  // namespace
