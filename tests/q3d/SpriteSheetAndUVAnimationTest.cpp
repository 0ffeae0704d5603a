// Sprite-sheet stepping and UV auto motion on animators driven by the
// stage's frames on the virtual clock, and the vertex set's pose count.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nme/app/Headless.h"
#include "q3d/animators/SpriteSheetAnimationSet.h"
#include "q3d/animators/SpriteSheetAnimator.h"
#include "q3d/animators/UVAnimationSet.h"
#include "q3d/animators/UVAnimator.h"
#include "q3d/animators/VertexAnimationSet.h"
#include "q3d/animators/nodes/SpriteSheetClipNode.h"
#include "q3d/animators/nodes/UVClipNode.h"
#include "q3d/events/AnimationStateEvent.h"
#include "q3d/events/AnimatorEvent.h"
#include "rt/Error.h"

namespace {

using q3d::animators::SpriteSheetAnimationSet;
using q3d::animators::SpriteSheetAnimator;
using q3d::animators::nodes::SpriteSheetClipNode;

// 8 frames a second: a stage frame is 125 ms, more than the 100 ms a frame
// step of a sheet at its default 10 frames a second waits.
class SheetOnStage : public ::testing::Test {
 protected:
  // The clock starts past a step's wait.
  SheetOnStage() : app(64, 64, 8) { app.stepFrames(2); }

  std::shared_ptr<SpriteSheetAnimator> sheet(int frames, bool looping = true) {
    clip = std::make_shared<SpriteSheetClipNode>();
    clip->set_name("cells");
    for (int i = 0; i < frames; ++i)
      clip->addFrame(std::make_shared<q3d::animators::data::SpriteSheetAnimationFrame>(0.25 * i, 0, 0.25, 1), 40);
    clip->set_looping(looping);
    auto set = std::make_shared<SpriteSheetAnimationSet>();
    set->addAnimation(clip);
    auto animator = std::make_shared<SpriteSheetAnimator>(set);
    SpriteSheetAnimator* raw = animator.get();  // the listener lives on the animator
    animator->addEventListener(q3d::events::AnimatorEvent::CYCLE_COMPLETE,
                               [this, raw](q3d::events::AnimatorEvent&) { cycles.push_back(raw->get_currentFrameNumber()); });
    return animator;
  }

  // The frame numbers after each of n stage frames.
  std::vector<int> run(SpriteSheetAnimator& animator, int n) {
    std::vector<int> shown;
    for (int i = 0; i < n; ++i) {
      app.stepFrames(1);
      shown.push_back(animator.get_currentFrameNumber());
    }
    return shown;
  }

  nme::app::Headless app;
  std::shared_ptr<SpriteSheetClipNode> clip;
  std::vector<int> cycles;  // the frame shown when each cycle event came
};

TEST_F(SheetOnStage, LoopingClipsStepOneFrameAPacedStep) {
  struct Case {
    const char* what;
    bool reverse, backAndForth;
    std::vector<int> frames, cycleAt;
  } const cases[] = {
      {"forwards", false, false, {1, 2, 3, 0, 1}, {0}},
      {"back and forth", false, true, {1, 2, 3, 2, 1, 0, 1, 2}, {2, 1}},
      {"backwards", true, false, {3, 2, 1, 0, 3}, {3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cycles.clear();
    auto animator = sheet(4);
    animator->set_reverse(c.reverse);
    animator->set_backAndForth(c.backAndForth);
    animator->play("cells");
    EXPECT_EQ(animator->get_currentFrameNumber(), 0);  // the first cell shows first
    EXPECT_EQ(run(*animator, static_cast<int>(c.frames.size())), c.frames);
    EXPECT_EQ(cycles, c.cycleAt);
    animator->dispose();
  }
}

TEST_F(SheetOnStage, AClipThatDoesNotLoopPlaysOnceAndReportsItsEnd) {
  auto animator = sheet(4, false);
  int completes = 0;
  clip->addEventListener(q3d::events::AnimationStateEvent::PLAYBACK_COMPLETE,
                         [&](q3d::events::AnimationStateEvent&) { ++completes; });
  animator->play("cells");
  EXPECT_EQ(run(*animator, 5), (std::vector<int>{1, 2, 3, 3, 3}));
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(cycles, (std::vector<int>{3}));
}

TEST_F(SheetOnStage, TheFrameRateSetsTheWaitBetweenSteps) {
  auto animator = sheet(4);
  EXPECT_EQ(animator->get_fps(), 10);
  // 125 ms a step: a stage frame exactly that long after a step does not step.
  animator->set_fps(8);
  animator->play("cells");
  EXPECT_EQ(run(*animator, 4), (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(SheetOnStage, GoingToAFrameHoldsItForOneStep) {
  auto animator = sheet(4);
  animator->gotoAndStop(3);  // before any play: nothing
  EXPECT_THROW(animator->get_currentFrameNumber(), rt::Error);
  animator->play("cells");
  const std::pair<int, int> targets[] = {{3, 2}, {0, 0}, {1, 0}, {10, 3}, {-5, 0}};
  for (const auto& [number, index] : targets) {
    animator->gotoAndStop(number);
    EXPECT_EQ(animator->get_currentFrameNumber(), index) << "gotoAndStop(" << number << ")";
    EXPECT_FALSE(animator->get_isPlaying());
  }
  EXPECT_EQ(run(*animator, 2), (std::vector<int>{0, 0}));  // stopped
  animator->gotoAndPlay(2);
  EXPECT_EQ(run(*animator, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(animator->get_totalFrames(), 4);
}

TEST_F(SheetOnStage, AClipOfAnotherKindIsRefusedAndStepsNothing) {
  auto animator = sheet(4);
  animator->play("cells");
  auto uv = std::make_shared<q3d::animators::nodes::UVClipNode>();
  uv->set_name("scroll");
  uv->addFrame(std::make_shared<q3d::animators::data::UVAnimationFrame>(), 100);
  std::static_pointer_cast<SpriteSheetAnimationSet>(animator->get_animationSet())->addAnimation(uv);
  EXPECT_THROW(animator->play("scroll"), rt::Error);
  app.stepFrames(2);  // the sheet's clip no longer plays
  animator->play("cells");
  EXPECT_EQ(animator->get_currentFrameNumber(), 0);
}

TEST_F(SheetOnStage, UVAutoMotionAddsOncePerTimeStep) {
  auto animator = std::make_shared<q3d::animators::UVAnimator>(std::make_shared<q3d::animators::UVAnimationSet>());
  animator->setTranslateIncrease(0.125, -0.25);
  animator->set_rotationIncrease(10);
  animator->set_autoTranslate(true);  // starts the animator
  animator->set_autoRotation(true);
  ASSERT_TRUE(animator->get_isPlaying());
  app.stepFrames(4);
  EXPECT_DOUBLE_EQ(animator->get_deltaFrame()->offsetU, 0.5);
  EXPECT_DOUBLE_EQ(animator->get_deltaFrame()->offsetV, -1);
  EXPECT_DOUBLE_EQ(animator->get_deltaFrame()->rotation, 40);
}

TEST(VertexAnimationSet, BlendsExactlyTwoPoses) {
  EXPECT_EQ(q3d::animators::VertexAnimationSet().get_numPoses(), 2);
  for (int poses : {1, 3}) {
    try {
      q3d::animators::VertexAnimationSet set(poses);
      ADD_FAILURE() << poses << " poses accepted";
    } catch (const rt::Error& e) {
      EXPECT_NE(e.message().find("2 poses"), std::string::npos) << e.message();
    }
  }
}

}  // namespace
