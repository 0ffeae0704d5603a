// The controller base and the look-at controller on real scenes: the
// registration on the target, queued updates and the aim.
#include <gtest/gtest.h>

#include <memory>

#include "ControllerTestSupport.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/controllers/LookAtController.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/traverse/PartitionTraverser.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace {

using nme::geom::Vector3D;
using q3d::containers::ObjectContainer3D;
using q3d::containers::Scene3D;
using q3d::controllers::LookAtController;
using q3d_test::Quiet;
using q3d_test::Target;

auto vec(double x, double y, double z) { return std::make_shared<Vector3D>(x, y, z); }

void expectForward(q3d::entities::Entity& e, double x, double y, double z) {
  auto f = e.get_forwardVector();
  EXPECT_NEAR(f->x, x, 1e-9);
  EXPECT_NEAR(f->y, y, 1e-9);
  EXPECT_NEAR(f->z, z, 1e-9);
}

TEST(LookAtController, NewControllerAimsAtTheOriginOnlyWithATarget) {
  LookAtController c;
  ASSERT_NE(c.get_lookAtPosition(), nullptr);
  EXPECT_EQ(c.get_lookAtPosition()->w, 0);
  EXPECT_EQ(c.get_lookAtObject(), nullptr);
  EXPECT_EQ(c.get_upAxis()->y, 1);
  EXPECT_TRUE(c.get_autoUpdate());
  EXPECT_NO_THROW(c.update());

  // Without an up axis the target's own default serves.
  auto t = std::make_shared<Target>();
  t->moveTo(0, 0, -10);
  c.set_targetObject(t);
  c.set_upAxis(nullptr);
  c.update();
  expectForward(*t, 0, 0, 1);
  auto made = rt::ClassInfo::byName("q3d.controllers.LookAtController")->createInstance({});
  EXPECT_NE(std::dynamic_pointer_cast<LookAtController>(made), nullptr);
}

TEST(LookAtController, TheTargetFollowsItsLookAtObjectThroughThePartition) {
  auto scene = Scene3D::create();
  auto t = std::make_shared<Target>(), parent = std::make_shared<Target>(), object = std::make_shared<Target>();
  scene->addChild(t);
  // Out of any scene, the object is aimed at by its local position.
  object->moveTo(10, 0, 0);
  auto c = std::make_shared<LookAtController>(t, object);
  EXPECT_EQ(c->get_lookAtPosition(), nullptr);
  c->update();
  expectForward(*t, 1, 0, 0);
  // In a scene, through its scene position, under a moved parent.
  parent->moveTo(-10, 0, 10);
  parent->addChild(object);
  scene->addChild(parent);
  Quiet walk;
  scene->traversePartitions(&walk);
  expectForward(*t, 0, 0, 1);

  // Moving the object, or an ancestor of it, queues the target.
  auto partition = scene->get_partition();
  scene->traversePartitions(&walk);
  parent->set_z(-10);
  EXPECT_TRUE(partition->isQueued(*t));
  scene->traversePartitions(&walk);
  expectForward(*t, 0, 0, -1);

  // A fixed point replaces the object; changing it in place queues
  // nothing, but the next update uses it.
  auto point = vec(0, 5, 0);
  c->set_lookAtPosition(point);
  EXPECT_EQ(c->get_lookAtObject(), nullptr);
  scene->traversePartitions(&walk);
  expectForward(*t, 0, 1, 0);
  scene->traversePartitions(&walk);
  scene->traversePartitions(&walk);
  point->setTo(-3, 0, 0);
  parent->set_x(7);  // the former look-at object no longer queues it
  EXPECT_FALSE(partition->isQueued(*t));
  c->update();
  expectForward(*t, -1, 0, 0);
  // Clearing the object that is already none still clears the point.
  scene->traversePartitions(&walk);
  c->set_lookAtObject(nullptr);
  EXPECT_EQ(c->get_lookAtPosition(), nullptr);
  EXPECT_FALSE(partition->isQueued(*t));
}

TEST(ControllerBase, RegistrationQueueingAndManualUpdates) {
  auto scene = Scene3D::create();
  auto t = std::make_shared<Target>();
  scene->addChild(t);
  Quiet walk;
  scene->traversePartitions(&walk);
  auto partition = scene->get_partition();

  auto first = std::make_shared<LookAtController>(t);
  EXPECT_EQ(t->_controller, first.get());
  // Its first aim is the origin, where the target stands: nothing to turn
  // toward, and the target keeps its scale.
  scene->traversePartitions(&walk);
  EXPECT_EQ(t->get_scaleZ(), 1);
  first->notifyUpdate();
  EXPECT_TRUE(partition->isQueued(*t));
  scene->traversePartitions(&walk);
  first->set_targetObject(t);  // the same target queues nothing
  EXPECT_FALSE(partition->isQueued(*t));

  // Two controllers on one target: the one attached last runs, and the
  // other leaving does not unhook it.
  auto second = std::make_shared<LookAtController>(t);
  EXPECT_EQ(t->_controller, second.get());
  first->set_targetObject(nullptr);
  EXPECT_EQ(t->_controller, second.get());
  first->set_autoUpdate(false);
  first->set_targetObject(t);
  EXPECT_EQ(t->_controller, second.get());
  second.reset();
  EXPECT_EQ(t->_controller, nullptr);

  // Manual: registered nowhere, queues nothing, moves the target when told.
  scene->traversePartitions(&walk);
  first->set_lookAtPosition(vec(0, 0, -5));
  EXPECT_FALSE(partition->isQueued(*t));
  first->update();
  expectForward(*t, 0, 0, -1);
  // Switched on, it registers but queues nothing until the next change.
  scene->traversePartitions(&walk);
  first->set_autoUpdate(true);
  EXPECT_EQ(t->_controller, first.get());
  EXPECT_FALSE(partition->isQueued(*t));
  first->set_upAxis(vec(0, 1, 0));
  EXPECT_TRUE(partition->isQueued(*t));

  // A target in no scene is never queued.
  auto loose = std::make_shared<Target>();
  LookAtController c(loose);
  c.set_lookAtPosition(vec(1, 0, 0));
  EXPECT_EQ(loose->_controller, &c);
  c.update();
  expectForward(*loose, 1, 0, 0);
}

}  // namespace
