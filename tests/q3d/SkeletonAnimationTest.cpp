// Skeletal animation on the CPU side: poses of a three-joint chain at fixed
// times against hand-computed joint positions, the skinning palette applied
// to vertices, root motion, the choice between GPU and CPU skinning, and
// transitions between clips.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MaterialTestSupport.h"
#include "q3d/animators/SkeletonAnimationSet.h"
#include "q3d/animators/SkeletonAnimator.h"
#include "q3d/animators/data/Skeleton.h"
#include "q3d/animators/data/SkeletonPose.h"
#include "q3d/animators/nodes/SkeletonClipNode.h"
#include "q3d/animators/states/SkeletonClipState.h"
#include "q3d/animators/transitions/IAnimationTransition.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SkinnedSubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/entities/Mesh.h"
#include "q3d/events/AnimationStateEvent.h"
#include "q3d/materials/ColorMaterial.h"
#include "rt/Error.h"

namespace {

using q3d::animators::SkeletonAnimationSet;
using q3d::animators::SkeletonAnimator;
using q3d::animators::data::JointPose;
using q3d::animators::data::Skeleton;
using q3d::animators::data::SkeletonJoint;
using q3d::animators::data::SkeletonPose;
using q3d::animators::nodes::SkeletonClipNode;
using q3d::core::base::SkinnedSubGeometry;

constexpr double PI = 3.14159265358979323846;

// Three joints in a chain up the y axis, one unit apart: joint k rests at (0, k, 0).
std::shared_ptr<Skeleton> chain() {
  auto skeleton = std::make_shared<Skeleton>();
  for (int k = 0; k < 3; ++k) {
    auto joint = std::make_shared<SkeletonJoint>();
    joint->parentIndex = k - 1;
    joint->inverseBindPose = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -static_cast<double>(k), 0, 1};
    skeleton->joints.push_back(joint);
  }
  return skeleton;
}

// Joints 0 and 1 turned by `degrees` about z, the root moved to `rootX`.
std::shared_ptr<SkeletonPose> bent(double degrees, double rootX = 0, int joints = 3) {
  auto pose = std::make_shared<SkeletonPose>();
  const double half = degrees * PI / 360;
  for (int k = 0; k < joints; ++k) {
    auto j = std::make_shared<JointPose>();
    if (k < 2) {
      j->orientation->z = std::sin(half);
      j->orientation->w = std::cos(half);
    }
    j->translation->x = k == 0 ? rootX : 0;
    j->translation->y = k == 0 ? 0 : 1;
    pose->jointPoses.push_back(j);
  }
  return pose;
}

std::shared_ptr<SkeletonClipNode> clipOf(const std::string& name, const std::vector<std::shared_ptr<SkeletonPose>>& frames,
                                         int duration, bool looping) {
  auto node = std::make_shared<SkeletonClipNode>();
  node->set_name(name);
  for (const auto& f : frames) node->addFrame(f, duration);
  node->set_looping(looping);
  return node;
}

// An animator the test drives through `update`; clips play from time 0.
struct Rig {
  explicit Rig(bool forceCPU = false, int jointsPerVertex = 2)
      : set(std::make_shared<SkeletonAnimationSet>(jointsPerVertex)), skeleton(chain()) {
    set->addAnimation(clipOf("bend", {bent(0), bent(90)}, 500, false));
    animator = std::make_shared<SkeletonAnimator>(set, skeleton, forceCPU);
    animator->set_autoUpdate(false);
  }
  std::shared_ptr<SkeletonAnimationSet> set;
  std::shared_ptr<Skeleton> skeleton;
  std::shared_ptr<SkeletonAnimator> animator;
};

// x, y of a point through joint j's palette matrix (three rows of four).
std::array<double, 2> throughPalette(const std::vector<double>& palette, int j, double x, double y) {
  const double* m = palette.data() + 12 * j;
  return {m[0] * x + m[1] * y + m[3], m[4] * x + m[5] * y + m[7]};
}

TEST(SkeletonAnimation, PoseAtFixedTimesMatchesHandComputedJoints) {
  struct Case {
    int time;
    bool highQuality;
    double j1x, j1y, j2x, j2y;  // both bends at angle θ: j1 = (−sin θ, cos θ), j2 = j1 + (−sin 2θ, cos 2θ)
  } const cases[] = {
      {0, false, 0, 1, 0, 2},
      {250, true, -0.382683, 0.923880, -1.089790, 1.630986},   // θ = 22.5°, spherical
      {250, false, -0.368095, 0.929788, -1.052595, 1.658801},  // θ = 21.598°, normalised linear
      {500, false, -0.707107, 0.707107, -1.707107, 0.707107},  // θ = 45°
      {1000, false, -1, 0, -1, -1},                            // the end, held
      {4000, false, -1, 0, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "time " << c.time << (c.highQuality ? " slerp" : " nlerp"));
    Rig rig;
    std::static_pointer_cast<SkeletonClipNode>(rig.set->getAnimation("bend"))->highQuality = c.highQuality;
    rig.animator->play("bend");
    rig.animator->update(c.time);
    const auto& joints = rig.animator->get_globalPose()->jointPoses;
    ASSERT_EQ(joints.size(), 3u);
    EXPECT_NEAR(joints[0]->translation->x, 0, 1e-6);
    EXPECT_NEAR(joints[1]->translation->x, c.j1x, 1e-6);
    EXPECT_NEAR(joints[1]->translation->y, c.j1y, 1e-6);
    EXPECT_NEAR(joints[2]->translation->x, c.j2x, 1e-6);
    EXPECT_NEAR(joints[2]->translation->y, c.j2y, 1e-6);
    // The palette takes each joint's rest position to its posed one.
    const auto& palette = rig.animator->get_globalMatrices();
    const auto p1 = throughPalette(palette, 1, 0, 1);
    const auto p2 = throughPalette(palette, 2, 0, 2);
    EXPECT_NEAR(p1[0], c.j1x, 1e-6);
    EXPECT_NEAR(p1[1], c.j1y, 1e-6);
    EXPECT_NEAR(p2[0], c.j2x, 1e-6);
    EXPECT_NEAR(p2[1], c.j2y, 1e-6);
  }
}

TEST(SkeletonAnimation, AClipOfOneFrameShowsThatFrame) {
  Rig rig;
  rig.set->addAnimation(clipOf("still", {bent(90)}, 100, true));
  rig.animator->play("still");
  rig.animator->update(50);
  const auto& joints = rig.animator->get_globalPose()->jointPoses;
  ASSERT_EQ(joints.size(), 3u);
  EXPECT_NEAR(joints[2]->translation->x, -1, 1e-9);
  EXPECT_NEAR(joints[2]->translation->y, -1, 1e-9);
}

TEST(SkeletonAnimation, PosesOfAnotherJointCountAreRefused) {
  Rig rig;
  rig.set->addAnimation(clipOf("short", {bent(0, 0, 2), bent(90, 0, 2)}, 500, true));
  rig.animator->play("short");
  rig.animator->update(100);
  try {
    rig.animator->get_globalMatrices();
    FAIL() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_NE(e.message().find("joint counts don't match!"), std::string::npos);
  }
}

// A mesh of four vertices on the chain: at joint 1, one unit above joint 2,
// half way between them, and one at joint 2 whose first weight is 0.
std::shared_ptr<q3d::entities::Mesh> skinnedMesh(const std::shared_ptr<SkeletonAnimator>& animator) {
  auto sub = std::make_shared<SkinnedSubGeometry>(2);
  auto list = [](std::vector<double> v) { return std::make_shared<std::vector<double>>(std::move(v)); };
  sub->fromVectors(list({0, 1, 0, 0, 3, 0, 0, 1.5, 0, 0, 2, 0}), list({0, 0, 0, 0, 0, 0, 0, 0}),
                   list({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}), list({0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
  sub->updateJointIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{3, 0, 6, 0, 3, 6, 0, 6}));
  sub->updateJointWeightsData(list({1, 0, 1, 0, 0.5, 0.5, 0, 1}));
  sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  auto geometry = std::make_shared<q3d::core::base::Geometry>();
  geometry->addSubGeometry(sub);
  // A material of its own: the default one is shared by every mesh without one.
  auto mesh = std::make_shared<q3d::entities::Mesh>(geometry, std::make_shared<q3d::materials::ColorMaterial>());
  mesh->set_animator(animator);
  return mesh;
}

TEST(SkeletonAnimation, CpuSkinningMovesVerticesWithTheirJoints) {
  Rig rig(true);
  auto mesh = skinnedMesh(rig.animator);
  mattest::FlatPass pass;
  rig.animator->testGPUCompatibility(&pass);
  ASSERT_TRUE(rig.set->get_usesCPU());
  rig.animator->play("bend");
  auto* subMesh = mesh->get_subMeshes()[0].get();
  auto& geometry = static_cast<SkinnedSubGeometry&>(*subMesh->get_subGeometry());
  const double s = std::sqrt(0.5);
  struct Case {
    int time;
    std::vector<double> xy;  // x, y of the four vertices
  } const cases[] = {
      {0, {0, 1, 0, 3, 0, 1.5, 0, 2}},
      // θ = 45°: joint 1 at (−s, s), joint 2 at (−s − 1, s), both turned by
      // 90°; the middle vertex, half a unit from each, lies half way between.
      {500, {-s, s, -s - 2, s, -s - 0.5, s, -s - 1, s}},
      {1000, {-1, 0, -1, -2, -1, -0.5, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "time " << c.time);
    rig.animator->update(c.time);
    rig.animator->setRenderState(nullptr, subMesh, 5, 1, nullptr);
    const auto& animated = *geometry.get_animatedData();
    for (int v = 0; v < 4; ++v) {
      EXPECT_NEAR(animated[13 * v], c.xy[2 * v], 1e-9) << "vertex " << v;
      EXPECT_NEAR(animated[13 * v + 1], c.xy[2 * v + 1], 1e-9) << "vertex " << v;
    }
  }
  // Normals turn with their joints: joint 1, turned by both bends, has
  // taken vertex 0's (1, 0, 0) round by 180°.
  EXPECT_NEAR((*geometry.get_animatedData())[3], -1, 1e-9);
  EXPECT_NEAR((*geometry.get_animatedData())[4], 0, 1e-9);
}

TEST(SkeletonAnimation, GpuSkinningNeedsRoomForThePalette) {
  struct Case {
    const char* what;
    bool forceCPU;
    int jointsPerVertex, joints;
    bool condensed;
    bool cpu;
  } const cases[] = {
      {"41 joints fill the registers after the pass's 5", false, 4, 41, false, false},
      {"42 joints do not fit", false, 4, 42, false, true},
      {"asked for the CPU", true, 4, 3, false, true},
      {"five joints a vertex", false, 5, 3, false, true},
      {"condensed to the joints used", false, 4, 60, true, false},
      {"condensed, five joints a vertex", false, 5, 60, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto set = std::make_shared<SkeletonAnimationSet>(c.jointsPerVertex);
    auto skeleton = std::make_shared<Skeleton>();
    for (int k = 0; k < c.joints; ++k) skeleton->joints.push_back(std::make_shared<SkeletonJoint>());
    auto animator = std::make_shared<SkeletonAnimator>(set, skeleton, c.forceCPU);
    animator->set_useCondensedIndices(c.condensed);
    auto mesh = skinnedMesh(animator);  // uses three joints
    mattest::FlatPass pass;
    set->resetGPUCompatibility();  // the mesh's material tested its own passes
    animator->testGPUCompatibility(&pass);
    EXPECT_EQ(set->get_usesCPU(), c.cpu);
  }
}

TEST(SkeletonAnimation, RootMotionMovesTheOwnersAcrossCycles) {
  Rig rig;
  // The root walks 10 units a cycle: 0, 5, 10 and round again.
  rig.set->addAnimation(clipOf("walk", {bent(0, 0), bent(0, 5), bent(0, 10)}, 500, true));
  auto mesh = skinnedMesh(rig.animator);
  rig.animator->play("walk");
  const std::pair<int, double> steps[] = {{250, 2.5}, {750, 7.5}, {1250, 12.5}, {1750, 17.5}};
  for (const auto& [time, x] : steps) {
    rig.animator->update(time);
    EXPECT_NEAR(mesh->get_x(), x, 1e-9) << "time " << time;
  }
  // The root's own translation is left to the mesh: the pose keeps it at 0.
  EXPECT_NEAR(rig.animator->get_globalPose()->jointPoses[0]->translation->x, 0, 1e-12);
}

// Blends through a node of its own until that node reports the end.
struct Fade : q3d::animators::transitions::IAnimationTransition {
  std::shared_ptr<SkeletonClipNode> through = clipOf("fade", {bent(45), bent(45)}, 100, true);
  q3d::animators::nodes::AnimationNodeBasePtr getAnimationNode(const q3d::animators::IAnimatorPtr&,
                                                               const q3d::animators::nodes::AnimationNodeBasePtr&,
                                                               const q3d::animators::nodes::AnimationNodeBasePtr&,
                                                               int) override {
    return through;
  }
};

TEST(SkeletonAnimation, ATransitionPlaysItsNodeUntilItCompletes) {
  Rig rig;
  rig.set->addAnimation(clipOf("rest", {bent(0), bent(0)}, 500, true));
  rig.animator->play("rest");
  auto fade = std::make_shared<Fade>();
  rig.animator->play("bend", fade);
  EXPECT_EQ(rig.animator->get_activeAnimationName(), "bend");
  auto fadeState = rig.animator->get_activeState();
  EXPECT_EQ(fadeState->get_animationNode(), fade->through);
  rig.animator->update(50);
  EXPECT_NEAR(rig.animator->get_globalPose()->jointPoses[1]->translation->x, -std::sin(PI / 4), 1e-9);

  fade->through->dispatchEvent(std::make_shared<q3d::events::AnimationStateEvent>(
      q3d::events::AnimationStateEvent::TRANSITION_COMPLETE, rig.animator, fadeState, fade->through));
  EXPECT_EQ(rig.animator->get_activeState()->get_animationNode(), rig.set->getAnimation("bend"));
  rig.animator->update(1000);
  EXPECT_NEAR(rig.animator->get_globalPose()->jointPoses[2]->translation->y, -1, 1e-9);
}

}  // namespace
