// Partition trees and entity nodes through real scenes: lazy placement,
// the update queue, entity counts, culling by world bounds and what each
// node kind hands a traverser.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "q3d/containers/Scene3D.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/controllers/ControllerBase.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/core/partition/EntityNode.h"
#include "q3d/core/partition/MeshNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Entity.h"
#include "q3d/entities/Mesh.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace {

using q3d::containers::Scene3D;
using q3d::core::math::Plane3D;
using q3d::core::partition::CameraNode;
using q3d::core::partition::EntityNode;
using q3d::core::partition::NodeBase;
using q3d::core::partition::NullNode;
using q3d::core::partition::Partition3D;
using q3d::core::traverse::EntityCollector;
using q3d::core::traverse::PartitionTraverser;
using q3d::entities::Entity;
using q3d::entities::Mesh;

std::shared_ptr<q3d::core::base::Geometry> cubeGeometry() {
  auto s = std::make_shared<q3d::core::base::SubGeometry>();
  s->updateVertexData(std::make_shared<std::vector<double>>(std::vector<double>{-1, -1, -1, 1, 1, 1, 1, -1, 1}));
  s->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2}));
  auto g = std::make_shared<q3d::core::base::Geometry>();
  g->addSubGeometry(s);
  return g;
}

// A mesh with the bounds of a unit cube that counts how often its bounds
// are fitted.
struct Cube : Mesh {
  int fits = 0;
  Cube() : Mesh(cubeGeometry()) {}
  void updateBounds() override {
    ++fits;
    Mesh::updateBounds();
  }
};

struct Camera : Entity {
  q3d::core::partition::EntityNodePtr createEntityPartitionNode() override {
    return std::make_shared<CameraNode>(this);
  }
  void updateBounds() override { _boundsInvalid = false; }
};

// Logs every call a walk makes, by entity name; optionally refuses nodes.
struct Log : PartitionTraverser {
  std::vector<std::string> calls;
  bool enter = true;
  bool enterNode(NodeBase& node) override {
    auto* e = dynamic_cast<EntityNode*>(&node);
    calls.push_back("enter " + (e ? e->get_entity()->get_name() : std::string("root")));
    return enter;
  }
  void applyEntity(Entity& e) override { calls.push_back("entity " + e.get_name()); }
  void applyRenderable(q3d::core::base::IRenderable& r) override {
    auto* s = dynamic_cast<q3d::core::base::SubMesh*>(&r);
    calls.push_back("renderable " + std::to_string(s ? s->get_index() : -1));
  }
};

template <class E>
std::shared_ptr<E> named(const std::string& name) {
  auto e = std::make_shared<E>();
  e->set_name(name);
  return e;
}

std::vector<std::string> entitiesSeen(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.rfind("entity ", 0) == 0) out.push_back(c.substr(7));
  return out;
}

std::vector<std::string> collected(const EntityCollector& c) {
  std::vector<std::string> out;
  for (auto* i = c.get_entityHead(); i; i = i->next) out.push_back(i->entity->get_name());
  return out;
}

TEST(Partition3D, QueuesLazilyAndPlacesMarkedLastFirst) {
  Partition3D bare;
  EXPECT_NE(dynamic_cast<NullNode*>(bare.get_rootNode().get()), nullptr);
  auto scene = Scene3D::create();
  auto p = scene->get_partition();
  const NodeBase& sceneRoot = *p->get_rootNode();
  EXPECT_EQ(typeid(sceneRoot), typeid(NodeBase));

  auto a = named<Cube>("a"), b = named<Cube>("b"), c = named<Cube>("c");
  p->markForUpdate(a.get());
  p->markForUpdate(b.get());
  p->markForUpdate(a.get());  // queued once
  p->markForUpdate(c.get());
  EXPECT_TRUE(p->get_updatesMade());
  EXPECT_EQ(p->get_rootNode()->get_numEntities(), 0);  // nothing placed before the walk

  const int mark = PartitionTraverser::_collectionMark;
  Log log;
  p->traverse(&log);
  EXPECT_EQ(PartitionTraverser::_collectionMark, mark + 1);
  EXPECT_EQ(entitiesSeen(log.calls), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(p->get_rootNode()->get_numEntities(), 3);
  EXPECT_FALSE(p->get_updatesMade());

  // Removing the first child moves the last into its place.
  p->removeEntity(c.get());
  EXPECT_EQ(c->getEntityPartitionNode()->get_parent(), nullptr);
  Log after;
  p->traverse(&after);
  EXPECT_EQ(entitiesSeen(after.calls), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p->get_rootNode()->get_numEntities(), 2);

  // Marked, then removed before the walk: never placed, and the walk skips
  // the update step.
  p->markForUpdate(c.get());
  p->removeEntity(c.get());
  EXPECT_FALSE(p->get_updatesMade());
  EXPECT_FALSE(p->isQueued(*c));
  p->removeEntity(c.get());  // never marked: nothing changes
  Log again;
  p->traverse(&again);
  EXPECT_EQ(entitiesSeen(again.calls), (std::vector<std::string>{"a", "b"}));

  // A placed entity marked again stays where it is.
  p->markForUpdate(b.get());
  p->updateEntities();
  EXPECT_EQ(b->getEntityPartitionNode()->get_parent(), p->get_rootNode().get());
  EXPECT_EQ(p->get_rootNode()->get_numChildNodes(), 2);
  p->updateEntities();  // empty queue

  EXPECT_THROW(p->markForUpdate(nullptr), rt::Error);
  EXPECT_THROW(p->traverse(nullptr), rt::Error);
}

TEST(Partition3D, EmptySubtreesAreSkippedAndCountsClimb) {
  auto root = std::make_shared<NodeBase>();
  Partition3D p(root);
  Log log;
  p.traverse(&log);
  EXPECT_TRUE(log.calls.empty());  // no entity, no debug primitive: not even entered

  auto inner = std::make_shared<NodeBase>(), leafHolder = std::make_shared<NodeBase>();
  root->addNode(inner);
  auto a = named<Cube>("a"), b = named<Cube>("b");
  leafHolder->addNode(a->getEntityPartitionNode());
  leafHolder->addNode(b->getEntityPartitionNode());
  EXPECT_EQ(leafHolder->get_numEntities(), 2);
  inner->addNode(leafHolder);  // a subtree of two raises every ancestor by two
  EXPECT_EQ(root->get_numEntities(), 2);
  EXPECT_EQ(inner->get_numEntities(), 2);
  inner->addNode(a->getEntityPartitionNode());  // moves from its former parent
  EXPECT_EQ(leafHolder->get_numEntities(), 1);
  EXPECT_EQ(root->get_numEntities(), 2);
  a->getEntityPartitionNode()->removeFromParent();
  EXPECT_EQ(root->get_numEntities(), 1);

  // A refused node hides its subtree.
  log.enter = false;
  p.traverse(&log);
  EXPECT_EQ(log.calls, std::vector<std::string>{"enter root"});

  // Debug bounds: no node kind here makes any, but the setting reaches the
  // children.
  p.set_showDebugBounds(true);
  EXPECT_FALSE(p.get_showDebugBounds());
}

// Queues another entity from inside the update step.
struct Marker : q3d::controllers::ControllerBase {
  using ControllerBase::ControllerBase;
  std::shared_ptr<Partition3D> partition;
  Entity* other = nullptr;
  int updates = 0;
  void update(bool) override {
    ++updates;
    if (other) partition->markForUpdate(other);
  }
};

TEST(Partition3D, ControllersRunOnceAPlacementAndMarksDuringTheStepWait) {
  auto scene = Scene3D::create();
  auto a = named<Cube>("a"), b = named<Cube>("b");
  scene->addChild(a);
  auto marker = std::make_shared<Marker>(a);
  marker->partition = scene->get_partition();
  marker->other = b.get();
  Log log;
  scene->traversePartitions(&log);
  EXPECT_EQ(marker->updates, 1);
  // b was marked while the step ran: it waits for the next walk.
  EXPECT_TRUE(scene->get_partition()->get_updatesMade());
  EXPECT_EQ(entitiesSeen(log.calls), std::vector<std::string>{"a"});
  marker->other = nullptr;
  Log next;
  scene->traversePartitions(&next);
  EXPECT_EQ(entitiesSeen(next.calls), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(marker->updates, 1);  // a was not marked again
}

std::vector<std::shared_ptr<Plane3D>> slab(double lo, double hi) {
  // lo ≤ x ≤ hi
  return {std::make_shared<Plane3D>(1, 0, 0, lo), std::make_shared<Plane3D>(-1, 0, 0, -hi)};
}

TEST(EntityCollector, CullsByWorldBoundsAsEntitiesMoveHideAndLeave) {
  auto scene = Scene3D::create();
  auto near = named<Cube>("near"), far = named<Cube>("far"), edge = named<Cube>("edge");
  near->set_x(0);
  far->set_x(50);
  edge->set_x(11);  // its box reaches x = 10
  for (const auto& e : {near, far, edge}) scene->addChild(e);
  EntityCollector c;
  c.set_cullPlanes(slab(-10, 10));
  c.clear();
  scene->traversePartitions(&c);
  // The list runs against the walk: newest first.
  EXPECT_EQ(collected(c), (std::vector<std::string>{"near", "edge"}));
  EXPECT_EQ(c.get_numEntities(), 2);

  far->set_x(5);    // moved into the frustum
  near->set_x(-30); // and out of it
  c.clear();
  scene->traversePartitions(&c);
  EXPECT_EQ(collected(c), (std::vector<std::string>{"far", "edge"}));

  // Hidden, through its own flag or an ancestor's: culled without its
  // bounds being fitted again.
  const int fits = far->fits;
  far->invalidateBounds();
  far->set_visible(false);
  c.clear();
  scene->traversePartitions(&c);
  EXPECT_EQ(collected(c), std::vector<std::string>{"edge"});
  EXPECT_EQ(far->fits, fits);
  far->set_visible(true);
  auto holder = std::make_shared<q3d::containers::ObjectContainer3D>();
  scene->addChild(holder);
  scene->removeChild(edge);
  holder->addChild(edge);
  holder->set_visible(false);
  c.clear();
  scene->traversePartitions(&c);
  EXPECT_EQ(collected(c), std::vector<std::string>{"far"});

  // Removed from the scene: gone from the partition.
  scene->removeChild(far);
  c.clear();
  scene->traversePartitions(&c);
  EXPECT_TRUE(collected(c).empty());
  EXPECT_EQ(scene->get_partition()->get_rootNode()->get_numEntities(), 2);

  // No cull planes: nothing is culled.
  c.set_cullPlanes({});
  c.clear();
  holder->set_visible(true);
  scene->traversePartitions(&c);
  EXPECT_EQ(collected(c).size(), 2u);
}

TEST(EntityNode, EachKindHandsOverWhatFitsIt) {
  auto g = std::make_shared<q3d::core::base::Geometry>();
  for (int i = 0; i < 3; ++i) {
    auto s = std::make_shared<q3d::core::base::SubGeometry>();
    s->updateVertexData(std::make_shared<std::vector<double>>(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    s->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2}));
    g->addSubGeometry(s);
  }
  auto mesh = std::make_shared<Mesh>(g);
  mesh->set_name("m");
  auto node = mesh->getEntityPartitionNode();
  EXPECT_EQ(node->get_numEntities(), 1);
  EXPECT_EQ(static_cast<q3d::core::partition::MeshNode*>(node.get())->get_mesh(), mesh.get());
  Log log;
  node->acceptTraverser(log);
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"enter m", "entity m", "renderable 0", "renderable 1", "renderable 2"}));
  Log refused;
  refused.enter = false;
  node->acceptTraverser(refused);
  EXPECT_EQ(refused.calls, std::vector<std::string>{"enter m"});
  auto bare = std::make_shared<Mesh>();
  bare->set_name("bare");
  Log none;
  bare->getEntityPartitionNode()->acceptTraverser(none);
  EXPECT_EQ(none.calls, (std::vector<std::string>{"enter bare", "entity bare"}));

  // A camera in a scene never reaches a traverser, not even enterNode.
  auto scene = Scene3D::create();
  auto camera = named<Camera>("camera");
  scene->addChild(camera);
  scene->addChild(named<Cube>("cube"));
  Log walk;
  scene->traversePartitions(&walk);
  EXPECT_EQ(walk.calls, (std::vector<std::string>{"enter root", "enter cube", "entity cube", "renderable 0"}));
}

}  // namespace

namespace {

rt::Dynamic callByName(const rt::Dynamic& o, const char* name, std::vector<rt::Dynamic> args) {
  return rt::Reflect::callMethod(o, rt::Reflect::field(o, name), args);
}

}  // namespace

// What a walk collected is reached by name as the objects it points at.
TEST(EntityCollector, ListsAndPoolsAreReachableByName) {
  auto scene = Scene3D::create();
  auto a = named<Cube>("a"), b = named<Cube>("b");
  for (const auto& e : {a, b}) scene->addChild(e);
  auto c = std::make_shared<EntityCollector>();
  c->set_cullPlanes(slab(-10, 10));
  c->clear();
  scene->traversePartitions(c.get());
  rt::Dynamic collector = rt::Dynamic::fromObject(c);

  std::vector<std::string> names;
  for (rt::Dynamic item = rt::Reflect::field(collector, "entityHead"); !item.isNull();
       item = rt::Reflect::field(item, "next"))
    names.push_back(rt::Reflect::field(rt::Reflect::field(item, "entity"), "name").asString());
  EXPECT_EQ(names, collected(*c));
  EXPECT_EQ(names.size(), 2u);
  rt::Dynamic pool = rt::Reflect::field(collector, "_entityListItemPool");
  EXPECT_EQ(rt::Reflect::field(pool, "_poolSize").asInt(), 2);
  EXPECT_EQ(rt::Reflect::field(pool, "_index").asInt(), 2);

  // The traverser's steps take the objects they visit, and refuse others.
  callByName(collector, "applyEntity", {rt::Dynamic::fromObject(a)});
  EXPECT_EQ(collected(*c).front(), "a");
  EXPECT_EQ(rt::Reflect::field(pool, "_poolSize").asInt(), 3);
  EXPECT_THROW(callByName(collector, "applyEntity", {rt::Dynamic("a")}), rt::Error);
  EXPECT_THROW(callByName(collector, "applyEntity", {rt::Dynamic()}), rt::Error);

  // A pool keeps its owner alive: the list it hands out outlives the name.
  c.reset();
  collector = rt::Dynamic();
  EXPECT_EQ(rt::Reflect::field(pool, "_poolSize").asInt(), 3);
}
