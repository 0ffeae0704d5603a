/*
 * Checks that an object's position, Euler angles, scale and pivot agree with the matrix built from
 * them, in both directions. The tests set values through setters or moves, then push points
 * through get_transform() or read values back after a matrix is assigned. Events are counted by a
 * small listener helper. A changed property announces itself once and then stays quiet until
 * get_transform() has run, which is why several tests call that getter only for its effect. Angles
 * are in degrees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"
#include "q3d/core/base/Object3D.h"
#include "q3d/events/Object3DEvent.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace {

using nme::geom::Matrix3D;
using nme::geom::Vector3D;
using q3d::core::base::Object3D;
using q3d::events::Object3DEvent;

auto vec(double x, double y, double z) { return std::make_shared<Vector3D>(x, y, z); }

// Works on a copy of p, so table entries can stay const. The tolerance is needed because a quarter
// turn leaves residues near 1e-16 where exact arithmetic gives 0.
void expectPoint(const Matrix3D& m, const Vector3D& p, const Vector3D& want, double tol = 1e-9) {
  auto out = m.transformVector(std::make_shared<Vector3D>(p));
  EXPECT_NEAR(out->x, want.x, tol);
  EXPECT_NEAR(out->y, want.y, tol);
  EXPECT_NEAR(out->z, want.z, tol);
}

// Counts the events of one type an object sends.
struct Counter {
  int n = 0;
  // Kept so that a test can hand the same listener to removeEventListener later.
  rt::Dynamic fn;
  Counter(Object3D& o, const std::string& type) {
    // The listener captures this, so a Counter must stay at its address and outlive the last event
    // the object sends; nothing here unregisters it.
    fn = nme::events::EventDispatcher::makeListener([this](Object3DEvent&) { ++n; });
    o.addEventListener(type, fn);
  }
};

TEST(Object3D, NewObjectIsIdentityAndSettersFilterNaN) {
  auto o = std::make_shared<Object3D>();
  EXPECT_EQ(o->get_name(), "null");
  EXPECT_EQ(o->get_transform()->raw(), Matrix3D().raw());
  // The setters return the value they kept, so NaN comes back as 0. The zero scale left by the
  // next line is relied on at the end of the test.
  EXPECT_EQ(o->set_x(std::nan("")), 0);
  EXPECT_EQ(o->set_scaleY(std::nan("")), 0);
  EXPECT_EQ(o->set_rotationX(90), 90);
  EXPECT_NEAR(o->get_rotationX(), 90, 1e-12);
  auto& m = *o->get_transform();
  // Rotating 90° about x takes y to z; scale y 0 flattens it.
  expectPoint(m, Vector3D(0, 0, 1), Vector3D(0, -1, 0));
  // Scaling happens before turning: y shrinks to 0 first, so the point lands on the origin instead
  // of (0,0,1).
  expectPoint(m, Vector3D(0, 1, 0), Vector3D(0, 0, 0));
}

// Each case sends one point through the whole chain: subtract the pivot, scale, turn, add pivot
// and position. The second row fixes scale before turn: (1,0,0) → (2,0,0) → (0,2,0), while the
// other order would give (0,1,0). In the last row the point is the pivot, so the scale has nothing
// to stretch and (1,1,1) + (5,0,0) gives (6,1,1).
TEST(Object3D, ComposesRotationOrderScaleAndPivot) {
  struct Case {
    Vector3D pos, rot, scale, pivot, in, out;
  };
  const std::vector<Case> cases{
      {{1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {2, 2, 3}},
      {{0, 0, 0}, {0, 0, 90}, {2, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 2, 0}},
      // x turns first, then y: (0,1,0) → x 90 → (0,0,1) → y 90 → (1,0,0).
      {{0, 0, 0}, {90, 90, 0}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      // About a pivot at (1,0,0): the pivot itself stays in place.
      {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}},
      {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}},
      {{5, 0, 0}, {0, 0, 0}, {3, 3, 3}, {1, 1, 1}, {1, 1, 1}, {6, 1, 1}},
  };
  for (const auto& c : cases) {
    auto o = std::make_shared<Object3D>();
    o->moveTo(c.pos.x, c.pos.y, c.pos.z);
    o->rotateTo(c.rot.x, c.rot.y, c.rot.z);
    o->set_scaleX(c.scale.x);
    o->set_scaleY(c.scale.y);
    o->set_scaleZ(c.scale.z);
    o->set_pivotPoint(std::make_shared<Vector3D>(c.pivot));
    expectPoint(*o->get_transform(), c.in, c.out);
  }
}

TEST(Object3D, ChangesAreAnnouncedOncePerCycleAndOnlyToListeners) {
  auto o = std::make_shared<Object3D>();
  o->get_transform();
  o->set_x(1);  // nobody listens: nothing is sent, the group is closed
  Counter pos(*o, Object3DEvent::POSITION_CHANGED);
  o->set_y(2);
  EXPECT_EQ(pos.n, 0);
  // Rebuilding the matrix reopens the group, so the zero count after the next setter is due to the
  // equal value and not to a closed group.
  o->get_transform();
  o->set_x(1);  // unchanged value
  EXPECT_EQ(pos.n, 0);
  o->set_x(3);
  // Falls in the same cycle as the change of x, so the two setters together add one event.
  o->set_y(4);
  EXPECT_EQ(pos.n, 1);
  o->get_transform();
  o->set_position(o->get_position());  // same position still counts
  EXPECT_EQ(pos.n, 2);

  // Two listeners on one type: removing the first must not silence the second, and removing the
  // last must stop the events.
  Counter rotA(*o, Object3DEvent::ROTATION_CHANGED), rotB(*o, Object3DEvent::ROTATION_CHANGED);
  o->removeEventListener(Object3DEvent::ROTATION_CHANGED, rotA.fn);
  o->get_transform();
  o->yaw(10);
  EXPECT_EQ(rotA.n, 0);
  EXPECT_EQ(rotB.n, 1);
  o->removeEventListener(Object3DEvent::ROTATION_CHANGED, rotB.fn);
  o->get_transform();
  o->yaw(10);
  EXPECT_EQ(rotB.n, 1);

  Counter sca(*o, Object3DEvent::SCALE_CHANGED);
  o->get_transform();
  o->set_scaleX(2);
  EXPECT_EQ(sca.n, 1);
}

TEST(Object3D, AssignedMatrixIsDecomposedWithoutTouchingIt) {
  auto src = std::make_shared<Matrix3D>();
  src->appendRotation(90, vec(0, 1, 0));  // element 0 is (nearly) 0
  // The cosine of 90° leaves a tiny residue, so an exact zero is written to make the decomposition
  // meet one. The comparison with the saved copy shows whether anything replaced it in the source.
  src->raw()[0] = 0;
  // Appended after the turn, so the offset is not rotated and x and z read back as 1 and 3.
  src->appendTranslation(1, 2, 3);
  const auto before = src->raw();
  auto o = std::make_shared<Object3D>();
  o->set_transform(src);
  EXPECT_EQ(src->raw(), before);
  EXPECT_NEAR(o->get_rotationY(), 90, 1e-9);
  EXPECT_NEAR(o->get_x(), 1, 1e-12);
  EXPECT_NEAR(o->get_z(), 3, 1e-12);

  // A matrix that decomposes to the current state changes nothing.
  Counter pos(*o, Object3DEvent::POSITION_CHANGED);
  // Opens a new cycle first; otherwise a count of 0 could just mean that the group was closed.
  o->get_transform();
  o->set_transform(o->get_transform()->clone());
  EXPECT_EQ(pos.n, 0);
}

// The matrix translation mixes position and pivot, so assigning a matrix has to separate them
// again. Here the pivot (1,2,0) scales to (2,2,0) and turns by 45° to about (0,2.83,0), which
// makes the translation x 3 + 1 − 0 = 4, although get_x() must still answer 3.
TEST(Object3D, PivotedObjectKeepsItsPlaceThroughItsOwnMatrix) {
  auto o = std::make_shared<Object3D>();
  o->set_pivotPoint(vec(1, 2, 0));
  o->rotateTo(0, 0, 45);
  o->set_scaleX(2);
  o->moveTo(3, 0, 0);
  const auto before = o->get_transform()->raw();
  o->set_transform(o->get_transform()->clone());
  const auto after = o->get_transform()->raw();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(after[i], before[i], 1e-9) << i;
  EXPECT_NEAR(o->get_x(), 3, 1e-9);

  auto copy = o->clone();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(copy->get_transform()->raw()[i], before[i], 1e-9) << i;

  o->moveForward(0);  // zero distance keeps the place
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(o->get_transform()->raw()[i], before[i], 1e-9) << i;
}

TEST(Object3D, MovesAlongWorldAndLocalAxes) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each gets a fresh
    // object.
    void (*act)(Object3D&);
    Vector3D want;
  };
  const std::vector<Case> cases{
      {"forward", [](Object3D& o) { o.moveForward(5); }, {0, 0, 5}},
      {"forward scaled", [](Object3D& o) { o.set_scaleZ(2); o.moveForward(5); }, {0, 0, 10}},
      {"left negative", [](Object3D& o) { o.moveLeft(-2); }, {2, 0, 0}},
      {"backward negative", [](Object3D& o) { o.moveBackward(-2); }, {0, 0, 2}},
      {"down", [](Object3D& o) { o.moveDown(1); }, {0, -1, 0}},
      {"translate long axis", [](Object3D& o) { o.translate(vec(0, 0, 10), 1); }, {0, 0, 1}},
      {"turned forward", [](Object3D& o) { o.yaw(90); o.moveForward(1); }, {1, 0, 0}},
      {"zero axis", [](Object3D& o) { o.translate(vec(0, 0, 0), 1); o.translateLocal(vec(0, 0, 0), 1); }, {0, 0, 0}},
  };
  // Local moves pass through the object's scale, so 5 forward at scale z 2 ends at 10, whereas
  // translate uses only the direction of its axis, so (0,0,10) with distance 1 moves by 1. A zero
  // axis must leave the position at 0 and not turn it into NaN.
  for (const auto& c : cases) {
    auto o = std::make_shared<Object3D>();
    c.act(*o);
    EXPECT_NEAR(o->get_x(), c.want.x, 1e-9) << c.what;
    EXPECT_NEAR(o->get_y(), c.want.y, 1e-9) << c.what;
    EXPECT_NEAR(o->get_z(), c.want.z, 1e-9) << c.what;
  }
  EXPECT_THROW(std::make_shared<Object3D>()->translate(nullptr, 1), rt::Error);
}

TEST(Object3D, TurnsComposeAboutTheObjectsOwnAxes) {
  auto o = std::make_shared<Object3D>();
  o->yaw(30);
  EXPECT_NEAR(o->get_rotationY(), 30, 1e-9);
  EXPECT_NEAR(o->get_rotationX(), 0, 1e-9);
  o->rotateTo(0, 0, 0);
  // Yaw 90 then pitch 90 about the turned x axis (now pointing at −z): the
  // local forward axis ends pointing down.
  o->yaw(90);
  o->pitch(90);
  auto f = o->get_forwardVector();
  EXPECT_NEAR(f->x, 0, 1e-9);
  EXPECT_NEAR(f->y, -1, 1e-9);
  EXPECT_NEAR(f->z, 0, 1e-9);
  auto r = o->get_rightVector();
  // The pitch turns about the right axis itself, so that axis still points where the yaw left it.
  EXPECT_NEAR(r->z, -1, 1e-9);
}

TEST(Object3D, LooksAtTargets) {
  struct Case {
    Vector3D target, forward, up;
  };
  const std::vector<Case> cases{
      {{0, 0, 10}, {0, 0, 1}, {0, 1, 0}},
      {{10, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, -10}, {0, 0, -1}, {0, 1, 0}},
      // Straight up: the sideways axis falls back to x, so up becomes −z.
      {{0, 10, 0}, {0, 1, 0}, {0, 0, -1}},
  };
  for (const auto& c : cases) {
    auto o = std::make_shared<Object3D>();
    // A scale other than 1 shows whether the new orientation is written without losing it.
    o->set_scaleX(2);
    Counter pos(*o, Object3DEvent::POSITION_CHANGED);
    o->get_transform();
    o->lookAt(std::make_shared<Vector3D>(c.target));
    auto f = o->get_forwardVector();
    auto u = o->get_upVector();
    EXPECT_NEAR(f->x, c.forward.x, 1e-9);
    EXPECT_NEAR(f->y, c.forward.y, 1e-9);
    EXPECT_NEAR(f->z, c.forward.z, 1e-9);
    EXPECT_NEAR(u->x, c.up.x, 1e-9);
    EXPECT_NEAR(u->y, c.up.y, 1e-9);
    EXPECT_NEAR(u->z, c.up.z, 1e-9);
    EXPECT_NEAR(o->get_scaleX(), 2, 1e-9);
    // The transform was read just before lookAt, so the position group was open and a 0 means that
    // no position change was announced.
    EXPECT_EQ(pos.n, 0);
  }
}

TEST(Object3D, CloneCopiesPlacementAndNameOnly) {
  auto o = std::make_shared<Object3D>();
  o->set_name("box");
  o->moveTo(1, 2, 3);
  o->set_zOffset(4);
  o->extra = rt::Dynamic(7);
  o->movePivot(1, 0, 0);
  auto pivot = o->get_pivotPoint();
  o->movePivot(1, 0, 0);
  // The vector fetched before the second move sees it too: 1 + 1 = 2. Whoever keeps the result of
  // get_pivotPoint() holds the live pivot.
  EXPECT_EQ(pivot->x, 2);  // moved in place
  auto c = o->clone();
  EXPECT_EQ(c->get_name(), "box");
  EXPECT_NEAR(c->get_y(), 2, 1e-12);
  EXPECT_EQ(c->get_zOffset(), 0);
  EXPECT_TRUE(c->extra.isNull());
  // Compares pointers: with a shared pivot, moving the clone's would move the original's as well.
  EXPECT_NE(c->get_pivotPoint(), o->get_pivotPoint());
  EXPECT_EQ(c->get_pivotPoint()->x, 2);
}

TEST(Object3D, ReachableByName) {
  const rt::ClassInfo* info = rt::ClassInfo::byName("q3d.core.base.Object3D");
  ASSERT_NE(info, nullptr);
  auto o = info->createInstance({});
  ASSERT_TRUE(o);
  EXPECT_NE(std::dynamic_pointer_cast<Object3D>(o), nullptr);
}

}  // namespace
