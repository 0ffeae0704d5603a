// Scenes of the size scripts build (the camera 1200 or more away, lights
// 700 to 1000 away), drawn at the default medium fragment precision and at
// high precision: the two pictures agree pixel by pixel, and the picture
// shows what the effect draws (a highlight, a reflection, a shadow).
// Medium precision holds values up to 65504, so any squared scene distance
// beyond some 256 units that reaches a fragment program shows here.
// Then scenes placed far from the origin or scaled up, against their own
// picture at the origin: a scene coordinate in a fragment program has a
// step of 8 units at 10,000 and is infinite past 65,504.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "SceneFrame.h"
#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/ColorMultiPassMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/lights/shadowmaps/NearDirectionalShadowMapper.h"
#include "q3d/materials/methods/EnvMapMethod.h"
#include "q3d/materials/methods/FilteredShadowMapMethod.h"
#include "q3d/materials/methods/FogMethod.h"
#include "q3d/materials/methods/FresnelSpecularMethod.h"
#include "q3d/materials/methods/HardShadowMapMethod.h"
#include "q3d/materials/methods/NearShadowMapMethod.h"
#include "q3d/materials/methods/SoftShadowMapMethod.h"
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

// A floor 1600 wide under a post 400 high, in the light of a sun that
// falls along (1, −1, 0), whose shadow the floor's method draws: a band 40
// wide from x = 20 to 420. The camera is close on its two long edges,
// where a sample of the depth map decides a pixel.
void sunShadowScene(Frame& f, const std::shared_ptr<MaterialBase>& floor, const std::shared_ptr<DirectionalLight>& light) {
  f.look(250, 350, -500, 250, 0, 0);
  auto& lens = *f.camera->get_lens();
  lens.set_far(4000);
  std::static_pointer_cast<q3d::cameras::lenses::PerspectiveLens>(f.camera->get_lens())->set_fieldOfView(20);
  floor->set_lightPicker(picker({light}));
  f.add(std::make_shared<q3d::primitives::PlaneGeometry>(1600, 1600), floor);
  auto post = f.add(std::make_shared<q3d::primitives::CubeGeometry>(40, 400, 40), std::make_shared<ColorMaterial>(0xFF2020));
  post->moveTo(0, 200, 0);
  f.scene->addChild(light);
}

std::shared_ptr<DirectionalLight> lowSun() {
  auto light = std::make_shared<DirectionalLight>(1, -1, 0);
  light->set_ambient(0.1);
  light->set_specular(0);
  return light;
}

template <class M>
std::function<void(Frame&)> sunShadowed(std::function<std::shared_ptr<ShadowMapMethodBase>(const std::shared_ptr<DirectionalLight>&)> method,
                                        std::function<std::shared_ptr<DirectionalLight>()> light = lowSun) {
  return [method, light](Frame& f) {
    auto sunLight = light();
    auto floor = std::make_shared<M>(0xFFFFFF);
    floor->set_specular(0);
    floor->set_shadowMethod(method(sunLight));
    sunShadowScene(f, floor, sunLight);
  };
}

struct ScaleCase {
  const char* name;
  std::function<void(Frame&)> build;
  // What shows the effect is there (at high precision, or at both).
  std::function<void(const Frame&, const nme::display::BitmapData&)> drawn;
  // Pixels that may differ by more than 8 levels between the precisions.
  int margin = 8;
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

// The post's shadow: the floor point (250, 0, 0) in it, (250, 0, −60)
// and (250, 0, 60) beside it in the sun.
void sunShadow(const Frame& f, const nme::display::BitmapData& p) {
  const auto [sx, sy] = f.pixelOf(250, 0, 0);
  EXPECT_LT(channel(p.getPixel32(sx, sy), 1), 60) << "no shadow at " << sx << "," << sy;
  for (double z : {-60.0, 60.0}) {
    const auto [lx, ly] = f.pixelOf(250, 0, z);
    EXPECT_GT(channel(p.getPixel32(lx, ly), 1), 120) << "no light at " << lx << "," << ly;
  }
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
     pointShadow, 0},
    {"MultiPassHardPointShadow",
     [](Frame& f) {
       auto light = lamp(0, 700, 0);
       auto floor = std::make_shared<ColorMultiPassMaterial>(0xFFFFFF);
       floor->set_specular(0);
       floor->set_shadowMethod(hard(light));
       shadowScene(f, floor, light);
     },
     pointShadow, 0},
    {"HardSunShadow",
     sunShadowed<ColorMaterial>([](const std::shared_ptr<DirectionalLight>& l) { return std::make_shared<HardShadowMapMethod>(l); }),
     sunShadow, 0},
    {"SoftSunShadow",
     sunShadowed<ColorMaterial>([](const std::shared_ptr<DirectionalLight>& l) { return std::make_shared<SoftShadowMapMethod>(l, 8, 3); }),
     sunShadow, 0},
    {"FilteredSunShadow",
     sunShadowed<ColorMaterial>([](const std::shared_ptr<DirectionalLight>& l) { return std::make_shared<FilteredShadowMapMethod>(l); }),
     sunShadow, 0},
    {"NearFilteredSunShadow",
     sunShadowed<ColorMaterial>(
         [](const std::shared_ptr<DirectionalLight>& l) {
           return std::make_shared<NearShadowMapMethod>(std::make_shared<FilteredShadowMapMethod>(l));
         },
         [] {
           auto light = lowSun();
           light->set_shadowMapper(std::make_shared<q3d::lights::shadowmaps::NearDirectionalShadowMapper>());
           return light;
         }),
     sunShadow, 0},
    {"MultiPassHardSunShadow",
     sunShadowed<ColorMultiPassMaterial>([](const std::shared_ptr<DirectionalLight>& l) { return std::make_shared<HardShadowMapMethod>(l); }),
     sunShadow, 0},
    {"MultiPassSoftSunShadow",
     sunShadowed<ColorMultiPassMaterial>(
         [](const std::shared_ptr<DirectionalLight>& l) { return std::make_shared<SoftShadowMapMethod>(l, 8, 3); }),
     sunShadow, 0},
    {"MultiPassFilteredSunShadow",
     sunShadowed<ColorMultiPassMaterial>(
         [](const std::shared_ptr<DirectionalLight>& l) { return std::make_shared<FilteredShadowMapMethod>(l); }),
     sunShadow, 0},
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
    // A shadow is compared on its edge pixel by pixel: it must be there at
    // the default precision too.
    if (k.margin == 0) k.drawn(f, *medium);
  }
  // Medium precision rounds to 11 bits: a few pixels on the edge of a
  // lighting term may fall the other way; a shadow's edge, where a depth
  // sample decides each pixel, has no such margin.
  const int n = differing(*high, *medium, 8);
  EXPECT_LE(n, k.margin) << n << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(AtSampleScale, ScaleScenes, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a scene stands: its points are placed at offset + k × (x, y, z),
// its lengths (and the lens's planes) scaled by k.
struct Placement {
  const char* name;
  double k, ox, oy, oz;
  double len(double d) const { return k * d; }
  void put(q3d::core::base::Object3D& o, double x, double y, double z) const { o.moveTo(ox + k * x, oy + k * y, oz + k * z); }
  std::pair<int, int> pixelOf(const Frame& f, double x, double y, double z) const { return f.pixelOf(ox + k * x, oy + k * y, oz + k * z); }
  void look(Frame& f, double x, double y, double z, double tx, double ty, double tz, double far) const {
    f.look(ox + k * x, oy + k * y, oz + k * z, ox + k * tx, oy + k * ty, oz + k * tz);
    auto& lens = *f.camera->get_lens();
    lens.set_far(k * far);
    lens.set_near(k * 20);
  }
};

const Placement ORIGIN{"Origin", 1, 0, 0, 0};

// d units out, along (0.6, 0, 0.8).
constexpr Placement out(const char* name, double d) { return {name, 1, 0.6 * d, 0, 0.8 * d}; }

const Placement PLACEMENTS[] = {out("At10000", 1e4),    out("At30000", 3e4),          out("At100000", 1e5),
                                out("At1000000", 1e6), {"Scaled100", 100, 0, 0, 0}};

std::shared_ptr<PointLight> lamp(const Placement& at, double x, double y, double z) {
  auto light = lamp(0, 0, 0);
  at.put(*light, x, y, z);
  // A pool of light: full within 300, none past 1400.
  light->set_radius(at.len(300));
  light->set_fallOff(at.len(1400));
  return light;
}

// The floor of shadowScene, placed: a point light 700 above it and the
// cube's hard shadow on it.
template <class M>
void placedShadowScene(Frame& f, const Placement& at, const std::shared_ptr<M>& floor) {
  auto light = lamp(at, 0, 700, 0);
  floor->set_specular(0);
  floor->set_lightPicker(picker({light}));
  // The bias is −1 / (fall-off × epsilon)² on d² / 2 fall-off²: the same
  // share of the distance for the same fall-off × epsilon.
  auto shadow = hard(light);
  shadow->set_epsilon(shadow->get_epsilon() / at.k);
  floor->set_shadowMethod(shadow);
  // Close on the shadow's far edge (x = 466 under the cube's top), where a
  // step of a few units shows.
  at.look(f, 0, 600, -700, 460, 0, 0, 4000);
  std::static_pointer_cast<q3d::cameras::lenses::PerspectiveLens>(f.camera->get_lens())->set_fieldOfView(20);
  at.put(*f.add(std::make_shared<q3d::primitives::PlaneGeometry>(at.len(1600), at.len(1600)), floor), 0, 0, 0);
  auto box = f.add(std::make_shared<q3d::primitives::CubeGeometry>(at.len(200), at.len(200), at.len(200)),
                   std::make_shared<ColorMaterial>(0xFF2020));
  at.put(*box, 100, 300, 0);
  f.scene->addChild(light);
}

// A long unlit ground fading into blue fog from 1000 to 4000 away.
void fogScene(Frame& f, const Placement& at, const std::shared_ptr<MaterialBase>& ground) {
  at.look(f, 0, 300, -1000, 0, 0, 1000, 8000);
  at.put(*f.add(std::make_shared<q3d::primitives::PlaneGeometry>(at.len(4000), at.len(8000)), ground), 0, 0, 3000);
}

template <class M>
void addFog(M& m, const Placement& at) {
  m.addMethod(std::make_shared<FogMethod>(at.len(1000), at.len(4000), 0x3366CC));
}

// The sphere of `sphere`, placed, lit by a point light.
void placedSphere(Frame& f, const Placement& at, const std::shared_ptr<MaterialBase>& material) {
  at.look(f, 0, 300, -1200, 0, 0, 0, 3000);
  auto light = lamp(at, -400, 600, -700);
  material->set_lightPicker(picker({light}));
  at.put(*f.add(std::make_shared<q3d::primitives::SphereGeometry>(at.len(300), 32, 24), material), 0, 0, 0);
  f.scene->addChild(light);
}

struct PlacedCase {
  const char* name;
  std::function<void(Frame&, const Placement&)> build;
  // What shows the effect is there, at the origin.
  std::function<void(const Frame&, const Placement&, const nme::display::BitmapData&)> drawn;
};

void placedPointShadow(const Frame& f, const Placement& at, const nme::display::BitmapData& p) {
  const auto [sx, sy] = at.pixelOf(f, 350, 0, 0);
  const auto [lx, ly] = at.pixelOf(f, 580, 0, 0);
  EXPECT_LT(channel(p.getPixel32(sx, sy), 1), 60) << "no shadow at " << sx << "," << sy;
  EXPECT_GT(channel(p.getPixel32(lx, ly), 1), 120) << "no light at " << lx << "," << ly;
}

void fogged(const Frame& f, const Placement& at, const nme::display::BitmapData& p) {
  const auto [nx, ny] = at.pixelOf(f, 0, 0, 0);
  const auto [fx, fy] = at.pixelOf(f, 0, 0, 6000);
  const std::uint32_t near = p.getPixel32(nx, ny), far = p.getPixel32(fx, fy);
  EXPECT_LT(channel(near, 0) - channel(near, 2), 10) << "fog on the near ground";
  EXPECT_GT(channel(far, 0), 0xCC - 10) << "no fog far off";
  EXPECT_LT(channel(far, 2), 0x33 + 10) << "no fog far off";
}

const PlacedCase PLACED[] = {
    {"PointLitFloorWithHardShadow",
     [](Frame& f, const Placement& at) { placedShadowScene(f, at, std::make_shared<ColorMaterial>(0xFFFFFF)); }, placedPointShadow},
    {"MultiPassPointLitFloorWithHardShadow",
     [](Frame& f, const Placement& at) { placedShadowScene(f, at, std::make_shared<ColorMultiPassMaterial>(0xFFFFFF)); },
     placedPointShadow},
    {"PointLitShinySphere",
     [](Frame& f, const Placement& at) { placedSphere(f, at, shiny(std::make_shared<ColorMaterial>(0x808080))); },
     [](const Frame& f, const Placement&, const nme::display::BitmapData& p) { highlight(f, p); }},
    {"MultiPassPointLitShinySphere",
     [](Frame& f, const Placement& at) { placedSphere(f, at, shiny(std::make_shared<ColorMultiPassMaterial>(0x808080))); },
     [](const Frame& f, const Placement&, const nme::display::BitmapData& p) { highlight(f, p); }},
    {"FoggedGround",
     [](Frame& f, const Placement& at) {
       auto m = std::make_shared<ColorMaterial>(0x808080);
       addFog(*m, at);
       fogScene(f, at, m);
     },
     fogged},
    {"MultiPassFoggedGround",
     [](Frame& f, const Placement& at) {
       auto m = std::make_shared<ColorMultiPassMaterial>(0x808080);
       addFog(*m, at);
       fogScene(f, at, m);
     },
     fogged},
};

void PrintTo(const PlacedCase& c, std::ostream* os) { *os << c.name; }

class FarScenes : public ::testing::TestWithParam<PlacedCase> {
 protected:
  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  }
};

// Far from the origin or scaled up, at either precision, a scene draws as
// it does at the origin: the fragment programs see no scene coordinate.
TEST_P(FarScenes, LookAsAtTheOrigin) {
  const PlacedCase& k = GetParam();
  for (bool high : {false, true}) {
    nme::display::BitmapDataPtr origin;
    {
      Frame f(high);
      k.build(f, ORIGIN);
      origin = f.draw();
      k.drawn(f, ORIGIN, *origin);
    }
    for (const Placement& at : PLACEMENTS) {
      Frame f(high);
      k.build(f, at);
      auto pic = f.draw();
      const int n = differing(*origin, *pic, 8);
      EXPECT_LE(n, 8) << n << " pixels differ " << at.name << (high ? " at high precision" : " at default precision");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Placed, FarScenes, ::testing::ValuesIn(PLACED), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
