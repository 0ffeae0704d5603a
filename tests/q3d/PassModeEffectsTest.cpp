// One material and one effect method give one picture, whichever way the
// material is drawn: a floor lit by one sun under fog of a chosen strength,
// and a sphere reflecting a cube map at a chosen strength, drawn by a
// single-pass material and by a multi-pass one (where the effects pass is
// blended over the light passes), pixel for pixel within 8 levels.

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
#include "q3d/materials/TextureMultiPassMaterial.h"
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
// the same projected depth; the fog is placed so that its factor there is
// `strength`.
void fogged(Frame& f, bool multiPass, double strength) {
  f.look(0, 0, -1000);
  auto m = material(multiPass);
  light(f, *m);
  auto floor = f.add(std::make_shared<q3d::primitives::PlaneGeometry>(4000, 4000), m);
  floor->rotateTo(-90, 0, 0);
  // The projected z of the floor, as the vertex program gives it.
  const auto& vp = f.camera->get_viewProjection()->raw();
  const double z = vp[2] * 0 + vp[6] * 0 + vp[10] * 0 + vp[14];
  const double range = 400;
  addMethod(*m, std::make_shared<methods::FogMethod>(z - strength * range, z + (1 - strength) * range, 0x0000FF));
}

std::shared_ptr<q3d::textures::BitmapCubeTexture> sixColours() {
  auto face = [](std::uint32_t argb) { return std::make_shared<nme::display::BitmapData>(16, 16, false, argb); };
  return std::make_shared<q3d::textures::BitmapCubeTexture>(face(0xFFFF0000), face(0xFF00FFFF), face(0xFF00FF00),
                                                            face(0xFFFF00FF), face(0xFF0000FF), face(0xFFFFFF00));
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
};

const EffectCase CASES[] = {
    {"FogAtAQuarter", [](Frame& f, bool multi) { fogged(f, multi, 0.25); }},
    {"FogHalfway", [](Frame& f, bool multi) { fogged(f, multi, 0.5); }},
    {"FogAtThreeQuarters", [](Frame& f, bool multi) { fogged(f, multi, 0.75); }},
    {"EnvMapAtPointSix", [](Frame& f, bool multi) { reflecting(f, multi, 0.6); }},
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
  // The effect shows: the grey floor or sphere takes a colour.
  const std::uint32_t centre = single->getPixel32(S / 2, S / 2);
  EXPECT_GT(std::abs(channel(centre, 0) - channel(centre, 1)) + std::abs(channel(centre, 1) - channel(centre, 2)), 20)
      << std::hex << centre;
  EXPECT_EQ(differing(*single, *multi, 8), 0) << std::hex << "single " << centre << ", multi " << multi->getPixel32(S / 2, S / 2);
}

INSTANTIATE_TEST_SUITE_P(OneEffect, PassModeEffects, ::testing::ValuesIn(CASES), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
