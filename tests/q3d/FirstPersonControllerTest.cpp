// The first-person controller: turning, walking on the ground and flying,
// strafing, queued distances and the easing it shares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ControllerTestSupport.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/controllers/FirstPersonController.h"
#include "q3d/core/partition/Partition3D.h"
#include "rt/Error.h"

namespace {

using q3d::containers::Scene3D;
using q3d::controllers::FirstPersonController;
using q3d_test::Target;

TEST(FirstPersonController, TurnsAndWalksOnTheGroundOrFlying) {
  auto t = std::make_shared<Target>();
  FirstPersonController c(t, 90, 45);
  c.update();
  EXPECT_NEAR(t->get_rotationX(), 45, 1e-9);
  EXPECT_NEAR(t->get_rotationY(), 90, 1e-9);

  // On the ground a walk goes in the heading, whatever the tilt.
  c.incrementWalk(10);
  c.update();
  EXPECT_NEAR(t->get_x(), 10, 1e-9);
  EXPECT_NEAR(t->get_y(), 0, 1e-9);
  EXPECT_NEAR(t->get_z(), 0, 1e-9);
  // Flying, it follows the facing, tilt included.
  c.fly = true;
  c.incrementWalk(10);
  c.update();
  EXPECT_NEAR(t->get_x(), 10 + 10 * std::cos(M_PI / 4), 1e-9);
  EXPECT_NEAR(t->get_y(), -10 * std::sin(M_PI / 4), 1e-9);
  // Strafing follows the target's own x axis: heading 90 makes it −z.
  c.incrementStrafe(4);
  c.update();
  EXPECT_NEAR(t->get_z(), -4, 1e-9);

  // Distances add up until the next update; NaN is ignored.
  c.fly = false;
  const double x = t->get_x();
  for (double d : {1.0, 2.0, std::nan(""), 3.0}) c.incrementWalk(d);
  c.update();
  EXPECT_NEAR(t->get_x(), x + 6, 1e-9);
  c.update();
  EXPECT_NEAR(t->get_x(), x + 6, 1e-9);
  c.incrementWalk(5);
  c.update();
  EXPECT_NEAR(t->get_x(), x + 11, 1e-9);  // walking still works after a NaN
}

TEST(FirstPersonController, WalksGoTheRequestedWayWhileTheViewEases) {
  auto scene = Scene3D::create();
  auto t = std::make_shared<Target>();
  scene->addChild(t);
  auto c = std::make_shared<FirstPersonController>(t, 0, 0);
  q3d_test::Quiet walk;
  scene->traversePartitions(&walk);
  auto partition = scene->get_partition();
  EXPECT_FALSE(partition->isQueued(*t));
  c->incrementWalk(0);  // queues nothing
  EXPECT_FALSE(partition->isQueued(*t));

  c->set_panAngle(90);
  c->incrementWalk(10);
  scene->traversePartitions(&walk);
  EXPECT_DOUBLE_EQ(c->get_currentPanAngle(), 10);
  EXPECT_NEAR(t->get_rotationY(), 10, 1e-9);
  EXPECT_NEAR(t->get_x(), 10, 1e-9);
  EXPECT_NEAR(t->get_z(), 0, 1e-9);
  c->update(false);
  EXPECT_NEAR(t->get_rotationY(), 90, 1e-9);

  // The pan has no limits unless wrapping folds it into one turn.
  c->set_panAngle(720);
  EXPECT_EQ(c->get_panAngle(), 720);
  c->set_wrapPanAngle(true);
  c->update();
  EXPECT_EQ(c->get_panAngle(), 0);

  // A tilt meets the default limits before the given ones.
  FirstPersonController limited(nullptr, 0, 120, -90, 180);
  EXPECT_EQ(limited.get_tiltAngle(), 90);
  EXPECT_EQ(limited.set_steps(0), 1);
  limited.set_tiltAngle(-10);
  limited.incrementWalk(3);
  EXPECT_THROW(limited.update(), rt::Error);  // no target: eased, then failed
  EXPECT_NE(limited.get_currentTiltAngle(), 90);
}

}  // namespace
