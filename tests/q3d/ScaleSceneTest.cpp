// Scenes of the size scripts build (the camera 1200 or more away, lights
// 700 to 1000 away), drawn at the default medium fragment precision and at
// high precision: the two pictures agree pixel by pixel, and the picture
// shows what the effect draws (a highlight, a reflection, a shadow).
// Medium precision holds values up to 65504, so any squared scene distance
// beyond some 256 units that reaches a fragment program shows here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "SceneFrame.h"
#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/ColorMultiPassMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/EnvMapMethod.h"
#include "q3d/materials/methods/FresnelSpecularMethod.h"
#include "q3d/materials/methods/HardShadowMapMethod.h"
#include "q3d/materials/methods/PhongSpecularMethod.h"
#include "q3d/primitives/CubeGeometry.h"
#include "q3d/primitives/PlaneGeometry.h"
#include "q3d/primitives/SphereGeometry.h"
#include "q3d/textures/BitmapCubeTexture.h"
#include "q3d/textures/BitmapTexture.h"

namespace {

using namespace q3d::materials;
using namespace scenetest;
using namespace q3d::materials::methods;
using q3d::lights::DirectionalLight;
using q3d::lights::LightBase;
using q3d::lights::PointLight;
using LightList = std::vector<std::shared_ptr<LightBase>>;

// Distinct colours among the pixels (to tell a picture from a flat fill).
int colours(const nme::display::BitmapData& a) {
  std::vector<std::uint32_t> seen;
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) seen.push_back(a.getPixel32(x, y) & 0xF0F0F0);
  std::sort(seen.begin(), seen.end());
  return static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

int brightest(const nme::display::BitmapData& a) {
  int best = 0;
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) best = std::max(best, channel(a.getPixel32(x, y), 0));
  return best;
}

std::shared_ptr<lightpickers::StaticLightPicker> picker(const LightList& lights) {
  return std::make_shared<lightpickers::StaticLightPicker>(lights);
}

std::shared_ptr<DirectionalLight> sun() {
  auto light = std::make_shared<DirectionalLight>(1, -1, 1);
  light->set_ambient(0.1);
  return light;
}

std::shared_ptr<PointLight> lamp(double x, double y, double z) {
  auto light = std::make_shared<PointLight>();
  light->moveTo(x, y, z);
  light->set_radius(3000);
  light->set_fallOff(4000);
  light->set_ambient(0.1);
  return light;
}

nme::display::BitmapDataPtr filled(int size, std::uint32_t argb) {
  auto b = std::make_shared<nme::display::BitmapData>(size, size, false, argb);
  return b;
}

// Six faces of clearly different colours.
std::shared_ptr<q3d::textures::BitmapCubeTexture> sixColours() {
  return std::make_shared<q3d::textures::BitmapCubeTexture>(filled(16, 0xFFFF0000), filled(16, 0xFF00FFFF), filled(16, 0xFF00FF00),
                                                            filled(16, 0xFFFF00FF), filled(16, 0xFF0000FF), filled(16, 0xFFFFFF00));
}

template <class M>
std::shared_ptr<M> shiny(std::shared_ptr<M> m) {
  m->set_specular(1);
  m->set_gloss(20);
  return m;
}

// A sphere of radius 300 at the origin seen from 1240 away, lit by `lights`.
void sphere(Frame& f, const std::shared_ptr<MaterialBase>& material, const LightList& lights) {
  f.look(0, 300, -1200);
  material->set_lightPicker(picker(lights));
  f.add(std::make_shared<q3d::primitives::SphereGeometry>(300, 32, 24), material);
  for (const auto& l : lights) f.scene->addChild(l);
}

// A floor 1600 wide under a cube, lit by a point light 700 above that
// casts the cube's shadow through the floor's shadow method.
void shadowScene(Frame& f, const std::shared_ptr<MaterialBase>& floor, const std::shared_ptr<PointLight>& light) {
  f.look(0, 900, -1200);
  auto& lens = *f.camera->get_lens();
  lens.set_far(4000);
  floor->set_lightPicker(picker({light}));
  f.add(std::make_shared<q3d::primitives::PlaneGeometry>(1600, 1600), floor);
  auto box = f.add(std::make_shared<q3d::primitives::CubeGeometry>(200, 200, 200), std::make_shared<ColorMaterial>(0xFF2020));
  box->moveTo(100, 300, 0);
  f.scene->addChild(light);
}

struct ScaleCase {
  const char* name;
  std::function<void(Frame&)> build;
  // What shows the effect is there at high precision.
  std::function<void(const Frame&, const nme::display::BitmapData&)> drawn;
};

void highlight(const Frame&, const nme::display::BitmapData& p) { EXPECT_GT(brightest(p), 200) << "no highlight"; }
void reflection(const Frame&, const nme::display::BitmapData& p) { EXPECT_GE(colours(p), 4) << "one flat colour"; }

// A shadow: the floor point (250, 0, 0) lies in the cube's shadow, the
// point (−400, 0, −300) in the light.
void pointShadow(const Frame& f, const nme::display::BitmapData& p) {
  const auto [sx, sy] = f.pixelOf(250, 0, 0);
  const auto [lx, ly] = f.pixelOf(-400, 0, -300);
  EXPECT_LT(channel(p.getPixel32(sx, sy), 1), 60) << "no shadow at " << sx << "," << sy;
  EXPECT_GT(channel(p.getPixel32(lx, ly), 1), 120) << "no light at " << lx << "," << ly;
}

std::shared_ptr<ShadowMapMethodBase> hard(const std::shared_ptr<PointLight>& light) {
  auto m = std::make_shared<HardShadowMapMethod>(light);
  m->set_epsilon(0.01);
  return m;
}

const ScaleCase CASES[] = {
    {"Specular", [](Frame& f) { sphere(f, shiny(std::make_shared<ColorMaterial>(0x808080)), {sun()}); }, highlight},
    {"PhongSpecular",
     [](Frame& f) {
       auto m = shiny(std::make_shared<ColorMaterial>(0x808080));
       m->set_specularMethod(std::make_shared<PhongSpecularMethod>());
       sphere(f, m, {sun()});
     },
     highlight},
    {"FresnelSpecular",
     [](Frame& f) {
       auto m = std::make_shared<ColorMaterial>(0x808080);
       // Half the highlight at normal incidence, so that it shows and
       // still depends on the view.
       auto fresnel = std::make_shared<FresnelSpecularMethod>();
       fresnel->set_normalReflectance(0.5);
       fresnel->set_fresnelPower(1);
       m->set_specularMethod(fresnel);
       sphere(f, shiny(m), {sun()});
     },
     highlight},
    {"PointLightSpecular", [](Frame& f) { sphere(f, shiny(std::make_shared<ColorMaterial>(0x808080)), {lamp(-400, 600, -700)}); },
     highlight},
    {"EnvMap",
     [](Frame& f) {
       auto m = std::make_shared<ColorMaterial>(0x808080);
       m->addMethod(std::make_shared<EnvMapMethod>(sixColours(), 1));
       sphere(f, m, {sun()});
     },
     reflection},
    {"MultiPassSpecular",
     [](Frame& f) { sphere(f, shiny(std::make_shared<ColorMultiPassMaterial>(0x808080)), {sun(), lamp(-400, 600, -700)}); },
     highlight},
    {"MultiPassNormalMapSpecular",
     [](Frame& f) {
       auto m = shiny(std::make_shared<ColorMultiPassMaterial>(0x808080));
       m->set_normalMap(std::make_shared<q3d::textures::BitmapTexture>(filled(4, 0xFF8080FF)));
       sphere(f, m, {lamp(-400, 600, -700)});
     },
     highlight},
    {"HardPointShadow",
     [](Frame& f) {
       auto light = lamp(0, 700, 0);
       auto floor = std::make_shared<ColorMaterial>(0xFFFFFF);
       floor->set_specular(0);
       floor->set_shadowMethod(hard(light));
       shadowScene(f, floor, light);
     },
     pointShadow},
    {"MultiPassHardPointShadow",
     [](Frame& f) {
       auto light = lamp(0, 700, 0);
       auto floor = std::make_shared<ColorMultiPassMaterial>(0xFFFFFF);
       floor->set_specular(0);
       floor->set_shadowMethod(hard(light));
       shadowScene(f, floor, light);
     },
     pointShadow},
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaleScenes : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  }
};

TEST_P(ScaleScenes, LookTheSameAtDefaultAndHighPrecision) {
  const ScaleCase& k = GetParam();
  nme::display::BitmapDataPtr high, medium;
  {
    Frame f(true);
    k.build(f);
    high = f.draw();
    k.drawn(f, *high);
  }
  {
    Frame f(false);
    k.build(f);
    medium = f.draw();
  }
  // Medium precision rounds to 11 bits: a few pixels on an edge may fall
  // the other way.
  const int n = differing(*high, *medium, 8);
  EXPECT_LE(n, 8) << n << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(AtSampleScale, ScaleScenes, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
