/*
 * Checks how a RenderContext maps points: an optional scale rectangle stretches the coordinates,
 * and a matrix transforms them. setLast stores the mapped point, not the one passed in.
 */
#include <gtest/gtest.h>

#include "format/svg/RenderContext.h"
#include "support/TestUtil.h"

using format::svg::RenderContext;
using nme::geom::Matrix;
using nme::geom::Rectangle;

TEST(RenderContext, MapsThroughTheMatrix) {
  RenderContext identity(std::make_shared<Matrix>());
  EXPECT_EQ(identity.transX(3, 4), 3);
  EXPECT_EQ(identity.transY(3, 4), 4);
  EXPECT_EQ(identity.rect, nullptr);
  EXPECT_EQ(identity.rectW, 1);
  EXPECT_EQ(identity.rectH, 1);

  RenderContext scaled(std::make_shared<Matrix>(2, 0, 0, 2, 10, 20));
  EXPECT_EQ(scaled.transX(3, 4), 16);
  EXPECT_EQ(scaled.transY(3, 4), 28);
  RenderContext skewed(std::make_shared<Matrix>(1, 2, 3, 4, 5, 6));
  skewed.setLast(1, 1);
  // With a to d = 1, 2, 3, 4 and the shift (5,6), x uses a and c while y uses b and d. Swapping b
  // and c would show up here.
  EXPECT_EQ(skewed.lastX, 1 + 3 + 5);
  EXPECT_EQ(skewed.lastY, 2 + 4 + 6);
}

TEST(RenderContext, StretchesTheScaleRectangleSpan) {
  // The span from 10 to 30 grows from 20 to 40 wide. Before it nothing changes, inside it 20
  // becomes 10 + 10*40/20 = 30, and beyond it the extra 20 is added, so 35 becomes 55.
  RenderContext c(std::make_shared<Matrix>(), std::make_shared<Rectangle>(10, 10, 20, 20), 40.0, 40.0);
  for (auto [in, out] : {std::pair{5.0, 5.0}, {10.0, 10.0}, {20.0, 30.0}, {30.0, 50.0}, {35.0, 55.0}}) {
    EXPECT_EQ(c.transX(in, 0), out) << in;
    EXPECT_EQ(c.transY(0, in), out) << in;
  }
  // Without a target width the rectangle's own width is used, so x is not stretched.
  RenderContext tall(std::make_shared<Matrix>(), std::make_shared<Rectangle>(0, 0, 100, 10), std::nullopt, 20.0);
  EXPECT_EQ(tall.rectW, 100);
  EXPECT_EQ(tall.transY(0, 5), 10);
  EXPECT_EQ(tall.transY(0, 50), 60);
  // An empty span shifts everything beyond it.
  RenderContext flat(std::make_shared<Matrix>(), std::make_shared<Rectangle>(10, 0, 0, 0), 7.0, 7.0);
  EXPECT_EQ(flat.transX(11, 0), 18);
  EXPECT_EQ(flat.transX(10, 0), 10);
}

TEST(RenderContext, NeedsAMatrix) {
  // Construction accepts a null matrix; the error comes with the first mapping.
  RenderContext c(nullptr);
  EXPECT_EQ(qntest::errorOf([&] { c.setLast(1, 2); }), "Null Object Reference");
}
