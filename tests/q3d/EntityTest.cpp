/*
 * Drives entities and scenes through cached bounds, partition membership and traversal. Moving an
 * entity or one of its ancestors marks its world volume stale and, inside a scene, queues the
 * entity with its partition; the next traversal works off that queue, runs any controllers waiting
 * there, and then hands entities and renderables to a traverser. BoxEntity, Recorder and
 * CountingController stand at the ends of that path and count what reaches them. The order of
 * calls matters: a change shows up in a recorder after a traversal that follows it, and several
 * tests read the scene transform before moving an entity again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nme/geom/Vector3D.h"
#include "q3d/bounds/AxisAlignedBoundingBox.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/controllers/ControllerBase.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/partition/EntityNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/core/traverse/PartitionTraverser.h"
#include "q3d/entities/Entity.h"
#include "q3d/entities/Mesh.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/events/Scene3DEvent.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace {

using nme::geom::Vector3D;
using q3d::bounds::AxisAlignedBoundingBox;
using q3d::containers::ObjectContainer3D;
using q3d::containers::Scene3D;
using q3d::core::partition::EntityNode;
using q3d::core::partition::NodeBase;
using q3d::core::partition::Partition3D;
using q3d::core::traverse::PartitionTraverser;
using q3d::entities::Entity;
using q3d::entities::Mesh;

auto vec(double x, double y, double z) { return std::make_shared<Vector3D>(x, y, z); }

// An entity whose bounds are a fixed box, counting its refits.
struct BoxEntity : Entity {
  // Tells a cached box from a refitted one: a test that reads the bounds repeatedly expects this
  // to stay at 1.
  int fits = 0;
  double half = 1;
  q3d::core::partition::EntityNodePtr createEntityPartitionNode() override {
    return std::make_shared<EntityNode>(this);
  }
  // Clearing the flag is part of the override's job; it marks the box as current, so later reads
  // of the bounds can reuse it instead of fitting again.
  void updateBounds() override {
    ++fits;
    _bounds->fromExtremes(-half, -half, -half, half, half, half);
    _boundsInvalid = false;
  }
};

// Records what a traversal hands over.
struct Recorder : PartitionTraverser {
  // Plain pointers in visiting order, which own nothing. A recorder is not reset between
  // traversals, so a second pass with the same one appends to the first pass's results.
  std::vector<Entity*> entities;
  int renderables = 0;
  void applyEntity(Entity& e) override { entities.push_back(&e); }
  void applyRenderable(q3d::core::base::IRenderable&) override { ++renderables; }
};

// Each sub-geometry is one triangle, and a mesh shows one renderable per sub-geometry, so `subs`
// is also the number of renderables a traversal should report for the mesh.
std::shared_ptr<q3d::core::base::Geometry> triangleGeometry(int subs = 1) {
  auto g = std::make_shared<q3d::core::base::Geometry>();
  for (int i = 0; i < subs; ++i) {
    auto s = std::make_shared<q3d::core::base::SubGeometry>();
    s->updateVertexData(std::make_shared<std::vector<double>>(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    s->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2}));
    g->addSubGeometry(s);
  }
  return g;
}

TEST(Entity, BoundsAreFittedOnceAndCarriedIntoTheScene) {
  auto e = std::make_shared<BoxEntity>();
  EXPECT_TRUE(e->get_boundsInvalid());
  EXPECT_TRUE(e->get_worldBoundsInvalid());
  // This first read does the fitting; the one after it finds the flag clear and leaves `fits` at
  // 1.
  EXPECT_NE(e->get_bounds(), nullptr);
  e->get_bounds();
  EXPECT_EQ(e->fits, 1);
  EXPECT_EQ(e->get_minX(), -1);
  EXPECT_EQ(e->get_maxZ(), 1);

  auto parent = std::make_shared<ObjectContainer3D>();
  parent->addChild(e);
  parent->moveTo(10, 0, 0);
  e->set_scaleY(2);
  // The box runs from -1 to 1 on each axis. The parent's x of 10 moves the x range to 9..11, and
  // the y scale of 2 stretches the y range to -2..2.
  const auto& world = e->get_worldBounds();
  EXPECT_DOUBLE_EQ(world->get_min()->x, 9);
  EXPECT_DOUBLE_EQ(world->get_max()->y, 2);
  EXPECT_FALSE(e->get_worldBoundsInvalid());
  parent->set_z(5);  // moving an ancestor dirties the world volume only
  EXPECT_TRUE(e->get_worldBoundsInvalid());
  // The local maximum 1 plus the parent's z of 5 gives 6. The world volume is derived again from
  // the unchanged local box, so `fits` stays at 1.
  EXPECT_DOUBLE_EQ(e->get_worldBounds()->get_max()->z, 6);
  EXPECT_EQ(e->fits, 1);

  // A rotated box is enclosed by its axis-aligned hull.
  e->set_scaleY(1);
  e->set_rotationZ(45);
  // Turned by 45 degrees, the 2 x 2 square reaches half its diagonal, sqrt(2), to either side of
  // its centre at x = 10.
  EXPECT_NEAR(e->get_worldBounds()->get_max()->x, 10 + std::sqrt(2.0), 1e-12);

  // Frozen transforms do not dirty anything.
  e->get_worldBounds();
  e->set_ignoreTransform(true);
  // Settles the world volume after the switch, so a flag found set below could come only from the
  // invalidation that follows.
  e->get_worldBounds();
  e->invalidateSceneTransform();
  EXPECT_FALSE(e->get_worldBoundsInvalid());

  // Null is refused before the present volume is given up: the entity still has its bounds
  // afterwards.
  EXPECT_THROW(e->set_bounds(nullptr), rt::Error);
  EXPECT_NE(e->get_bounds(), nullptr);
}

TEST(Entity, AbstractKindsAndShownBounds) {
  auto plain = std::make_shared<Entity>();
  // A plain Entity has neither a way to fit bounds nor a partition node of its own; BoxEntity
  // overrides both for that reason.
  EXPECT_THROW(plain->get_bounds(), rt::Error);
  EXPECT_THROW(plain->getEntityPartitionNode(), rt::Error);
  EXPECT_EQ(plain->get_assetType(), "entity");
  EXPECT_TRUE(plain->collidesBefore(0, true));

  auto e = std::make_shared<BoxEntity>();
  // BoxEntity's factory makes a new node on each call, so equal pointers show that the entity
  // keeps the first node it was given.
  EXPECT_EQ(e->getEntityPartitionNode(), e->getEntityPartitionNode());
  EXPECT_EQ(e->get_pickingCollisionVO(), e->get_pickingCollisionVO());
  e->set_showBounds(true);
  // Turning the display on twice must not add a second child.
  e->set_showBounds(true);
  EXPECT_EQ(e->get_numChildren(), 1);
  auto shown = e->getChildAt(0);
  auto box = std::make_shared<AxisAlignedBoundingBox>();
  e->set_bounds(box);  // the new volume's display replaces the old one
  EXPECT_EQ(e->get_numChildren(), 1);
  EXPECT_NE(e->getChildAt(0), shown);
  EXPECT_EQ(e->get_bounds(), box);
  e->set_showBounds(false);
  EXPECT_EQ(e->get_numChildren(), 0);
}

TEST(Entity, RayTestsAgainstTheBoundsInLocalSpace) {
  auto e = std::make_shared<BoxEntity>();
  e->moveTo(0, 0, 10);
  auto& vo = *e->get_pickingCollisionVO();
  // Misses keep the record's ray fields as they were.
  EXPECT_FALSE(e->isIntersectingRay(vec(5, 5, 0), vec(0, 0, 1)));
  EXPECT_EQ(vo.rayPosition, nullptr);
  auto pos = vec(0, 0, 0), dir = vec(0, 0, 1);
  ASSERT_TRUE(e->isIntersectingRay(pos, dir));
  // The box centred on z = 10 has its near face at z = 9, which is 9 units from the ray's start.
  // In local space that start is 0 - 10 = -10, and the face that was hit looks back along -z.
  EXPECT_DOUBLE_EQ(vo.rayEntryDistance, 9);
  // These compare pointers: the record holds the caller's own vectors, not copies, so changing
  // them later would change the record too.
  EXPECT_EQ(vo.rayPosition, pos);
  EXPECT_EQ(vo.rayDirection, dir);
  EXPECT_DOUBLE_EQ(vo.localRayPosition->z, -10);
  EXPECT_EQ(vo.localNormal->z, -1);
  EXPECT_FALSE(vo.rayOriginIsInsideBounds);
  // 10.5 lies within 9..11, so the ray starts inside the box and its entry distance is 0.
  ASSERT_TRUE(e->isIntersectingRay(vec(0, 0, 10.5), dir));
  EXPECT_EQ(vo.rayEntryDistance, 0);
  EXPECT_TRUE(vo.rayOriginIsInsideBounds);
}

TEST(Scene3D, EntitiesRegisterAndPartitionsAreTraversedInOrder) {
  auto scene = Scene3D::create();
  Recorder empty;
  scene->traversePartitions(&empty);
  // The traverser is given the scene even when there is no partition to walk.
  EXPECT_EQ(empty.scene, scene);
  EXPECT_TRUE(scene->partitions().empty());
  EXPECT_THROW(scene->traversePartitions(nullptr), rt::Error);

  auto a = std::make_shared<Mesh>(triangleGeometry(2));
  auto b = std::make_shared<Mesh>(triangleGeometry(1));
  scene->addChild(a);
  scene->addChild(b);
  ASSERT_EQ(scene->partitions().size(), 1u);
  auto first = scene->partitions()[0];
  EXPECT_EQ(first, scene->get_partition());
  // Being added to the scene queues the entity; its node joins the tree during the next traversal.
  EXPECT_TRUE(first->isQueued(*a));

  Recorder r;
  scene->traversePartitions(&r);
  EXPECT_EQ(r.entities.size(), 2u);
  // Two renderables from `a` and one from `b`.
  EXPECT_EQ(r.renderables, 3);
  EXPECT_FALSE(first->get_updatesMade());

  // A new partition: the old one stays listed and is visited first, empty;
  // the entities join the new one when next queued.
  int changed = 0;
  scene->addEventListener(q3d::events::Scene3DEvent::PARTITION_CHANGED,
                          [&](q3d::events::Scene3DEvent&) { ++changed; });
  auto second = std::make_shared<Partition3D>(std::make_shared<NodeBase>());
  scene->set_partition(second);
  scene->set_partition(second);
  // Setting the same partition again still sends the event, but does not list the partition twice.
  EXPECT_EQ(changed, 2);
  ASSERT_EQ(scene->partitions().size(), 2u);
  EXPECT_EQ(scene->partitions()[1], second);
  Recorder r2;
  scene->traversePartitions(&r2);
  EXPECT_TRUE(r2.entities.empty());
  a->get_sceneTransform();  // as a renderer reads it every frame
  a->set_x(1);
  Recorder r3;
  scene->traversePartitions(&r3);
  // `b` has not moved since the switch, so it has not joined the new partition yet and is missing
  // here although it is still in the scene.
  EXPECT_EQ(r3.entities, std::vector<Entity*>{a.get()});

  // Leaving the scene takes the entity out of its partition and its queue.
  b->get_sceneTransform();
  b->set_y(1);
  EXPECT_TRUE(second->isQueued(*b));
  scene->removeChild(b);
  EXPECT_FALSE(second->isQueued(*b));
  Recorder r4;
  scene->traversePartitions(&r4);
  EXPECT_EQ(r4.entities, std::vector<Entity*>{a.get()});
}

TEST(Scene3D, NoPartitionHoldsNothingAndBreaksNothing) {
  auto scene = Scene3D::create();
  scene->set_partition(nullptr);
  auto m = std::make_shared<Mesh>(triangleGeometry());
  scene->addChild(m);
  m->set_x(3);
  EXPECT_TRUE(scene->partitions().empty());
  Recorder r;
  scene->traversePartitions(&r);
  EXPECT_TRUE(r.entities.empty());
  // Given a partition again, the entity is placed there.
  auto p = std::make_shared<Partition3D>(std::make_shared<NodeBase>());
  // The partition is given to the mesh itself while the scene still has none; the traversal below
  // reaches it, so the scene must have taken it into its list. `r` can be used again because the
  // first pass left it empty.
  m->set_partition(p);
  m->get_sceneTransform();
  m->set_x(4);
  scene->traversePartitions(&r);
  EXPECT_EQ(r.entities, std::vector<Entity*>{m.get()});
}

TEST(Scene3D, AnEntityThatGoesWhileQueuedLeavesNoDanglingNode) {
  auto scene = Scene3D::create();
  auto keep = std::make_shared<Mesh>(triangleGeometry());
  scene->addChild(keep);
  auto partition = scene->get_partition();
  {
    auto gone = std::make_shared<BoxEntity>();
    // The queue is handed a raw pointer, and the block's end destroys the entity while it waits
    // there. Its destruction must take it off the queue, or the traversal would follow a dead
    // node.
    partition->markForUpdate(gone.get());
  }
  Recorder r;
  scene->traversePartitions(&r);
  EXPECT_EQ(r.entities, std::vector<Entity*>{keep.get()});
}

// Counts the updates a partition asks of the controlled entity.
struct CountingController : q3d::controllers::ControllerBase {
  using ControllerBase::ControllerBase;
  int updates = 0;
  // Must be overridden: the base class's own update throws, as the end of the next test checks.
  void update(bool) override { ++updates; }
};

TEST(Scene3D, ControllersRunInThePartitionsUpdatePass) {
  auto scene = Scene3D::create();
  auto e = std::make_shared<BoxEntity>();
  scene->addChild(e);
  {
    auto controller = std::make_shared<CountingController>(e);
    Recorder r;
    scene->traversePartitions(&r);
    // A fresh controller is already due for an update, so the first pass runs it without any
    // notifyUpdate.
    EXPECT_EQ(controller->updates, 1);
    controller->notifyUpdate();
    scene->traversePartitions(&r);
    EXPECT_EQ(controller->updates, 2);
    // Nothing was notified since the last pass, so the count must not rise.
    scene->traversePartitions(&r);
    EXPECT_EQ(controller->updates, 2);
  }
  // The controller went: the entity no longer refers to it.
  e->set_x(1);
  Recorder r;
  // The move above puts the entity through the update pass again, where a leftover reference to
  // the destroyed controller would be called.
  EXPECT_NO_THROW(scene->traversePartitions(&r));
  auto base = std::make_shared<q3d::controllers::ControllerBase>();
  EXPECT_THROW(base->update(), rt::Error);
}

TEST(Entity, ReflectedByDottedName) {
  for (const char* name : {"q3d.entities.Entity", "q3d.entities.Mesh", "q3d.core.base.SubMesh",
                           "q3d.core.base.CompactSubGeometry", "q3d.core.base.SkinnedSubGeometry",
                           "q3d.core.base.ParticleGeometry", "q3d.core.base.data.ParticleData", "q3d.utils.Cast",
                           "q3d.core.math.PoissonLookup", "q3d.events.MouseEvent3D", "q3d.events.TouchEvent3D",
                           "q3d.bounds.AxisAlignedBoundingBox", "q3d.core.partition.MeshNode",
                           "q3d.core.traverse.PartitionTraverser", "q3d.materials.MaterialBase"})
    EXPECT_NE(rt::ClassInfo::byName(name), nullptr) << name;
  // Creation by name takes an argument list, empty here, and returns a general pointer; the static
  // cast holds because the name asked for is Mesh.
  auto mesh = rt::ClassInfo::byName("q3d.entities.Mesh")->createInstance({});
  EXPECT_EQ(std::static_pointer_cast<Mesh>(mesh)->get_assetType(), "mesh");
}

}  // namespace
