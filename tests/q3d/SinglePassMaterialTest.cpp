// Single-pass materials: their screen pass and its methods behind the
// material's properties, blending rules, the default material, sprite
// sheets, and the sky box and segment materials.

#include "MaterialTestSupport.h"
#include "nme/display/BitmapData.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/SegmentMaterial.h"
#include "q3d/materials/SpriteSheetMaterial.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/methods/BasicAmbientMethod.h"
#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "q3d/materials/methods/BasicSpecularMethod.h"
#include "q3d/materials/passes/DepthMapPass.h"
#include "q3d/materials/passes/DistanceMapPass.h"
#include "q3d/materials/passes/SegmentPass.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/materials/utils/DefaultMaterialManager.h"
#include "q3d/textures/BitmapTexture.h"
#include "support/TestUtil.h"

namespace mattest {
namespace {

using nme::display::BlendMode;
using q3d::materials::ColorMaterial;
using q3d::materials::TextureMaterial;
using BF = nme::display3D::Context3DBlendFactor;

// Each call builds a new opaque 4×4 bitmap and a new texture around it, so two results never
// compare equal. The tests below rely on that: they check which texture a material holds by
// pointer, not by its pixels.
std::shared_ptr<q3d::textures::BitmapTexture> texture(unsigned colour = 0x808080) {
  return std::make_shared<q3d::textures::BitmapTexture>(std::make_shared<nme::display::BitmapData>(4, 4, false, colour));
}

TEST(SinglePassMaterial, ANewMaterialHasItsScreenPassAndDefaultMethods) {
  TextureMaterial m;
  EXPECT_EQ(m.get_numPasses(), 1);
  EXPECT_FALSE(m.get_alphaBlending() || m.get_requiresBlending());
  EXPECT_EQ(m.get_numMethods(), 0);
  EXPECT_TRUE(m.get_enableLightFallOff());
  EXPECT_EQ(m.get_specularLightSources(), 1);
  EXPECT_EQ(m.get_diffuseLightSources(), 3);
  // The four shading methods exist from the start, while the shadow method and the colour
  // transform stay null until something sets them. Alpha must therefore read as 1 without a
  // transform to take it from.
  EXPECT_TRUE(m.get_ambientMethod() && m.get_diffuseMethod() && m.get_normalMethod() && m.get_specularMethod());
  EXPECT_EQ(m.get_shadowMethod(), nullptr);
  EXPECT_EQ(m.get_colorTransform(), nullptr);
  EXPECT_DOUBLE_EQ(m.get_alpha(), 1);
}

TEST(SinglePassMaterial, BlendingFollowsTheModeAlphaAndTransform) {
  TextureMaterial m(texture());
  // The reference stays valid through the test and shows the pass as each setter on the material
  // leaves it, so the checks below see the state that drawing would use.
  auto& pass = *m.screenPass();
  m.set_alphaBlending(true);
  // Alpha blending changes the factors on the pass only; the material goes on reporting NORMAL as
  // its blend mode.
  EXPECT_EQ(pass.get_blendFactorDest(), BF::ONE_MINUS_SOURCE_ALPHA);  // LAYER
  EXPECT_TRUE(pass.get_preserveAlpha());
  EXPECT_EQ(m.get_blendMode(), BlendMode::NORMAL);
  m.set_alphaBlending(false);
  EXPECT_FALSE(pass.get_enableBlending());
  EXPECT_FALSE(pass.get_preserveAlpha());
  m.set_blendMode(BlendMode::ADD);
  EXPECT_EQ(pass.get_blendFactorDest(), BF::ONE);
  // Back to NORMAL before the alpha checks, which expect no blending at alpha 1 and so must not
  // start from ADD.
  m.set_blendMode(BlendMode::NORMAL);

  // alpha is clamped and lives in the colour transform.
  m.set_alpha(1);
  // Setting alpha creates the transform even when the value is 1, but an opaque transform must not
  // turn blending on.
  ASSERT_TRUE(m.get_colorTransform());
  EXPECT_FALSE(m.get_requiresBlending());
  EXPECT_FALSE(pass.get_enableBlending());
  m.set_alpha(1.5);
  EXPECT_DOUBLE_EQ(m.get_alpha(), 1);
  m.set_alpha(-0.2);
  EXPECT_DOUBLE_EQ(m.get_alpha(), 0);
  m.set_alpha(0.5);
  EXPECT_TRUE(m.get_requiresBlending());
  EXPECT_TRUE(pass.get_preserveAlpha());
  // Half alpha gives the pass the same destination factor as set_alphaBlending(true) did, again
  // with the mode still NORMAL.
  EXPECT_EQ(pass.get_blendFactorDest(), BF::ONE_MINUS_SOURCE_ALPHA);
  EXPECT_EQ(m.get_blendMode(), BlendMode::NORMAL);

  // A transparent transform set directly is drawn blended at once, as it
  // is sorted among the blended materials at once.
  TextureMaterial t(texture());
  // The fourth argument is the alpha multiplier. A fresh material is used so that no blending can
  // be left over from the steps above.
  t.set_colorTransform(std::make_shared<nme::geom::ColorTransform>(1, 1, 1, 0.5));
  EXPECT_TRUE(t.get_requiresBlending());
  EXPECT_TRUE(t.screenPass()->get_enableBlending());
}

TEST(SinglePassMaterial, ForwardsToTheMethodsAndTheDepthPasses) {
  TextureMaterial m(texture());
  // One setter has to reach three places: the diffuse method for the screen pass, and the depth
  // and distance passes, so that all of them cut the texture out at the same alpha.
  m.set_alphaThreshold(0.5);
  EXPECT_DOUBLE_EQ(m.get_diffuseMethod()->get_alphaThreshold(), 0.5);
  EXPECT_DOUBLE_EQ(m.depthPass()->get_alphaThreshold(), 0.5);
  EXPECT_DOUBLE_EQ(m.distancePass()->get_alphaThreshold(), 0.5);
  EXPECT_TRUE(m.hasDepthAlphaThreshold());

  auto ambient = texture();
  m.set_ambientTexture(ambient);
  EXPECT_EQ(m.get_ambientMethod()->get_texture(), ambient);
  m.set_ambientTexture(nullptr);
  EXPECT_EQ(m.get_ambientMethod()->get_texture(), nullptr);

  m.set_gloss(20);
  EXPECT_DOUBLE_EQ(m.get_gloss(), 20);
  // Gloss was 20 a moment ago, so reading 0 now shows that the value lives in the method and the
  // material keeps no copy. Without a method, setting the specular strength is quietly ignored,
  // but assigning a map is an error.
  m.set_specularMethod(nullptr);
  EXPECT_DOUBLE_EQ(m.get_gloss(), 0);
  EXPECT_DOUBLE_EQ(m.get_specular(), 0);
  EXPECT_NO_THROW(m.set_specular(3));
  EXPECT_EQ(qntest::errorOf([&] { m.set_specularMap(texture()); }),
            "No specular method was set to assign the specularGlossMap to");
}

TEST(SinglePassMaterial, ColorMaterialKeepsItsColourAndAlphaInTheDiffuseMethod) {
  ColorMaterial plain;
  EXPECT_EQ(plain.get_color(), 0xCCCCCCu);
  EXPECT_DOUBLE_EQ(plain.get_alpha(), 1);
  EXPECT_FALSE(plain.get_requiresBlending());
  // An alpha below 1 given to the constructor must already switch the pass to blending, with no
  // later setter call. Setting 2 is clamped to 1, which ends the need to blend.
  ColorMaterial red(0xFF0000, 0.3);
  EXPECT_EQ(red.get_diffuseMethod()->get_diffuseColor(), 0xFF0000u);
  EXPECT_TRUE(red.get_requiresBlending());
  EXPECT_TRUE(red.screenPass()->get_enableBlending());
  red.set_alpha(2);
  EXPECT_DOUBLE_EQ(red.get_alpha(), 1);
  EXPECT_FALSE(red.get_requiresBlending());
}

TEST(SinglePassMaterial, DefaultMaterialIsAnUnsmoothedCheckerShared) {
  using q3d::materials::utils::DefaultMaterialManager;
  auto material = DefaultMaterialManager::getDefaultMaterial();
  EXPECT_EQ(DefaultMaterialManager::getDefaultMaterial(), material);
  EXPECT_EQ(material->get_texture(), DefaultMaterialManager::getDefaultTexture());
  EXPECT_EQ(material->get_name(), "defaultMaterial");
  EXPECT_FALSE(material->get_smooth() || material->get_mipmap() || material->get_repeat());
  auto bmp = DefaultMaterialManager::getDefaultTexture()->get_bitmapData();
  // Pixels are white where x + y is odd: (1, 0) and (0, 1) are white, (0, 0) and (1, 1) black.
  EXPECT_EQ(bmp->getPixel(0, 0), 0u);
  EXPECT_EQ(bmp->getPixel(1, 0), 0xFFFFFFu);
  EXPECT_EQ(bmp->getPixel(0, 1), 0xFFFFFFu);
  EXPECT_EQ(bmp->getPixel(1, 1), 0u);
  // This step comes last because the manager is shared state: once the texture is replaced, the
  // manager's texture and the shared material's differ, and the equality checked above no longer
  // holds.
  auto old = DefaultMaterialManager::getDefaultTexture();
  DefaultMaterialManager::createDefaultTexture();
  EXPECT_NE(DefaultMaterialManager::getDefaultTexture(), old);
  EXPECT_EQ(material->get_texture(), old);  // the material keeps what it draws with
}

TEST(SinglePassMaterial, SpriteSheetsSwapTheirTexturesByIndex) {
  using q3d::materials::SpriteSheetMaterial;
  SpriteSheetMaterial::TextureList d{texture(1), texture(2), texture(3)}, n{texture(4), texture(5), texture(6)};
  SpriteSheetMaterial sheet(d, {}, {});
  EXPECT_EQ(sheet.get_texture(), d[0]);
  // swap reports whether the frame changed: going to 2 is a change, asking for 2 again is not.
  // Without an argument it goes to frame 0.
  EXPECT_TRUE(sheet.swap(2));
  EXPECT_EQ(sheet.get_texture(), d[2]);
  EXPECT_FALSE(sheet.swap(2));
  EXPECT_TRUE(sheet.swap());
  EXPECT_EQ(sheet.get_texture(), d[0]);
  EXPECT_TRUE(sheet.swap(5));  // past the end: no texture
  EXPECT_EQ(sheet.get_texture(), nullptr);

  SpriteSheetMaterial mapped(d, n, {});
  EXPECT_EQ(mapped.get_normalMap(), n[0]);
  // Index 7 is past the three normal maps, so the map is cleared, as the texture was above.
  mapped.swap(7);
  EXPECT_EQ(mapped.get_normalMap(), nullptr);
  mapped.swap(1);  // a frame without a map does not end the swapping of maps
  EXPECT_EQ(mapped.get_normalMap(), n[1]);

  // Two diffuse textures against three normal maps are refused. An empty list of normals is exempt
  // from the count, as the first sheet shows.
  EXPECT_EQ(qntest::errorOf([&] { SpriteSheetMaterial bad({d[0], d[1]}, n, {}); }),
            "The amount of normals bitmapDatas must be same as the amount of diffuses param!");
  EXPECT_EQ(qntest::errorOf([&] { SpriteSheetMaterial none({}, {}, {}); }),
            "you must pass at least one bitmapdata into diffuses param!");
}

TEST(SinglePassMaterial, SegmentMaterialDrawsBothSidesWithItsThickness) {
  q3d::materials::SegmentMaterial segments;
  EXPECT_EQ(segments.get_numPasses(), 1);
  EXPECT_TRUE(segments.get_bothSides());
  // The setting is checked on the material and on its pass, since the two are read separately.
  EXPECT_TRUE(segments._screenPass->get_bothSides());
  EXPECT_DOUBLE_EQ(segments._screenPass->get_thickness(), 1.25);
}

}  // namespace
}  // namespace mattest
