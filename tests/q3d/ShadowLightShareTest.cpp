// A floor lit by a sun and a point light, with a shadow method for the
// point light: the shadow takes away the point light's own light and no
// other, in one pass and in several, and the sun stays on the floor
// whatever shadows it casts for other materials.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "SceneFrame.h"
#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/ColorMultiPassMaterial.h"
#include "q3d/materials/TextureMultiPassMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/HardShadowMapMethod.h"
#include "q3d/primitives/CubeGeometry.h"
#include "q3d/primitives/PlaneGeometry.h"
#include "q3d/textures/BitmapTexture.h"

namespace {

using namespace scenetest;
using namespace q3d::materials;
using q3d::lights::DirectionalLight;
using q3d::lights::LightBase;
using q3d::lights::PointLight;
using LightList = std::vector<std::shared_ptr<LightBase>>;

// The floor's kinds of material, white.
enum class Kind { Single, MultiPass, TextureMultiPass };

std::shared_ptr<MaterialBase> white(Kind kind) {
  switch (kind) {
    case Kind::Single: {
      auto m = std::make_shared<ColorMaterial>(0xFFFFFF);
      m->set_specular(0);
      return m;
    }
    case Kind::MultiPass: {
      auto m = std::make_shared<ColorMultiPassMaterial>(0xFFFFFF);
      m->set_specular(0);
      return m;
    }
    case Kind::TextureMultiPass: {
      auto bitmap = std::make_shared<nme::display::BitmapData>(4, 4, false, 0xFFFFFFFF);
      auto m = std::make_shared<TextureMultiPassMaterial>(std::make_shared<q3d::textures::BitmapTexture>(bitmap));
      m->set_specular(0);
      return m;
    }
  }
  return nullptr;
}

void setShadowMethod(MaterialBase& m, const std::shared_ptr<methods::ShadowMapMethodBase>& method) {
  if (auto* single = dynamic_cast<SinglePassMaterialBase*>(&m)) single->set_shadowMethod(method);
  if (auto* multi = dynamic_cast<MultiPassMaterialBase*>(&m)) multi->set_shadowMethod(method);
}

const char* name(Kind kind) {
  return kind == Kind::Single ? "single pass" : kind == Kind::MultiPass ? "multi pass" : "texture multi pass";
}

// What the scene holds.
struct Lighting {
  Kind kind = Kind::Single;
  bool lamp = true;           // the point light lights the floor
  bool lampShadow = true;     // the floor has a shadow method for it
  bool occluder = false;      // a box between the point light and the floor
  bool sunCasts = false;      // the sun casts shadows ...
  bool sunShadowElsewhere = false;  // ... for another material's shadow method
  bool fallOff = true;              // the point light fades out at its fall-off
};

// A floor 6000 across seen from above and behind, lit by a sun (diffuse
// 0.4 on the floor everywhere) and by a point light 400 above the origin
// whose light is full within 600 and gone at 700; an optional box to the
// side of the light shadows the floor around (300, 0, 0).
void build(Frame& f, const Lighting& s) {
  f.look(0, 1800, -1500, 0, 0, 600);
  f.camera->get_lens()->set_far(8000);
  auto sun = std::make_shared<DirectionalLight>(0.3, -1, 0.5);
  sun->set_diffuse(0.4);
  sun->set_ambient(0.1);
  sun->set_specular(0);
  auto lamp = std::make_shared<PointLight>();
  lamp->moveTo(0, 400, 0);
  lamp->set_radius(600);
  lamp->set_fallOff(700);
  lamp->set_diffuse(0.4);
  lamp->set_ambient(0);
  lamp->set_specular(0);
  if (s.sunCasts) sun->set_castsShadows(true);

  auto floor = white(s.kind);
  if (auto* single = dynamic_cast<SinglePassMaterialBase*>(floor.get())) single->set_enableLightFallOff(s.fallOff);
  if (auto* multi = dynamic_cast<MultiPassMaterialBase*>(floor.get())) multi->set_enableLightFallOff(s.fallOff);
  LightList lights{sun};
  if (s.lamp) lights.push_back(lamp);
  floor->set_lightPicker(std::make_shared<lightpickers::StaticLightPicker>(lights));
  if (s.lampShadow) setShadowMethod(*floor, std::make_shared<methods::HardShadowMapMethod>(lamp));
  f.add(std::make_shared<q3d::primitives::PlaneGeometry>(6000, 6000), floor);

  if (s.occluder) {
    auto box = f.add(std::make_shared<q3d::primitives::CubeGeometry>(60, 60, 60), std::make_shared<ColorMaterial>(0x2020FF));
    box->moveTo(150, 200, 0);
  }
  if (s.sunShadowElsewhere) {
    // Out of sight, a box whose material takes the sun's shadow.
    auto other = std::make_shared<ColorMaterial>(0x808080);
    other->set_lightPicker(std::make_shared<lightpickers::StaticLightPicker>(LightList{sun}));
    other->set_shadowMethod(std::make_shared<methods::HardShadowMapMethod>(sun));
    f.add(std::make_shared<q3d::primitives::CubeGeometry>(50, 50, 50), other)->moveTo(0, 25, -2500);
  }
  f.scene->addChild(sun);
  f.scene->addChild(lamp);
}

nme::display::BitmapDataPtr draw(const Lighting& s, std::pair<int, int>* shadowed = nullptr, std::pair<int, int>* mirrored = nullptr) {
  Frame f(false);
  build(f, s);
  auto p = f.draw();
  if (shadowed) *shadowed = f.pixelOf(300, 0, 0);
  if (mirrored) *mirrored = f.pixelOf(-300, 0, 0);
  return p;
}

// How far from the point light the floor point at the centre of each
// pixel is (the view ray through it meets y = 0).
std::vector<double> floorDistances() {
  Frame f(false);
  build(f, Lighting{});
  auto inverse = f.camera->get_viewProjection()->clone();
  inverse->invert();
  const auto& m = inverse->raw();
  auto unproject = [&](double x, double y, double z) {
    double c[4];
    for (int i = 0; i < 4; ++i) c[i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
    return std::array<double, 3>{c[0] / c[3], c[1] / c[3], c[2] / c[3]};
  };
  std::vector<double> d(S * S, 0);
  for (int py = 0; py < S; ++py)
    for (int px = 0; px < S; ++px) {
      const double x = (px + 0.5) / S * 2 - 1, y = 1 - (py + 0.5) / S * 2;
      const auto a = unproject(x, y, 0.1), b = unproject(x, y, 0.9);
      const double t = a[1] / (a[1] - b[1]);
      const double fx = a[0] + (b[0] - a[0]) * t, fz = a[2] + (b[2] - a[2]) * t;
      d[static_cast<std::size_t>(py * S + px)] = std::sqrt(fx * fx + 400.0 * 400.0 + fz * fz);
    }
  return d;
}

class ShadowLightShare : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  }
};

// Nothing casts a shadow: the shadow method changes nothing, out to the
// far floor beyond the reach of the point light's distance map (√2 × its
// fall-off), which the sun lights.
TEST_F(ShadowLightShare, AnUnoccludedPointShadowChangesNothing) {
  for (Kind kind : {Kind::Single, Kind::MultiPass}) {
    Lighting with;
    with.kind = kind;
    Lighting without = with;
    without.lampShadow = false;
    const int n = differing(*draw(with), *draw(without), 8);
    EXPECT_EQ(n, 0) << n << " pixels differ, " << name(kind);
  }
}

// Where the point light does not fade, it lights the floor beyond the
// map's range as well: there nothing was drawn, and the floor is lit. (At
// the map's edge, its fall-off, the floor is clipped from the map and a
// pixel or two may take the shadow of its own last texel.)
TEST_F(ShadowLightShare, BeyondTheDistanceMapAFragmentIsLit) {
  const auto distance = floorDistances();
  for (Kind kind : {Kind::Single, Kind::MultiPass}) {
    Lighting with;
    with.kind = kind;
    with.fallOff = false;
    Lighting without = with;
    without.lampShadow = false;
    auto a = draw(with), b = draw(without);
    int beyond = 0, far = 0;
    for (int y = 0; y < S; ++y)
      for (int x = 0; x < S; ++x) {
        if (distance[static_cast<std::size_t>(y * S + x)] < 1000) continue;
        ++far;
        if (std::abs(channel(a->getPixel32(x, y), 0) - channel(b->getPixel32(x, y), 0)) > 8) ++beyond;
      }
    EXPECT_GT(far, 1000);
    EXPECT_EQ(beyond, 0) << beyond << " of " << far << " pixels beyond the map's range in shadow, " << name(kind);
  }
}

// A box shadows the floor from the point light: there the floor keeps the
// sun's light and loses the point light's, as if only the sun lit it.
TEST_F(ShadowLightShare, APointShadowTakesOnlyThePointLightsLight) {
  for (Kind kind : {Kind::Single, Kind::MultiPass}) {
    SCOPED_TRACE(name(kind));
    Lighting with;
    with.kind = kind;
    with.occluder = true;
    Lighting unshadowed = with;
    unshadowed.lampShadow = false;
    Lighting sunOnly = unshadowed;
    sunOnly.lamp = false;
    std::pair<int, int> at, mirror;
    auto shadowed = draw(with, &at, &mirror);
    auto full = draw(unshadowed), sun = draw(sunOnly);
    const int inShadow = channel(shadowed->getPixel32(at.first, at.second), 0);
    EXPECT_LT(inShadow, channel(full->getPixel32(at.first, at.second), 0) - 30) << "no point-light shadow";
    EXPECT_NEAR(inShadow, channel(sun->getPixel32(at.first, at.second), 0), 8) << "the sun's light is gone too";
    EXPECT_NEAR(channel(shadowed->getPixel32(mirror.first, mirror.second), 0), channel(full->getPixel32(mirror.first, mirror.second), 0), 8);
    // Every pixel is either lit by both lights or by the sun alone.
    int neither = 0;
    for (int y = 0; y < S; ++y)
      for (int x = 0; x < S; ++x) {
        const int r = channel(shadowed->getPixel32(x, y), 0);
        if (std::abs(r - channel(full->getPixel32(x, y), 0)) > 8 && std::abs(r - channel(sun->getPixel32(x, y), 0)) > 8) ++neither;
      }
    EXPECT_EQ(neither, 0) << neither << " pixels darker than the sun alone leaves them";
  }
}

// A multi-pass floor whose shadow method is the point light's: the sun
// lights it the same whether or not the sun casts shadows for others.
TEST_F(ShadowLightShare, TheSunStaysOnAMultiPassFloorWhateverItCasts) {
  struct Case {
    const char* what;
    bool castsOnly, elsewhere;
  };
  const Case cases[] = {{"castsShadows switched on", true, false}, {"another material's shadow method", false, true}};
  for (Kind kind : {Kind::TextureMultiPass, Kind::MultiPass})
    for (const auto& c : cases) {
      Lighting plain;
      plain.kind = kind;
      plain.occluder = true;
      Lighting casting = plain;
      casting.sunCasts = c.castsOnly;
      casting.sunShadowElsewhere = c.elsewhere;
      if (c.elsewhere) plain.sunShadowElsewhere = false;
      const int n = differing(*draw(plain), *draw(casting), 8);
      EXPECT_EQ(n, 0) << n << " pixels differ, " << name(kind) << ", " << c.what;
    }
}

}  // namespace
