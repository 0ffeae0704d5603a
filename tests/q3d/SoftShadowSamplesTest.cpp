// A soft shadow takes up to 32 samples, and a material lit by more lights
// than the sun draws it all the same: a floor with a post on it, in the
// light of a low sun that casts the post's shadow through the floor's soft
// shadow method and of dim point lights far off, for each count of lights
// and of samples. The shadow shows where the post stands in the sun's way,
// the floor is lit beside it, every frame draws, and the single-pass
// picture is the multi-pass one (whose caster pass lights the sun alone).
// Where the lights leave no room for the shadow at all, the floor is drawn
// without it, and one line of the log says so; the material keeps its
// shadow method, and the shadow comes back once the lights leave room for
// it. Where not even the lights fit one program, the floor is left out,
// the log says once how many lights it takes, and the rest draws.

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
    {"SunAndSixLampsAt5", 6, 5, true},
    {"SunAndSixLampsAt4", 6, 4, true},
    {"SunAndSixLampsAt1", 6, 1},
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
// shadow stays dark. The camera, the sun and the lamps of a scene.
std::vector<std::shared_ptr<LightBase>> lightScene(Frame& f, int pointLights) {
  f.look(250, 350, -500, 250, 0, 0);
  f.camera->get_lens()->set_far(4000);
  std::static_pointer_cast<q3d::cameras::lenses::PerspectiveLens>(f.camera->get_lens())->set_fieldOfView(20);

  auto sun = std::make_shared<DirectionalLight>(1, -1, 0);
  sun->set_ambient(0.1);
  sun->set_specular(0);
  std::vector<std::shared_ptr<LightBase>> lights{sun};
  for (int k = 0; k < pointLights; ++k) {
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
  return lights;
}

// The post, in a material of its own.
void addPost(Frame& f) {
  f.add(std::make_shared<q3d::primitives::CubeGeometry>(40, 400, 40), std::make_shared<ColorMaterial>(0xFF2020))->moveTo(0, 200, 0);
}

// Whether the floor shows the post's shadow beside the lit floor.
bool shadowShows(const Frame& f, const nme::display::BitmapData& p) {
  const auto [sx, sy] = f.pixelOf(250, 0, 0);
  const auto [lx, ly] = f.pixelOf(250, 0, 80);
  return channel(p.getPixel32(sx, sy), 1) < 90 && channel(p.getPixel32(lx, ly), 1) > 120;
}

// Two frames of the scene.
std::vector<nme::display::BitmapDataPtr> draw(const SamplesCase& c, bool multiPass, std::shared_ptr<MaterialBase>& floor) {
  Frame f(false);
  const auto lights = lightScene(f, c.pointLights);
  auto sun = std::static_pointer_cast<DirectionalLight>(lights[0]);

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
  addPost(f);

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
    EXPECT_TRUE(material->get_shadowMethod()) << "the material keeps the method the script gave it";
    EXPECT_EQ(notes, 1) << "the log says once that the shadow is left out";
  }
}

class SoftShadowFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos&) { traces.push_back(v.toString()); });
  }
  void TearDown() override { rt::setTraceHandler(nullptr); }

  int notes(const std::string& part) const {
    int n = 0;
    for (const auto& t : traces) n += t.find(part) != std::string::npos;
    return n;
  }

  std::vector<std::string> traces;
};

// Left out for seven lamps, the shadow comes back with one lamp, and with
// the sample count the script set meanwhile; the material's shadow method
// stays the one the script gave it throughout.
TEST_F(SoftShadowFallback, TheShadowComesBackWhenTheLightsLeaveRoom) {
  Frame f(false);
  const auto lights = lightScene(f, 7);
  auto method = std::make_shared<methods::SoftShadowMapMethod>(std::static_pointer_cast<DirectionalLight>(lights[0]), 32);
  auto floor = std::make_shared<ColorMaterial>(0xFFFFFF);
  floor->set_specular(0);
  floor->set_shadowMethod(method);
  floor->set_lightPicker(std::make_shared<lightpickers::StaticLightPicker>(lights));
  f.add(std::make_shared<q3d::primitives::PlaneGeometry>(1600, 1600), floor);
  addPost(f);

  EXPECT_FALSE(shadowShows(f, *f.draw())) << "seven lamps leave no room for the shadow";
  EXPECT_EQ(floor->get_shadowMethod(), method);
  EXPECT_EQ(notes("shadow method"), 1);
  method->set_numSamples(5);
  EXPECT_FALSE(shadowShows(f, *f.draw()));
  EXPECT_EQ(floor->get_shadowMethod(), method);

  floor->set_lightPicker(std::make_shared<lightpickers::StaticLightPicker>(std::vector<std::shared_ptr<LightBase>>{lights[0], lights[1]}));
  EXPECT_TRUE(shadowShows(f, *f.draw())) << "with one lamp the shadow is back";
  EXPECT_EQ(floor->get_shadowMethod(), method);
  EXPECT_EQ(method->get_numSamples(), 5);
}

// Sun and eight lamps do not fit one program, with or without a shadow
// method: the floor is left out, the log says once how many lights its
// material takes, and a box beside it still draws, frame after frame.
TEST_F(SoftShadowFallback, AMaterialWithTooManyLightsIsLeftOutAndSaysHowManyItTakes) {
  for (bool shadowed : {false, true}) {
    SCOPED_TRACE(shadowed ? "with a shadow method" : "without a shadow method");
    traces.clear();
    Frame f(false);
    const auto lights = lightScene(f, 8);
    auto floor = std::make_shared<ColorMaterial>(0xFFFFFF);
    floor->set_specular(0);
    if (shadowed)
      floor->set_shadowMethod(std::make_shared<methods::SoftShadowMapMethod>(std::static_pointer_cast<DirectionalLight>(lights[0]), 5));
    floor->set_lightPicker(std::make_shared<lightpickers::StaticLightPicker>(lights));
    f.add(std::make_shared<q3d::primitives::PlaneGeometry>(1600, 1600), floor);
    addPost(f);
    // A box of its own material in the middle of the view.
    f.add(std::make_shared<q3d::primitives::CubeGeometry>(30, 30, 30), std::make_shared<ColorMaterial>(0xFF2020))->moveTo(300, 15, -60);
    for (int frame = 0; frame < 3; ++frame) {
      nme::display::BitmapDataPtr p;
      ASSERT_NO_THROW(p = f.draw()) << "frame " << frame;
      const auto [px, py] = f.pixelOf(300, 15, -75);
      EXPECT_GT(channel(p->getPixel32(px, py), 2), 150) << "the box draws, frame " << frame;
      const auto [lx, ly] = f.pixelOf(250, 0, 80);
      EXPECT_LT(channel(p->getPixel32(lx, ly), 1), 20) << "the floor is left out, frame " << frame;
    }
    ASSERT_EQ(notes("lights"), 1) << "said once";
    std::string line;
    for (const auto& t : traces)
      if (t.find("lights") != std::string::npos) line = t;
    EXPECT_NE(line.find("at most 8 lights"), std::string::npos) << line;
    EXPECT_NE(line.find("multi-pass material"), std::string::npos) << line;
    EXPECT_EQ(notes("Register overflow"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(LightsAndSamples, SoftShadowSamples, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
