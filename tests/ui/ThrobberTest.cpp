// The two busy indicators: the turning wheel of bars and the arc.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UiTestSupport.h"
#include "support/TestUtil.h"
#include "ui/throbber/ArcThrobber.h"
#include "ui/throbber/LoadIndicator.h"

namespace {

using nme::display::Graphics;
using ui::throbber::ArcThrobber;
using ui::throbber::LoadIndicator;

class ThrobberTest : public uitest::UiTest {};

TEST_F(ThrobberTest, WheelBuildsItsBarsOnTheStageAndTurnsEverySpeedFrames) {
  auto parent = std::make_shared<nme::display::Sprite>();
  auto wheel = LoadIndicator::create(parent, 50, 60, 18, 16, 8, 3, 0x112233, 3);
  EXPECT_EQ(wheel->get_parent(), parent);
  EXPECT_EQ(wheel->get_x(), 50);
  app.stepFrames(5);
  EXPECT_EQ(wheel->get_numChildren(), 0) << "off the stage: no bars, no turning";
  EXPECT_EQ(wheel->get_rotation(), 0);

  app.stage()->addChild(parent);
  ASSERT_EQ(wheel->get_numChildren(), 16);
  for (int i : {0, 1, 15}) {
    auto bar = wheel->getChildAt(i);
    // Adding 360 before fmod brings a rotation reported as negative, such as -22.5 for the last
    // bar, to 337.5. Opacity climbs from 0 at bar 0 to 15 / 16 at bar 15.
    EXPECT_DOUBLE_EQ(std::fmod(bar->get_rotation() + 360, 360), 22.5 * i);
    EXPECT_NEAR(bar->get_alpha(), i / 16.0, 1e-9);
  }
  auto fill = uitest::items(*std::static_pointer_cast<nme::display::Sprite>(wheel->getChildAt(3))->get_graphics(),
                            Graphics::Item::FillItem);
  ASSERT_EQ(fill.size(), 1u);
  // The bar runs from 18 - 8 = 10 out to the radius of 18, and its thickness of 3 lies evenly
  // about the axis, from -1.5 to 1.5.
  EXPECT_EQ(fill[0]->bounds.x, 10);
  EXPECT_EQ(fill[0]->bounds.y, -1.5);
  EXPECT_EQ(fill[0]->paint.color, 0x112233u);

  std::vector<double> rotations;
  for (int i = 0; i < 6; ++i) {
    app.stepFrames(1);
    rotations.push_back(wheel->get_rotation());
  }
  // A step is 360 / 16 = 22.5 degrees, on the third and sixth frame: the five frames spent off the
  // stage do not count.
  EXPECT_EQ(rotations, (std::vector<double>{0, 0, 22.5, 22.5, 22.5, 45}));

  wheel->destroy();
  EXPECT_EQ(wheel->get_parent(), nullptr);
  EXPECT_EQ(wheel->get_numChildren(), 0);
  EXPECT_EQ(uitest::allListeners(*wheel), 0u);
}

TEST_F(ThrobberTest, WheelRefusesSettingsItCannotTurnWith) {
  EXPECT_NE(qntest::errorOf([] { LoadIndicator::create(nullptr, 0, 0, 18, 0); }), "(no error)");
  EXPECT_NE(qntest::errorOf([] { LoadIndicator::create(nullptr, 0, 0, 18, 16, 8, 3, 0, 0); }), "(no error)");
  // A wheel destroyed before it reached the stage never builds its bars.
  auto parent = std::make_shared<nme::display::Sprite>();
  auto wheel = LoadIndicator::create(parent, 0, 0);
  wheel->destroy();
  app.stage()->addChild(parent);
  app.stepFrames(2);
  EXPECT_EQ(wheel->get_numChildren(), 0);
}

// Curve segments on each edge of the arc's drawing.
int segments(const Graphics& g) {
  // Each segment puts one cubic on the outer edge and one on the inner, hence the half.
  auto fills = uitest::items(g, Graphics::Item::FillItem);
  if (fills.empty()) return 0;
  int cubics = 0;
  for (auto op : fills[0]->path.ops) cubics += op == Graphics::Path::Cubic;
  return cubics / 2;
}

TEST_F(ThrobberTest, ArcSweepsInSegmentsOfAtMostEighteenDegrees) {
  struct Case {
    double sweep;
    int segments;
  };
  ArcThrobber arc(20, 10, 0x0000FF);
  // Sweeps are cut at 18 degrees, 90 / 18 = 5, and end at a full turn, so 400 draws the 20
  // segments of 360. Negative ones do not mirror them: -90 gives 6 and -360 nothing.
  for (Case c : {Case{0, 0}, Case{90, 5}, Case{360, 20}, Case{400, 20}, Case{-90, 6}, Case{-360, 0}, Case{18, 1},
                 Case{-400, 3}, Case{NAN, 0}, Case{INFINITY, 0}}) {
    // One arc serves all cases, and NAN right after -400 expects no segments, so update() has to
    // clear the former drawing even when it draws nothing new.
    arc.update(0, c.sweep);
    EXPECT_EQ(segments(*arc.get_graphics()), c.segments) << c.sweep;
  }
}

TEST_F(ThrobberTest, HalfTurnFillsTheLowerHalfOfTheDisc) {
  ArcThrobber pie(20, 0, 0x008000);
  EXPECT_TRUE(pie.get_graphics()->nmeItems().empty()) << "nothing before the first update";
  pie.update(0, 180);
  auto fill = uitest::items(*pie.get_graphics(), Graphics::Item::FillItem);
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_EQ(fill[0]->paint.color, 0x008000u);
  // The centre is at 10, 10 and the radius 20, so the disc spans -10 to 30; the lower half takes y
  // from 10 to 30.
  EXPECT_NEAR(fill[0]->bounds.x, -10, 0.01);
  EXPECT_NEAR(fill[0]->bounds.width, 40, 0.01);
  EXPECT_NEAR(fill[0]->bounds.y, 10, 0.01);
  EXPECT_NEAR(fill[0]->bounds.height, 20, 0.01);
  EXPECT_TRUE(pie.get_graphics()->nmeHitTest(10, 25));
  EXPECT_FALSE(pie.get_graphics()->nmeHitTest(10, 0));
  // The tangents at both ends of an 18-degree segment meet at radius / cos(9°), here about 20.25.
  EXPECT_NEAR(pie._controlOutRadius, 20 / std::cos(M_PI / 20), 1e-9);
}

}  // namespace
