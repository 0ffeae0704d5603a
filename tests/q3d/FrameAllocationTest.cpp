// A view whose scene stands still draws its frames from its pools: the
// heap is not asked for anything by the main thread during a frame, also
// when lights cast shadows and their depth maps are drawn every frame.

#include <functional>

#include "HeapCounting.h"
#include "ViewTestSupport.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/lights/shadowmaps/NearDirectionalShadowMapper.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/HardShadowMapMethod.h"
#include "q3d/materials/methods/NearShadowMapMethod.h"
#include "q3d/materials/methods/SoftShadowMapMethod.h"

namespace viewtest {
namespace {

using q3d::lights::LightBase;
using q3d::materials::methods::ShadowMapMethodBasePtr;

TEST_F(ViewOnStage, AFrameOfAStillSceneAllocatesNothing) {
  addView();
  auto sun = std::make_shared<q3d::lights::DirectionalLight>(-1, -1, 1);
  auto lamp = std::make_shared<q3d::lights::PointLight>();
  lamp->set_z(-300);
  view->get_scene()->addChild(sun);
  view->get_scene()->addChild(lamp);
  auto lit = std::make_shared<q3d::materials::ColorMaterial>(0xc08040);
  // Both lights go through one picker, and the three quads below share this material, so a single
  // material is drawn for several objects in the counted frame.
  lit->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(
      q3d::materials::lightpickers::StaticLightPicker::LightList{sun, lamp}));
  for (int i = 0; i < 3; ++i) {
    auto q = addQuad(i * 120.0 - 120, 0, 100, 0xffffff, "q");
    q->set_material(lit);
  }
  addQuad(0, 200, 100, 0x00ff00, "plain");
  app->mouseMove(32, 32);
  // The first frames may still fill pools and build programs and buffers; that work has to be over
  // before the count starts.
  app->stepFrames(3);
  // Counting starts where this object is made, so it stands directly before the render, after all
  // set-up that may allocate.
  qntest::heap::AllocationCount allocations;
  view->render();
  EXPECT_EQ(allocations.value(), 0);
}

// A white wall at z = 0 under one shadow-casting light, a red square
// hovering in front of it; the camera looks at the wall from 500 units.
struct ShadowedScene {
  const char* name;
  // A factory rather than a light, so each test run gets a fresh one; the same light is then
  // passed to `method`, which has to be built for the light that is in the scene.
  std::function<std::shared_ptr<LightBase>()> light;
  std::function<ShadowMapMethodBasePtr(const std::shared_ptr<LightBase>&)> method;
  int shadowX, shadowY, litX, litY;  // view pixels of the wall in and out of the shadow
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const ShadowedScene& s, std::ostream* os) { *os << s.name; }

// The light travels one unit in x for each unit in z. The square spans x -50..10 at z = -100, so
// its shadow falls on the wall at 50..110, clear of the square as the camera sees it.
std::shared_ptr<LightBase> sun() {
  auto light = std::make_shared<q3d::lights::DirectionalLight>(1, 0, 1);
  light->set_castsShadows(true);
  light->set_ambient(0.2);
  light->set_specular(0);
  return light;
}

// Returns the concrete type, so the result can still be passed to a constructor that asks for that
// type. The epsilon offsets the depth comparison, which keeps a lit surface from shadowing itself
// through rounding.
template <class Method>
std::shared_ptr<Method> biased(std::shared_ptr<Method> method) {
  method->set_epsilon(0.04);
  return method;
}

ShadowMapMethodBasePtr hard(const std::shared_ptr<LightBase>& light) {
  return biased(std::make_shared<q3d::materials::methods::HardShadowMapMethod>(light));
}

const ShadowedScene kShadowedScenes[] = {
    {"Hard", sun, hard, 40, 32, 52, 32},
    {"Soft", sun,
     [](const std::shared_ptr<LightBase>& l) -> ShadowMapMethodBasePtr {
       // This method takes a directional light; the cast holds because this case pairs it with
       // `sun`.
       return biased(std::make_shared<q3d::materials::methods::SoftShadowMapMethod>(
           std::static_pointer_cast<q3d::lights::DirectionalLight>(l)));
     },
     40, 32, 52, 32},
    {"Near",
     [] {
       auto light = sun();
       // The near method in this case works with this mapper, so the two have to be changed
       // together.
       light->set_shadowMapper(std::make_shared<q3d::lights::shadowmaps::NearDirectionalShadowMapper>());
       return light;
     },
     [](const std::shared_ptr<LightBase>& l) -> ShadowMapMethodBasePtr {
       return biased(std::make_shared<q3d::materials::methods::NearShadowMapMethod>(
           biased(std::make_shared<q3d::materials::methods::HardShadowMapMethod>(l))));
     },
     40, 32, 52, 32},
    {"PointWithCubeMap",
     [] {
       auto light = std::make_shared<q3d::lights::PointLight>();
       // The light is twice as far from the wall as from the square, so the shadow is twice the
       // square's size: edges at x -50 and 10 land at -60 and 60. From the camera the square
       // itself hides the wall from -62.5 to 12.5, so the shadow is sampled to the right of it.
       light->moveTo(-40, 0, -200);
       light->set_radius(1000);
       light->set_fallOff(2000);
       light->set_diffuse(2);
       light->set_ambient(0.2);
       light->set_specular(0);
       light->set_castsShadows(true);
       return light;
     },
     hard, 36, 32, 44, 32},
};

class ShadowedFrame : public ViewOnStage, public ::testing::WithParamInterface<ShadowedScene> {};

TEST_P(ShadowedFrame, AllocatesNothingAfterWarmUp) {
  const ShadowedScene& s = GetParam();
  addView();
  view->get_camera()->set_z(-500);
  auto light = s.light();
  view->get_scene()->addChild(light);
  auto wall = addQuad(0, 0, 400, 0xffffff, "wall");
  auto material = std::make_shared<q3d::materials::ColorMaterial>(0xffffff);
  material->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(
      q3d::materials::lightpickers::StaticLightPicker::LightList{light}));
  // The method must be built on the very light the picker holds.
  material->set_shadowMethod(s.method(light));
  wall->set_material(material);
  addQuad(-20, 0, 60, 0xff0000, "square")->set_z(-100);
  app->stepFrames(3);
  // The shadow is drawn: the wall is darker in it than beside it.
  const std::uint32_t shadowed = framePixel(s.shadowX, s.shadowY), lit = framePixel(s.litX, s.litY);
  // Without a visible shadow, a count of zero would say nothing about shadow drawing. Green is
  // compared because the wall is white and the square has none; the margin of 60 rules out
  // rounding and slight shading.
  EXPECT_LT(rendertest::green(shadowed) + 60, rendertest::green(lit)) << std::hex << shadowed << " " << lit;
  qntest::heap::AllocationCount allocations;
  view->render();
  EXPECT_EQ(allocations.value(), 0);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Lights, ShadowedFrame, ::testing::ValuesIn(kShadowedScenes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace viewtest
