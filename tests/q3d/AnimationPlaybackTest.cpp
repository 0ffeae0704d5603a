// Clip playback (frames, blend weights, ends of clips) and the animator's
// time line, events and root motion, on the generic nodes and states and
// on animators driven by the stage's frames.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nme/Lib.h"
#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "q3d/animators/UVAnimationSet.h"
#include "q3d/animators/UVAnimator.h"
#include "q3d/animators/nodes/UVClipNode.h"
#include "q3d/animators/states/UVClipState.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/events/AnimationStateEvent.h"
#include "q3d/events/AnimatorEvent.h"
#include "rt/Error.h"

namespace {

using q3d::animators::UVAnimationSet;
using q3d::animators::UVAnimator;
using q3d::animators::data::UVAnimationFrame;
using q3d::animators::nodes::UVClipNode;
using q3d::animators::states::UVClipState;
using q3d::events::AnimationStateEvent;
using q3d::events::AnimatorEvent;

std::shared_ptr<UVClipNode> clip(const std::vector<int>& durations, bool looping = true, bool fixedRate = false,
                                 bool stitch = false) {
  auto node = std::make_shared<UVClipNode>();
  for (std::size_t i = 0; i < durations.size(); ++i)
    node->addFrame(std::make_shared<UVAnimationFrame>(static_cast<double>(i)), durations[i]);
  node->set_looping(looping);
  node->fixedFrameRate = fixedRate;
  node->set_stitchFinalFrame(stitch);
  return node;
}

struct FrameCase {
  const char* what;
  std::vector<int> durations;
  bool looping, fixedRate, stitch;
  int time;
  int current, next;
  double blend;
};

TEST(AnimationClip, FramesAndBlendFollowTheLocalTime) {
  const std::vector<int> eleven(11, 100);  // fixed rate: last frame 10, 1000 ms when looping
  const FrameCase cases[] = {
      {"fixed rate", eleven, true, true, false, 250, 2, 3, 0.5},
      {"fixed rate, a cycle later", eleven, true, true, false, 1250, 2, 3, 0.5},
      {"fixed rate, before the start", eleven, true, true, false, -250, 7, 8, 0.5},
      {"durations, inside frame 1", {100, 200, 300}, true, false, false, 150, 1, 2, 0.25},
      {"durations, at the end of frame 0", {100, 200, 300}, true, false, false, 100, 0, 1, 1},
      {"durations, looping wraps past the total", {100, 200, 300}, true, false, false, 350, 0, 1, 0.5},
      // A clip that does not loop holds its last frame for that frame's duration.
      {"not looping, in the last frame", {100, 200, 300}, false, false, false, 450, 2, 2, 0.5},
      {"not looping, past the end", {100, 200, 300}, false, false, false, 900, 2, 2, 0},
      {"not looping, before the start", {100, 200, 300}, false, false, false, -50, 0, 0, 0},
      // One frame of its own duration: looping makes the total 0, and a
      // time past that frame once searched the durations without end.
      {"one frame, far past its duration", {100}, true, false, false, 5000, 0, 1, 1},
      {"a frame of no duration", {0, 100}, false, false, false, 0, 0, 0, 0},
      {"stitched, last interval", {100, 100}, true, false, true, 150, 1, 2, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto state = std::make_shared<UVClipState>(nullptr, clip(c.durations, c.looping, c.fixedRate, c.stitch));
    state->update(c.time);
    EXPECT_EQ(state->get_currentFrame(), c.current);
    EXPECT_EQ(state->get_nextFrame(), c.next);
    EXPECT_NEAR(state->get_blendWeight(), c.blend, 1e-12);
  }
}

TEST(AnimationClip, NodeTotalsDependOnLoopingAndStitching) {
  auto node = clip({100, 200, 300});
  EXPECT_EQ(node->get_lastFrame(), 2);
  EXPECT_EQ(node->get_totalDuration(), 300);  // a looping clip counts every duration but the last
  node->set_looping(false);
  EXPECT_EQ(node->get_totalDuration(), 600);
  node->set_looping(true);
  node->set_stitchFinalFrame(true);
  EXPECT_EQ(node->get_lastFrame(), 3);
  EXPECT_EQ(node->get_totalDuration(), 600);
}

TEST(AnimationClip, AClipThatDoesNotLoopReportsItsEndOnceAndHolds) {
  auto node = clip(std::vector<int>(11, 100), false, true);
  auto state = std::make_shared<UVClipState>(nullptr, node);
  int completes = 0;
  node->addEventListener(AnimationStateEvent::PLAYBACK_COMPLETE, [&](AnimationStateEvent& e) {
    ++completes;
    EXPECT_EQ(e.get_animationState(), state);
  });
  state->offset(200);
  state->update(100);  // before the start: held at frame 0, no event
  EXPECT_EQ(state->get_currentFrame(), 0);
  EXPECT_EQ(completes, 0);
  state->update(200 + 1500);
  EXPECT_EQ(state->get_time(), 1100);  // clamped to the end
  EXPECT_EQ(state->get_currentFrame(), 10);
  EXPECT_EQ(state->get_nextFrame(), 10);
  EXPECT_EQ(completes, 1);
  state->update(200 + 3000);
  EXPECT_EQ(state->get_currentFrame(), 10);
  EXPECT_EQ(completes, 1);
}

TEST(AnimationClip, PhaseAndOffsetPlaceTheLocalTime) {
  auto node = clip(std::vector<int>(11, 100), true, true);  // 1000 ms
  auto state = std::make_shared<UVClipState>(nullptr, node);
  state->offset(200);
  state->phase(0.5);
  EXPECT_EQ(state->get_time(), 500);
  state->phase(2);  // two whole cycles: back at the first frame
  EXPECT_EQ(state->get_currentFrame(), 0);
  EXPECT_NEAR(state->get_blendWeight(), 0, 1e-12);
  state->offset(700);
  state->update(700);
  EXPECT_EQ(state->get_time(), 0);
}

// An animator on the program's stage, stepped frame by frame on the
// virtual clock: 8 frames a second, 125 ms each.
class AnimatorOnStage : public ::testing::Test {
 protected:
  AnimatorOnStage() : app(64, 64, 8) {}

  std::shared_ptr<UVAnimator> animatorWith(const std::shared_ptr<UVClipNode>& node, const std::string& name) {
    auto set = std::make_shared<UVAnimationSet>();
    node->set_name(name);
    set->addAnimation(node);
    return std::make_shared<UVAnimator>(set);
  }

  nme::app::Headless app;
};

TEST_F(AnimatorOnStage, PlayingRunsTheTimeLineFromTheStageFrames) {
  auto animator = animatorWith(clip(std::vector<int>(11, 100), true, true), "scroll");
  std::vector<std::string> events;
  for (const char* type : {AnimatorEvent::START, AnimatorEvent::STOP, AnimatorEvent::CYCLE_COMPLETE})
    animator->addEventListener(type, [&](AnimatorEvent& e) {
      events.push_back(e.type);
      EXPECT_EQ(e.get_animator(), animator);
    });
  // Started before any play: the time line runs with nothing to move.
  animator->start();
  app.stepFrames(2);
  events.clear();
  animator->stop();
  animator->set_playbackSpeed(2);
  animator->play("scroll");
  ASSERT_TRUE(animator->get_isPlaying());
  const int start = animator->get_absoluteTime();
  app.stepFrames(2);
  EXPECT_EQ(animator->get_absoluteTime() - start, 2 * 2 * 125);
  // The clip's frame i has offset i and 100 ms: the offset is the time in
  // the 1000 ms cycle over 100.
  EXPECT_NEAR(animator->get_deltaFrame()->offsetU, animator->get_absoluteTime() % 1000 / 100.0, 1e-9);
  animator->set_autoUpdate(false);
  EXPECT_FALSE(animator->get_isPlaying());
  app.stepFrames(2);
  EXPECT_EQ(animator->get_absoluteTime() - start, 500);
  EXPECT_EQ(events, (std::vector<std::string>{"stop", "start", "stop"}));
}

TEST_F(AnimatorOnStage, UnknownNamesFailEveryTimeAndKeepTheClipPlaying) {
  auto animator = animatorWith(clip({100, 100}), "walk");
  animator->play("walk");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      animator->play("run");
      ADD_FAILURE() << "no error on attempt " << attempt;
    } catch (const rt::Error& e) {
      EXPECT_NE(e.message().find("Animation root node run not found!"), std::string::npos);
    }
  }
  EXPECT_EQ(animator->get_activeAnimationName(), "walk");
}

TEST_F(AnimatorOnStage, DisposeStopsAndLeavesTheStage) {
  const int children = app.stage()->get_numChildren();
  auto animator = animatorWith(clip({100, 100}), "walk");
  EXPECT_EQ(app.stage()->get_numChildren(), children + 1);
  animator->play("walk");
  animator->dispose();
  EXPECT_FALSE(animator->get_isPlaying());
  EXPECT_EQ(app.stage()->get_numChildren(), children);
  // An animator that is simply dropped leaves the stage too.
  animatorWith(clip({100}), "idle");
  EXPECT_EQ(app.stage()->get_numChildren(), children);
}

TEST(AnimationSet, NamesAreUniqueAndOwnersLeaveOneByOne) {
  auto set = std::make_shared<UVAnimationSet>();
  auto a = clip({100});
  a->set_name("a");
  set->addAnimation(a);
  auto again = clip({100});
  again->set_name("a");
  EXPECT_THROW(set->addAnimation(again), rt::Error);
  EXPECT_EQ(set->getAnimation("a"), a);
  EXPECT_EQ(set->get_animations().size(), 1u);

  auto animator = std::make_shared<UVAnimator>(set);
  auto m1 = std::make_shared<q3d::entities::Mesh>(), m2 = std::make_shared<q3d::entities::Mesh>();
  auto stranger = std::make_shared<q3d::entities::Mesh>();
  animator->addOwner(m1.get());
  animator->addOwner(m2.get());
  animator->removeOwner(stranger.get());
  EXPECT_EQ(animator->get_owners(), (std::vector<q3d::entities::Mesh*>{m1.get(), m2.get()}));
  animator->removeOwner(m1.get());
  EXPECT_EQ(animator->get_owners(), (std::vector<q3d::entities::Mesh*>{m2.get()}));
}

TEST(AnimationSet, TemporariesAvoidTheTargets) {
  using q3d::animators::AnimationSetBase;
  EXPECT_EQ(AnimationSetBase::findTempReg({}), "vt0");
  EXPECT_EQ(AnimationSetBase::findTempReg({"vt0", "vt1"}), "vt2");
  EXPECT_EQ(AnimationSetBase::findTempReg({"vt0"}, std::string("vt1")), "vt2");
  EXPECT_EQ(AnimationSetBase::findTempReg({"vt1"}), "vt0");
}

}  // namespace
