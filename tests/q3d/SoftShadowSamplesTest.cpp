// A soft shadow takes up to 32 samples, and a material lit by more lights
// than the sun draws it all the same: a floor with a post on it, in the
// light of a low sun that casts the post's shadow through the floor's soft
// shadow method and of dim point lights far off, for each count of lights
// and of samples. The shadow shows where the post stands in the sun's way,
// the floor is lit beside it, every frame draws, and the single-pass
// picture is the multi-pass one (whose caster pass lights the sun alone).
// Where the lights leave no room for the shadow at all, the floor is drawn
// without it, and one line of the log says so.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "SceneFrame.h"
#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/ColorMultiPassMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/SoftShadowMapMethod.h"
#include "q3d/primitives/CubeGeometry.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/materials/methods/ShaderMethodSetup.h"
#include "q3d/primitives/PlaneGeometry.h"
#include "rt/Error.h"
#include "rt/Trace.h"

namespace {

using namespace scenetest;
using namespace q3d::materials;
using q3d::lights::DirectionalLight;
using q3d::lights::LightBase;
using q3d::lights::PointLight;

struct SamplesCase {
  const char* name;
  int pointLights;  // beside the sun
  int samples;
  bool textured = false;  // the offsets come from a texture: no room for them as constants
  bool shadowed = true;   // false: no room for the shadow beside the lights
};

void PrintTo(const SamplesCase& c, std::ostream* os) { *os << c.name; }

const SamplesCase CASES[] = {
    {"SunAndOneLampAt32", 1, 32},
    {"SunAndTwoLampsAt32", 2, 32, true},
    {"SunAndOneLampAt28", 1, 28},
    {"SunAndTwoLampsAt16", 2, 16},
    {"SunAloneAt32", 0, 32},
    {"SunAndSixLampsAt32", 6, 32, true},
    {"SunAndSevenLampsAt32", 7, 32, true, false},
};

class SoftShadowSamples : public ::testing::TestWithParam<SamplesCase> {
 protected:
  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos&) { traces.push_back(v.toString()); });
  }
  void TearDown() override { rt::setTraceHandler(nullptr); }

  std::vector<std::string> traces;
};

// The post's shadow falls along (1, -1, 0) onto the floor from x = 20 to
// 420, 40 wide; the lamps stand far off to the side, dim, so that the
// shadow stays dark. Two frames of the scene.
std::vector<nme::display::BitmapDataPtr> draw(const SamplesCase& c, bool multiPass, std::shared_ptr<MaterialBase>& floor) {
  Frame f(false);
  f.look(250, 350, -500, 250, 0, 0);
  f.camera->get_lens()->set_far(4000);
  std::static_pointer_cast<q3d::cameras::lenses::PerspectiveLens>(f.camera->get_lens())->set_fieldOfView(20);

  auto sun = std::make_shared<DirectionalLight>(1, -1, 0);
  sun->set_ambient(0.1);
  sun->set_specular(0);
  std::vector<std::shared_ptr<LightBase>> lights{sun};
  for (int k = 0; k < c.pointLights; ++k) {
    auto lamp = std::make_shared<PointLight>();
    lamp->moveTo(-1500 - 300 * k, 300, 1500);
    lamp->set_diffuse(0.05);
    lamp->set_specular(0);
    lamp->set_radius(5000);
    lamp->set_fallOff(6000);
    lights.push_back(lamp);
    f.scene->addChild(lamp);
  }
  f.scene->addChild(sun);

  auto method = std::make_shared<methods::SoftShadowMapMethod>(sun, c.samples);
  if (multiPass) {
    auto m = std::make_shared<ColorMultiPassMaterial>(0xFFFFFF);
    m->set_specular(0);
    m->set_shadowMethod(method);
    floor = m;
  } else {
    auto m = std::make_shared<ColorMaterial>(0xFFFFFF);
    m->set_specular(0);
    m->set_shadowMethod(method);
    floor = m;
  }
  floor->set_lightPicker(std::make_shared<lightpickers::StaticLightPicker>(lights));
  f.add(std::make_shared<q3d::primitives::PlaneGeometry>(1600, 1600), floor);
  f.add(std::make_shared<q3d::primitives::CubeGeometry>(40, 400, 40), std::make_shared<ColorMaterial>(0xFF2020))->moveTo(0, 200, 0);

  std::vector<nme::display::BitmapDataPtr> frames;
  for (int frame = 0; frame < 2; ++frame) {
    nme::display::BitmapDataPtr p;
    EXPECT_NO_THROW(p = f.draw()) << (multiPass ? "multi pass" : "single pass") << ", frame " << frame;
    if (!p) return frames;
    const auto [sx, sy] = f.pixelOf(250, 0, 0);
    if (!multiPass) {
      const int shade = channel(p->getPixel32(sx, sy), 1);
      if (c.shadowed)
        EXPECT_LT(shade, 90) << "no shadow at " << sx << "," << sy << ", frame " << frame;
      else
        EXPECT_GT(shade, 120) << "a shadow at " << sx << "," << sy << ", frame " << frame;
    }
    for (double z : {-80.0, 80.0}) {
      const auto [lx, ly] = f.pixelOf(250, 0, z);
      EXPECT_GT(channel(p->getPixel32(lx, ly), 1), 120) << "no light at " << lx << "," << ly << ", frame " << frame;
    }
    frames.push_back(p);
  }
  return frames;
}

TEST_P(SoftShadowSamples, DrawTheShadowWithEveryLight) {
  const SamplesCase& c = GetParam();
  std::shared_ptr<MaterialBase> single, multi;
  const auto one = draw(c, false, single);
  ASSERT_EQ(one.size(), 2u);
  const auto* material = static_cast<ColorMaterial*>(single.get());
  int notes = 0;
  for (const auto& t : traces) notes += t.find("shadow method") != std::string::npos;
  if (c.shadowed) {
    ASSERT_TRUE(material->get_shadowMethod());
    EXPECT_EQ(rt::deref(material->screenPass()->methodSetup()->_shadowMethodVO).spareConstants, c.textured);
    EXPECT_EQ(notes, 0);
    const auto two = draw(c, true, multi);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_LE(differing(*one[1], *two[1], 8), 8) << "single and multi pass";
  } else {
    EXPECT_FALSE(material->get_shadowMethod());
    EXPECT_EQ(notes, 1) << "the log says once that the shadow is left out";
  }
}

INSTANTIATE_TEST_SUITE_P(LightsAndSamples, SoftShadowSamples, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
