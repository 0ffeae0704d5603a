// A view whose scene stands still draws its frames from its pools: the
// heap is not asked for anything by the main thread during a frame.

#include "HeapCounting.h"
#include "ViewTestSupport.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"

namespace viewtest {
namespace {

TEST_F(ViewOnStage, AFrameOfAStillSceneAllocatesNothing) {
  addView();
  auto sun = std::make_shared<q3d::lights::DirectionalLight>(-1, -1, 1);
  auto lamp = std::make_shared<q3d::lights::PointLight>();
  lamp->set_z(-300);
  view->get_scene()->addChild(sun);
  view->get_scene()->addChild(lamp);
  auto lit = std::make_shared<q3d::materials::ColorMaterial>(0xc08040);
  lit->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(
      q3d::materials::lightpickers::StaticLightPicker::LightList{sun, lamp}));
  for (int i = 0; i < 3; ++i) {
    auto q = addQuad(i * 120.0 - 120, 0, 100, 0xffffff, "q");
    q->set_material(lit);
  }
  addQuad(0, 200, 100, 0x00ff00, "plain");
  app->mouseMove(32, 32);
  app->stepFrames(3);
  qntest::heap::AllocationCount allocations;
  view->render();
  EXPECT_EQ(allocations.value(), 0);
}

}  // namespace
}  // namespace viewtest
