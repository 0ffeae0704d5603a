/*
 * Exercises the scene graph: child lists, parent links, scene membership and the state that
 * containers derive from their ancestors. Most tests build a small chain of containers, change a
 * node near the top and read the result at a descendant, which covers scene transforms,
 * visibility, mouse state and partitions. A scene adds its own layer: its children hang under a
 * root container, and joining or leaving sends events. Later tests cover cloning, lifetime and
 * creation by registered name, and a last group checks error objects and the engine's version
 * numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"
#include "nme/errors/Error.h"
#include "q3d/Q3D.h"
#include "q3d/containers/ObjectContainer3D.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/events/Object3DEvent.h"
#include "q3d/events/Scene3DEvent.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace {

using nme::events::Event;
using nme::events::EventDispatcher;
using nme::geom::Vector3D;
using q3d::containers::ObjectContainer3D;
using q3d::containers::Scene3D;
using q3d::core::partition::Partition3D;
using q3d::events::Object3DEvent;
using q3d::events::Scene3DEvent;
using Ptr = std::shared_ptr<ObjectContainer3D>;

Ptr make() { return std::make_shared<ObjectContainer3D>(); }

// A child with fixed extents, as an entity answers from its bounds.
struct Box : ObjectContainer3D {
  // Only the three extents that the test reads through a parent are fixed; the others keep the
  // container's own answers.
  double get_minX() override { return -1; }
  double get_maxX() override { return 1; }
  double get_minY() override { return -1; }
};

// Returns the point by value, so later changes to the graph cannot alter a result already taken.
Vector3D scenePoint(const Ptr& c, const Vector3D& p) {
  return *c->get_sceneTransform()->transformVector(std::make_shared<Vector3D>(p));
}

TEST(ObjectContainer3D, SceneTransformFollowsAncestorsLazily) {
  auto a = make(), b = make(), c = make();
  a->addChild(b);
  b->addChild(c);
  a->moveTo(10, 0, 0);
  a->rotateTo(0, 0, 90);
  b->moveTo(1, 0, 0);
  c->set_scaleX(3);
  Vector3D p = scenePoint(c, Vector3D(1, 0, 0));  // (3,0,0) → b (4,0,0) → a turn (0,4,0) + 10
  EXPECT_NEAR(p.x, 10, 1e-9);
  EXPECT_NEAR(p.y, 4, 1e-9);
  // The origin of c is (1,0,0) inside a; the quarter turn makes it (0,1,0) and a's offset adds 10
  // to x only.
  EXPECT_NEAR(c->get_scenePosition()->y, 1, 1e-9);
  // The inverse takes scene points back.
  auto back = c->get_inverseSceneTransform()->transformVector(std::make_shared<Vector3D>(p));
  EXPECT_NEAR(back->x, 1, 1e-9);
  EXPECT_NEAR(back->y, 0, 1e-9);

  // a keeps its turn of 90°, so the point is now at (0,4,0) and its x falls from 10 to 0.
  a->moveTo(0, 0, 0);  // moving the root reaches the grandchild
  EXPECT_NEAR(scenePoint(c, Vector3D(1, 0, 0)).x, 0, 1e-9);
  EXPECT_NEAR(c->get_scenePosition()->x, 0, 1e-9);
}

TEST(ObjectContainer3D, SingularSceneTransformHasNoInverse) {
  auto a = make();
  a->set_scaleY(0);
  a->moveTo(1, 2, 3);
  // A scale of 0 makes the determinant 0, and the answer is a matrix with NaN in all 16 places. A
  // caller has to test for that, as no error is thrown.
  for (double v : a->get_inverseSceneTransform()->raw()) EXPECT_TRUE(std::isnan(v));
  a->set_scaleY(1);
  // The NaN result must not stick once the scale is repaired. Element 12 holds the x translation,
  // so undoing a move by 1 gives −1.
  EXPECT_NEAR(a->get_inverseSceneTransform()->raw()[12], -1, 1e-12);
}

TEST(ObjectContainer3D, ChildListOperationsAndTheirErrors) {
  auto p = make(), a = make(), b = make(), other = make();
  p->addChild(a);
  p->addChild(b);
  // Adding a present child again neither duplicates nor rejects it: the order a, b becomes b, a.
  p->addChild(a);  // moves to the end
  EXPECT_EQ(p->getChildAt(0), b);
  EXPECT_EQ(p->getChildAt(1), a);
  EXPECT_EQ(p->getChildAt(-1), nullptr);
  EXPECT_EQ(p->getChildAt(2), nullptr);
  other->addChild(a);  // taken from p
  EXPECT_FALSE(p->contains(a));
  EXPECT_EQ(a->get_parent(), other);

  struct Case {
    const char* what;
    std::function<void()> act;
    const char* message;
  };
  // The cases run in sequence on one graph in which p holds only b, while a belongs to other, so
  // index 1 is the first one past the end. Messages are compared exactly, down to the full stop
  // that the two null messages do not share.
  const std::vector<Case> cases{
      {"add null", [&] { p->addChild(nullptr); }, "Parameter child cannot be null."},
      {"remove null", [&] { p->removeChild(nullptr); }, "Parameter child cannot be null"},
      {"remove stranger", [&] { p->removeChild(a); }, "Parameter is not a child of the caller"},
      {"index past end", [&] { p->removeChildAt(1); }, rt::NULL_OBJECT_REFERENCE},
      {"negative index", [&] { p->removeChildAt(-1); }, rt::NULL_OBJECT_REFERENCE},
      {"itself", [&] { p->addChild(p); }, "Parameter child cannot be the caller or one of its ancestors."},
      {"its ancestor", [&] { b->addChild(p); }, "Parameter child cannot be the caller or one of its ancestors."},
  };
  for (const auto& c : cases) {
    try {
      c.act();
      // Reached only when the call did not throw. It records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << c.what;
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.message(), c.message) << c.what;
    }
    // A refused call must leave the graph as it was; the next case depends on that.
    EXPECT_EQ(p->get_numChildren(), 1) << c.what;
    EXPECT_EQ(b->get_parent(), p) << c.what;
  }
  p->removeChildAt(0);
  EXPECT_EQ(b->get_parent(), nullptr);

  auto top = make();
  top->addChild(p);
  p->addChild(b);
  b->addChild(make());
  // Takes p out of top and empties p, but goes no deeper: b loses its parent and still holds its
  // own child.
  p->disposeWithChildren();
  EXPECT_EQ(p->get_parent(), nullptr);
  EXPECT_EQ(p->get_numChildren(), 0);
  EXPECT_EQ(b->get_parent(), nullptr);
  EXPECT_EQ(b->get_numChildren(), 1);
}

// setParent itself keeps the graph a tree, whoever calls it: a container
// is never its own parent nor the parent of one of its ancestors.
TEST(ObjectContainer3D, SetParentRefusesItselfAndItsDescendants) {
  auto top = make(), mid = make(), leaf = make();
  top->addChild(mid);
  mid->addChild(leaf);
  const char* refused = "Parameter child cannot be the caller or one of its ancestors.";
  struct Case {
    const char* what;
    Ptr child;
    ObjectContainer3D* parent;
  };
  // Each row would close a loop. They call setParent directly, so the refusal cannot come from
  // addChild's own checks on the way.
  const Case cases[] = {
      {"itself", mid, mid.get()},
      {"its child", mid, leaf.get()},
      {"its grandchild", top, leaf.get()},
      {"a root under its descendant", top, mid.get()},
  };
  for (const auto& c : cases) {
    auto before = c.child->get_parent();
    try {
      c.child->setParent(c.parent);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.message(), refused) << c.what;
    }
    // The old link has to survive the refusal, so the check must come before anything is detached.
    EXPECT_EQ(c.child->get_parent().get(), before.get()) << c.what;
  }
  EXPECT_EQ(top->get_parent().get(), nullptr);
  EXPECT_EQ(mid->get_parent().get(), top.get());
  EXPECT_EQ(leaf->get_parent().get(), mid.get());
  // Walking up from the leaf ends at the root.
  int depth = 0;
  // The limit of 10 turns an accidental loop into a wrong count instead of an endless walk. From
  // leaf the parents are mid and top, hence 2.
  for (auto a = leaf->get_parent(); a && depth < 10; a = a->get_parent()) ++depth;
  EXPECT_EQ(depth, 2);
  // A sibling or a stranger is accepted.
  auto other = make();
  // The parent is passed as a raw pointer, so other has to stay alive through its local shared
  // pointer while it is read back.
  leaf->setParent(other.get());
  EXPECT_EQ(leaf->get_parent().get(), other.get());
}

// A child only its parent holds goes when it leaves the parent: not before
// its own dispose has finished.
struct Probe : ObjectContainer3D {
  // Shared by all probes. diedDisposing is sticky: once a probe has been destroyed between the
  // start and end of a dispose, it stays true for the rest of the process.
  static inline bool disposing = false, diedDisposing = false;
  ~Probe() override { diedDisposing = diedDisposing || disposing; }
  void dispose() override {
    disposing = true;
    // The base dispose detaches the child and may drop the parent's reference, the last one here.
    // Without another owner during the call, the destructor would run while disposing is still
    // true.
    ObjectContainer3D::dispose();
    disposing = false;
  }
};

TEST(ObjectContainer3D, ChildrenOnlyTheParentHoldsOutliveTheirOwnDispose) {
  auto parent = std::make_shared<ObjectContainer3D>();
  std::weak_ptr<ObjectContainer3D> first, second;
  {
    auto a = std::make_shared<Probe>(), b = std::make_shared<Probe>();
    parent->addChild(a);
    parent->addChild(b);
    // Weak pointers watch the children without owning them. After the block ends, the parent holds
    // the only references.
    first = a;
    second = b;
  }
  parent->disposeWithChildren();
  EXPECT_FALSE(Probe::diedDisposing);
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(second.expired());
  EXPECT_EQ(parent->get_numChildren(), 0);
}

TEST(ObjectContainer3D, SceneMembershipEventsAndPartitions) {
  auto scene = Scene3D::create();
  EXPECT_EQ(scene->get_numChildren(), 0);
  EXPECT_TRUE(scene->partitions().empty());
  auto scenePartition = scene->get_partition();
  ASSERT_NE(scenePartition, nullptr);

  auto a = make(), b = make();
  a->addChild(b);
  std::vector<std::string> log;
  // Starts as true so that the later check for false proves the listener ran and saw the child
  // missing from the list.
  bool containedDuringAdd = true;
  scene->addEventListener(Scene3DEvent::ADDED_TO_SCENE, [&](Scene3DEvent& e) {
    log.push_back("+" + e.objectContainer3D->get_name());
    containedDuringAdd = scene->contains(a);
  });
  scene->addEventListener(Scene3DEvent::REMOVED_FROM_SCENE,
                          [&](Scene3DEvent& e) { log.push_back("-" + e.objectContainer3D->get_name()); });
  a->set_name("a");
  b->set_name("b");
  scene->addChild(a);
  // Descendants are announced before the container that brings them in. The names are read when
  // the event fires, so they had to be set before the addChild call.
  EXPECT_EQ(log, (std::vector<std::string>{"+b", "+a"}));
  EXPECT_FALSE(containedDuringAdd);
  EXPECT_EQ(b->get_scene(), scene);
  // Children of a scene have its root container as parent, not the scene object.
  EXPECT_EQ(a->get_parent(), scene->root());
  EXPECT_TRUE(scene->contains(a));
  // contains looks at direct children only; b is in the scene but one level down.
  EXPECT_FALSE(scene->contains(b));
  EXPECT_EQ(b->get_implicitPartition(), scenePartition);

  // An explicit partition stays on a return to the same scene and goes on
  // a move into another.
  auto own = std::make_shared<Partition3D>();
  a->set_partition(own);
  // The partition set on a hides the scene's from everything below it.
  EXPECT_EQ(b->get_implicitPartition(), own);
  scene->removeChild(a);
  EXPECT_EQ(log.back(), "-a");
  EXPECT_EQ(b->get_scene(), nullptr);
  scene->addChild(a);
  EXPECT_EQ(a->get_partition(), own);
  auto second = Scene3D::create();
  second->addChild(a);
  EXPECT_EQ(a->get_partition(), nullptr);
  EXPECT_EQ(b->get_implicitPartition(), second->get_partition());

  int partitionChanged = 0;
  second->addEventListener(Scene3DEvent::PARTITION_CHANGED, [&](Scene3DEvent&) { ++partitionChanged; });
  // Setting the same partition again is still announced, so listeners must not assume that the
  // value differs.
  second->set_partition(second->get_partition());
  EXPECT_EQ(partitionChanged, 1);
  second->set_partition(nullptr);
  EXPECT_EQ(b->get_implicitPartition(), nullptr);
  // Null and a repeated partition are ignored, so three calls leave one entry.
  second->addPartitionUnique(nullptr);
  second->addPartitionUnique(own);
  second->addPartitionUnique(own);
  EXPECT_EQ(second->partitions().size(), 1u);

  auto loose = make();
  loose->set_partition(nullptr);
  EXPECT_EQ(loose->get_implicitPartition(), nullptr);
}

TEST(ObjectContainer3D, SceneTransformEventsOncePerCycle) {
  auto a = make(), b = make();
  a->addChild(b);
  int n = 0;
  auto fn = EventDispatcher::makeListener([&](Object3DEvent&) { ++n; });
  auto fn2 = EventDispatcher::makeListener([](Object3DEvent&) {});
  b->addEventListener(Object3DEvent::SCENETRANSFORM_CHANGED, fn);
  b->addEventListener(Object3DEvent::SCENETRANSFORM_CHANGED, fn2);
  // Reading the scene transform opens a cycle for b. The first change above it then sends one
  // event, and a's second change stays silent until the next read.
  b->get_sceneTransform();
  a->set_x(1);
  a->set_y(1);
  EXPECT_EQ(n, 1);
  // Removing one of two listeners must keep the notifications going for the other.
  b->removeEventListener(Object3DEvent::SCENETRANSFORM_CHANGED, fn2);
  b->get_sceneTransform();
  a->set_x(2);
  EXPECT_EQ(n, 2);
  b->removeEventListener(Object3DEvent::SCENETRANSFORM_CHANGED, fn);
  b->get_sceneTransform();
  a->set_x(3);
  EXPECT_EQ(n, 2);
}

TEST(ObjectContainer3D, IgnoredTransformFreezesAndReleasesTheSubtree) {
  auto a = make(), b = make();
  a->addChild(b);
  a->set_ignoreTransform(true);
  // The move is stored even though it has no effect yet: as soon as the flag is cleared, 5 shows
  // up in both a and b.
  a->moveTo(5, 0, 0);
  EXPECT_EQ(a->get_scenePosition()->x, 0);
  EXPECT_EQ(b->get_scenePosition()->x, 0);  // b hangs under a's frozen identity
  a->set_ignoreTransform(false);
  EXPECT_EQ(a->get_scenePosition()->x, 5);
  EXPECT_EQ(b->get_scenePosition()->x, 5);
}

TEST(ObjectContainer3D, VisibilityMouseStateAndExtents) {
  auto scene = Scene3D::create();
  auto top = make(), mid = make(), leaf = make();
  scene->addChild(top);
  top->addChild(mid);
  mid->addChild(leaf);
  mid->set_visible(false);
  EXPECT_FALSE(mid->get_isVisible());
  EXPECT_TRUE(top->get_isVisible());
  EXPECT_FALSE(leaf->get_isVisible());
  // The container's own flag is untouched by a hidden ancestor; only get_isVisible() combines the
  // chain.
  EXPECT_TRUE(leaf->get_visible());

  EXPECT_TRUE(leaf->get_ancestorsAllowMouseEnabled());
  mid->set_mouseChildren(false);
  // The flag speaks for what lies below, so mid itself is not affected while leaf is.
  EXPECT_TRUE(mid->get_ancestorsAllowMouseEnabled());
  EXPECT_FALSE(leaf->get_ancestorsAllowMouseEnabled());
  top->set_mouseChildren(false);
  // Directly under the scene root the container's own flag counts as well, which is why top is
  // refused here although mid was not refused by its own flag.
  EXPECT_FALSE(top->get_ancestorsAllowMouseEnabled());
  EXPECT_FALSE(mid->get_ancestorsAllowMouseEnabled());

  auto empty = make();
  // Reversed infinities are the neutral start for a minimum and maximum: the first child's extent
  // replaces them. Code that reads an empty container has to expect them.
  EXPECT_EQ(empty->get_minX(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(empty->get_maxX(), -std::numeric_limits<double>::infinity());
  // Children answer for themselves; only their position is added.
  auto box = std::make_shared<Box>();
  box->set_x(5);
  box->set_rotationZ(90);
  auto holder = make();
  holder->addChild(box);
  // 5 − 1 = 4 and 5 + 1 = 6. The turn by 90° changes nothing, so these are not tight bounds of a
  // rotated child.
  EXPECT_EQ(holder->get_minX(), 4);
  EXPECT_EQ(holder->get_maxX(), 6);
  EXPECT_EQ(holder->get_minY(), -1);
}

TEST(ObjectContainer3D, BubblingEventsClimbToTheScene) {
  auto scene = Scene3D::create();
  auto a = make(), b = make();
  scene->addChild(a);
  a->addChild(b);
  std::vector<std::string> seen;
  a->addEventListener("ping", [&](Event&) { seen.push_back("a"); });
  scene->addEventListener("ping", [&](Event&) { seen.push_back("scene"); });
  b->dispatchEvent(std::make_shared<Event>("ping", true));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "scene"}));
  // Without the bubbling flag the event stays at b, which has no listener, so the list keeps its
  // two entries.
  b->dispatchEvent(std::make_shared<Event>("ping", false));
  EXPECT_EQ(seen.size(), 2u);
}

TEST(ObjectContainer3D, CloneCopiesTheSubtreeDetached) {
  auto p = make(), child = make();
  p->addChild(child);
  p->set_name("p");
  child->moveTo(0, 3, 0);
  auto part = std::make_shared<Partition3D>();
  p->set_partition(part);
  p->set_visible(false);
  // clone() is declared on the base type, so the result is cast back to reach the child list.
  auto c = std::dynamic_pointer_cast<ObjectContainer3D>(p->clone());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->get_name(), "p");
  // The partition is shared between original and copy, while visibility returns to its default and
  // the children are new objects.
  EXPECT_EQ(c->get_partition(), part);
  EXPECT_EQ(c->get_parent(), nullptr);
  EXPECT_TRUE(c->get_visible());
  ASSERT_EQ(c->get_numChildren(), 1);
  EXPECT_NE(c->getChildAt(0), child);
  EXPECT_NEAR(c->getChildAt(0)->get_y(), 3, 1e-12);
  EXPECT_EQ(c->getChildAt(0)->get_implicitPartition(), part);
}

TEST(ObjectContainer3D, ChildOutlivingItsParentIsDetached) {
  auto child = make();
  {
    auto p = make();
    p->addChild(child);
  }
  // The parent has to clear the link while it is destroyed, or the child would be left pointing at
  // a dead container and could not be added elsewhere.
  EXPECT_EQ(child->get_parent(), nullptr);
  auto other = make();
  other->addChild(child);
  EXPECT_EQ(child->get_parent(), other);
}

TEST(ObjectContainer3D, ReachableByName) {
  for (const char* name : {"q3d.containers.ObjectContainer3D", "q3d.containers.Scene3D", "q3d.events.Object3DEvent",
                           "q3d.events.Scene3DEvent", "q3d.core.partition.Partition3D"}) {
    const rt::ClassInfo* info = rt::ClassInfo::byName(name);
    ASSERT_NE(info, nullptr) << name;
    // No arguments are passed, so each of these classes must be creatable from defaults alone.
    EXPECT_TRUE(info->createInstance({})) << name;
  }
}

}  // namespace

namespace {

using q3d::containers::ObjectContainer3D;

TEST(EngineErrors, MessagesIdsAndClasses) {
  using q3d::errors::AbstractMethodError;
  AbstractMethodError plain;
  // Length and ending together pin the default message without repeating it in full.
  EXPECT_EQ(plain.message.size(), 141u);
  EXPECT_TRUE(plain.message.ends_with("by the subclass."));
  EXPECT_EQ(plain.errorID, 0);
  AbstractMethodError given(rt::Dynamic("Unsupported method!"), 7);
  EXPECT_EQ(given.message, "Unsupported method!");
  EXPECT_EQ(given.errorID, 7);
  for (const char* name : {"q3d.errors.CastError", "q3d.errors.AnimationSetError"}) {
    const std::vector<rt::Dynamic> args{rt::Dynamic("bad")};
    auto e = rt::ClassInfo::byName(name)->createInstance(args);
    auto base = std::dynamic_pointer_cast<nme::errors::Error>(e);
    ASSERT_TRUE(base) << name;
    EXPECT_EQ(base->message, "bad");
    EXPECT_EQ(base->errorID, 0);
  }
  // Child errors are error objects with id 0.
  try {
    std::make_shared<ObjectContainer3D>()->addChild(nullptr);
    ADD_FAILURE();
  } catch (const rt::Error& e) {
    // The thrown value must itself be an error object, so code that catches it can read an id and
    // not just a text.
    auto obj = e.value().as<nme::errors::Error>();
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->errorID, 0);
  }
  // Packs the three numbers into one: 4, 1 and 5 give 400 + 10 + 5 = 415.
  EXPECT_EQ(q3d::Q3D::MAJOR_VERSION * 100 + q3d::Q3D::MINOR_VERSION * 10 + q3d::Q3D::REVISION, 415);
}

}  // namespace
