/*
 * Checks that the FPS text counts the frames of the trailing second, first with time points handed
 * to nmeFrame and then through a Stage that has the field as a child.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "nme/display/FPS.h"
#include "nme/display/Stage.h"

using nme::display::FPS;
using namespace std::chrono_literals;

namespace {

TEST(FrameRate, CountsTheFramesOfTheLastSecond) {
  auto fps = std::make_shared<FPS>();
  EXPECT_EQ(fps->get_text(), "FPS: 0");
  EXPECT_EQ(fps->get_x(), 10);
  EXPECT_FALSE(fps->get_selectable());
  auto t0 = std::chrono::steady_clock::time_point() + 100s;
  for (auto at : {0ms, 500ms, 900ms}) fps->nmeFrame(t0 + at);
  EXPECT_EQ(fps->get_text(), "FPS: 3");
  // A second after the first frame it no longer counts.
  fps->nmeFrame(t0 + 1000ms);
  EXPECT_EQ(fps->get_text(), "FPS: 3");
  // The window now starts at 1500 ms, so the frames up to 1000 ms have dropped out and only this
  // one counts.
  fps->nmeFrame(t0 + 2500ms);
  EXPECT_EQ(fps->get_text(), "FPS: 1");
}

TEST(FrameRate, FollowsTheStagesFrames) {
  auto stage = std::make_shared<nme::display::Stage>(100, 100);
  auto fps = std::make_shared<FPS>(0, 0, 0xFF0000);
  stage->addChild(fps);
  EXPECT_EQ(fps->get_textColor(), 0xFF0000);
  for (int i = 0; i < 4; ++i) stage->nmeEnterFrame();
  EXPECT_EQ(fps->get_text(), "FPS: 4");
}

}  // namespace
