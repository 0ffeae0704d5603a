// The hover controller's orbit: positions from pan, tilt, distance and
// factor, limits, easing with fixed steps, wrapping, and the centre.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ControllerTestSupport.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/controllers/HoverController.h"
#include "q3d/core/partition/Partition3D.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace {

using q3d::containers::Scene3D;
using q3d::controllers::HoverController;
using q3d_test::Target;

void expectAt(const q3d::entities::Entity& e, double x, double y, double z) {
  EXPECT_NEAR(e.get_x(), x, 1e-6);
  EXPECT_NEAR(e.get_y(), y, 1e-6);
  EXPECT_NEAR(e.get_z(), z, 1e-6);
}

double rad(double degrees) { return degrees * M_PI / 180; }

TEST(HoverController, OrbitPositionsAndTheAim) {
  auto t = std::make_shared<Target>();
  struct Case {
    double pan, tilt, distance, yFactor;
    double x, y, z;
  };
  const Case cases[] = {
      {0, 0, 1000, 2, 0, 0, 1000},
      {90, 0, 1000, 2, 1000, 0, 0},
      {0, 30, 1000, 2, 0, 1000, 866.0254037844},
      {0, 90, 1000, 2, 0, 2000, 0},
      {0, 90, 1000, 1, 0, 1000, 0},
      {180, 0, -500, 2, 0, 0, 500},  // a negative distance: the other side
  };
  for (const auto& c : cases) {
    HoverController h(t, nullptr, c.pan, c.tilt, c.distance);
    h.set_yFactor(c.yFactor);
    h.update();
    SCOPED_TRACE(testing::Message() << c.pan << " " << c.tilt);
    expectAt(*t, c.x, c.y, c.z);
  }
  // Turned toward the centre.
  HoverController h(t, nullptr, 90, 0);
  h.update();
  auto f = t->get_forwardVector();
  EXPECT_NEAR(f->x, -1, 1e-9);
  EXPECT_NEAR(f->z, 0, 1e-9);

  // A look-at object in a nested place: orbited and aimed at where it is
  // in the scene.
  auto scene = Scene3D::create();
  auto parent = std::make_shared<Target>(), centre = std::make_shared<Target>();
  parent->moveTo(100, 0, 0);
  centre->moveTo(0, 0, 50);
  parent->addChild(centre);
  scene->addChild(parent);
  scene->addChild(t);
  HoverController around(t, centre, 0, 0, 10);
  around.update();
  expectAt(*t, 100, 0, 60);
  f = t->get_forwardVector();
  EXPECT_NEAR(f->z, -1, 1e-9);
}

TEST(HoverController, LimitsClampTheRequestedAngles) {
  // The tilt meets the default limits before the given ones: 120 with a
  // maximum of 180 ends as 90; the pan meets only its own limits.
  HoverController h(nullptr, nullptr, 400, 120, 1000, -90, 180, -10, 300);
  EXPECT_EQ(h.get_tiltAngle(), 90);
  EXPECT_EQ(h.get_panAngle(), 300);
  EXPECT_EQ(h.set_panAngle(-50), -10);
  EXPECT_EQ(h.set_panAngle(std::nan("")), 0);
  h.set_maxTiltAngle(45);
  EXPECT_EQ(h.get_tiltAngle(), 45);
  h.set_minTiltAngle(60);  // above the maximum: held at the minimum
  EXPECT_EQ(h.get_tiltAngle(), 60);
  EXPECT_EQ(h.set_steps(0), 1);
  EXPECT_EQ(h.set_steps(-4), 1);
  EXPECT_EQ(h.get_steps(), 1);
  auto made = rt::ClassInfo::byName("q3d.controllers.HoverController")->createInstance({});
  auto hc = std::static_pointer_cast<HoverController>(made);
  EXPECT_EQ(hc->get_minPanAngle(), -HoverController::NO_LIMIT);
  EXPECT_EQ(hc->get_distance(), 1000);
  EXPECT_EQ(hc->get_tiltAngle(), 90);
}

TEST(HoverController, EasesInFixedStepsAndQueuesItselfUntilSnapped) {
  auto scene = Scene3D::create();
  auto t = std::make_shared<Target>();
  scene->addChild(t);
  auto h = std::make_shared<HoverController>(t, nullptr, 0, 0);
  q3d_test::Quiet walk;
  scene->traversePartitions(&walk);
  expectAt(*t, 0, 0, 1000);  // placed without easing
  auto partition = scene->get_partition();
  EXPECT_FALSE(partition->isQueued(*t));

  h->set_panAngle(90);
  EXPECT_TRUE(partition->isQueued(*t));
  scene->traversePartitions(&walk);
  EXPECT_DOUBLE_EQ(h->get_currentPanAngle(), 10);  // a ninth of the way with 8 steps
  expectAt(*t, 1000 * std::sin(rad(10)), 0, 1000 * std::cos(rad(10)));
  int walks = 1;
  while (partition->isQueued(*t) && walks < 200) {
    scene->traversePartitions(&walk);
    ++walks;
  }
  EXPECT_EQ(h->get_currentPanAngle(), 90);
  EXPECT_GT(walks, 30);
  EXPECT_LT(walks, 200);
  expectAt(*t, 1000, 0, 0);

  // Without interpolation the target goes there at once.
  h->set_tiltAngle(30);
  h->update(false);
  EXPECT_EQ(h->get_currentTiltAngle(), 30);

  // Without a target the easing happens, then the update fails.
  HoverController loose(nullptr, nullptr, 0, 0);
  loose.set_panAngle(90);
  EXPECT_THROW(loose.update(), rt::Error);
  EXPECT_DOUBLE_EQ(loose.get_currentPanAngle(), 10);
}

TEST(HoverController, WrappedPanTakesTheShorterWay) {
  auto t = std::make_shared<Target>();
  struct Case {
    double requested, wrapped;
  };
  for (const auto& c : {Case{370, 10}, Case{-10, 350}, Case{-360, 360}, Case{720, 0}}) {
    HoverController h(t, nullptr, 0, 0, 1000, -90, 90, -HoverController::NO_LIMIT, HoverController::NO_LIMIT, 8, 2,
                      true);
    h.set_panAngle(c.requested);
    h.update();
    EXPECT_DOUBLE_EQ(h.get_panAngle(), c.wrapped) << c.requested;
  }
  // Applied 350, requested 10: onward through 360, not back through 180.
  HoverController h(t, nullptr, 350, 0, 1000, -90, 90, -HoverController::NO_LIMIT, HoverController::NO_LIMIT, 8, 2,
                    true);
  h.set_panAngle(10);
  h.update();
  EXPECT_DOUBLE_EQ(h.get_currentPanAngle(), -10 + 20.0 / 9);
  // The wrapped request is stored as it is, even outside finite limits.
  HoverController limited(t, nullptr, 0, 0, 1000, -90, 90, -100, 100, 8, 2, true);
  limited.set_panAngle(-20);
  limited.update();
  EXPECT_EQ(limited.get_panAngle(), 340);
}

}  // namespace
