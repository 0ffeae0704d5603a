// One material and one effect method give one picture, whichever way the
// material is drawn: a floor lit by one sun under fog of a chosen strength,
// and a sphere reflecting a cube map at a chosen strength, drawn by a
// single-pass material and by a multi-pass one (where the effects pass is
// blended over the light passes), pixel for pixel within 8 levels. So do
// a reflection through a mask and a floor with holes cut out by its
// texture's alpha; a colour transform, which a blend over the lit picture
// cannot give, is refused by the multi-pass material.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "SceneFrame.h"
#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/materials/ColorMaterial.h"
#include "nme/geom/ColorTransform.h"
#include "q3d/core/render/DefaultRenderer.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/TextureMultiPassMaterial.h"
#include "q3d/materials/methods/ColorTransformMethod.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/EnvMapMethod.h"
#include "q3d/materials/methods/FogMethod.h"
#include "q3d/primitives/PlaneGeometry.h"
#include "q3d/primitives/SphereGeometry.h"
#include "q3d/textures/BitmapCubeTexture.h"
#include "q3d/textures/BitmapTexture.h"

namespace {

using namespace scenetest;
using namespace q3d::materials;
using q3d::lights::DirectionalLight;

constexpr std::uint32_t GREY = 0x808080;

std::shared_ptr<MaterialBase> material(bool multiPass) {
  if (!multiPass) {
    auto m = std::make_shared<ColorMaterial>(GREY);
    m->set_specular(0);
    return m;
  }
  auto bitmap = std::make_shared<nme::display::BitmapData>(4, 4, false, 0xFF000000 | GREY);
  auto m = std::make_shared<TextureMultiPassMaterial>(std::make_shared<q3d::textures::BitmapTexture>(bitmap));
  m->set_specular(0);
  return m;
}

void addMethod(MaterialBase& m, const std::shared_ptr<methods::EffectMethodBase>& method) {
  if (auto* single = dynamic_cast<SinglePassMaterialBase*>(&m)) single->addMethod(method);
  if (auto* multi = dynamic_cast<MultiPassMaterialBase*>(&m)) multi->addMethod(method);
}

void light(Frame& f, MaterialBase& m) {
  auto sun = std::make_shared<DirectionalLight>(0, -1, 1);
  sun->set_ambient(0.2);
  m.set_lightPicker(std::make_shared<lightpickers::StaticLightPicker>(std::vector<std::shared_ptr<q3d::lights::LightBase>>{sun}));
  f.scene->addChild(sun);
}

// A floor square to the camera, filling the view, so that every pixel has
// the same projected depth.
void floorOf(Frame& f, const std::shared_ptr<MaterialBase>& m) {
  f.look(0, 0, -1000);
  light(f, *m);
  f.add(std::make_shared<q3d::primitives::PlaneGeometry>(4000, 4000), m)->rotateTo(-90, 0, 0);
}

// Fog on the floor, placed so that its factor there is `strength`.
void fog(Frame& f, MaterialBase& m, double strength) {
  // The projected z of the floor, as the vertex program gives it.
  const auto& vp = f.camera->get_viewProjection()->raw();
  const double z = vp[2] * 0 + vp[6] * 0 + vp[10] * 0 + vp[14];
  const double range = 400;
  addMethod(m, std::make_shared<methods::FogMethod>(z - strength * range, z + (1 - strength) * range, 0x0000FF));
}

void fogged(Frame& f, bool multiPass, double strength) {
  auto m = material(multiPass);
  floorOf(f, m);
  fog(f, *m, strength);
}

std::shared_ptr<q3d::textures::BitmapCubeTexture> sixColours() {
  auto face = [](std::uint32_t argb) { return std::make_shared<nme::display::BitmapData>(16, 16, false, argb); };
  return std::make_shared<q3d::textures::BitmapCubeTexture>(face(0xFFFF0000), face(0xFF00FFFF), face(0xFF00FF00),
                                                            face(0xFFFF00FF), face(0xFF0000FF), face(0xFFFFFF00));
}

// A texture whose left half is `left` and right half `right` (ARGB).
std::shared_ptr<q3d::textures::BitmapTexture> halves(std::uint32_t left, std::uint32_t right) {
  auto bitmap = std::make_shared<nme::display::BitmapData>(16, 16, true, right);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) bitmap->setPixel32(x, y, left);
  return std::make_shared<q3d::textures::BitmapTexture>(bitmap);
}

// The cube reflected in full where a mask is white and not at all where it is black.
void masked(Frame& f, bool multiPass) {
  auto m = material(multiPass);
  floorOf(f, m);
  auto env = std::make_shared<methods::EnvMapMethod>(sixColours(), 1);
  env->set_mask(halves(0xFFFFFFFF, 0xFF000000));
  addMethod(*m, env);
}

constexpr std::uint32_t BACKGROUND = 0x204060;

// A grey floor whose texture is transparent on one half, cut out there by
// the alpha threshold: the background shows through, whatever the effect.
std::shared_ptr<MaterialBase> cutOut(Frame& f, bool multiPass) {
  f.renderer->set_backgroundR((BACKGROUND >> 16 & 0xFF) / 255.0);
  f.renderer->set_backgroundG((BACKGROUND >> 8 & 0xFF) / 255.0);
  f.renderer->set_backgroundB((BACKGROUND & 0xFF) / 255.0);
  auto texture = halves(0xFF000000 | GREY, 0x00000000);
  std::shared_ptr<MaterialBase> m;
  if (multiPass) {
    auto t = std::make_shared<TextureMultiPassMaterial>(texture);
    t->set_alphaThreshold(0.5);
    t->set_specular(0);
    m = t;
  } else {
    auto t = std::make_shared<TextureMaterial>(texture);
    t->set_alphaThreshold(0.5);
    t->set_specular(0);
    m = t;
  }
  floorOf(f, m);
  return m;
}

void reflecting(Frame& f, bool multiPass, double alpha) {
  f.look(0, 100, -400);
  auto m = material(multiPass);
  light(f, *m);
  f.add(std::make_shared<q3d::primitives::SphereGeometry>(150, 32, 24), m);
  addMethod(*m, std::make_shared<methods::EnvMapMethod>(sixColours(), alpha));
}

struct EffectCase {
  const char* name;
  std::function<void(Frame&, bool)> build;
  bool halved = false;  // the effect shows on one half; the other is the lit floor or the background
};

const EffectCase CASES[] = {
    {"FogAtAQuarter", [](Frame& f, bool multi) { fogged(f, multi, 0.25); }},
    {"FogHalfway", [](Frame& f, bool multi) { fogged(f, multi, 0.5); }},
    {"FogAtThreeQuarters", [](Frame& f, bool multi) { fogged(f, multi, 0.75); }},
    {"EnvMapAtPointSix", [](Frame& f, bool multi) { reflecting(f, multi, 0.6); }},
    {"EnvMapThroughAMask", masked, true},
    {"CutOutUnderFog", [](Frame& f, bool multi) { fog(f, *cutOut(f, multi), 0.5); }, true},
    {"CutOutReflecting",
     [](Frame& f, bool multi) { addMethod(*cutOut(f, multi), std::make_shared<methods::EnvMapMethod>(sixColours(), 0.5)); },
     true},
};

void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

class PassModeEffects : public ::testing::TestWithParam<EffectCase> {
 protected:
  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  }
};

nme::display::BitmapDataPtr picture(const EffectCase& c, bool multiPass) {
  Frame f(false);
  c.build(f, multiPass);
  return f.draw();
}

TEST_P(PassModeEffects, MultiPassGivesTheSinglePassPicture) {
  const auto single = picture(GetParam(), false);
  const auto multi = picture(GetParam(), true);
  auto coloured = [](std::uint32_t p) {
    return std::abs(channel(p, 0) - channel(p, 1)) + std::abs(channel(p, 1) - channel(p, 2)) > 20;
  };
  const std::uint32_t centre = single->getPixel32(S / 2, S / 2);
  if (GetParam().halved) {
    // Half the floor takes the effect's colour; the other half is the lit
    // grey floor, or the background where it is cut out.
    auto plain = [&](std::uint32_t p) {
      bool background = true;
      for (int c = 0; c < 3; ++c) background = background && std::abs(channel(p, c) - channel(BACKGROUND, c)) <= 8;
      return background || (!coloured(p) && channel(p, 1) > 60);
    };
    const std::uint32_t left = single->getPixel32(S / 4, S / 2), right = single->getPixel32(3 * S / 4, S / 2);
    EXPECT_NE(plain(left), plain(right)) << std::hex << left << " " << right;
    EXPECT_TRUE(coloured(plain(left) ? right : left)) << std::hex << left << " " << right;
  } else {
    // The effect shows: the grey floor or sphere takes a colour.
    EXPECT_TRUE(coloured(centre)) << std::hex << centre;
  }
  EXPECT_EQ(differing(*single, *multi, 8), 0) << std::hex << "single " << single->getPixel32(3 * S / 4, S / 2) << ", multi "
                                              << multi->getPixel32(3 * S / 4, S / 2);
}

// The colour transform the single-pass material draws, with a negative
// offset among its own, is refused by the multi-pass material where it is
// added, with the reason.
TEST(PassModeColorTransform, TheMultiPassMaterialRefusesIt) {
  if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  auto transformed = [](bool multiPass) {
    auto method = std::make_shared<methods::ColorTransformMethod>();
    method->set_colorTransform(std::make_shared<nme::geom::ColorTransform>(1, 1, 1, 1, 60, -30, 20, 0));
    Frame f(false);
    auto m = material(multiPass);
    floorOf(f, m);
    addMethod(*m, method);
    return f.draw();
  };
  nme::display::BitmapDataPtr plain;
  {
    Frame f(false);
    floorOf(f, material(false));
    plain = f.draw();
  }
  const auto single = transformed(false);
  const std::uint32_t lit = plain->getPixel32(S / 2, S / 2), shown = single->getPixel32(S / 2, S / 2);
  EXPECT_NEAR(channel(shown, 2) - channel(lit, 2), 60, 2) << std::hex << lit << " " << shown;
  EXPECT_NEAR(channel(shown, 1) - channel(lit, 1), -30, 2) << std::hex << lit << " " << shown;
  EXPECT_NEAR(channel(shown, 0) - channel(lit, 0), 20, 2) << std::hex << lit << " " << shown;
  try {
    transformed(true);
    ADD_FAILURE() << "the multi-pass material drew the transform";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("single-pass material"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(OneEffect, PassModeEffects, ::testing::ValuesIn(CASES), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
