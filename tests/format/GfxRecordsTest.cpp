/*
 * Checks the small records that drawing commands carry, from stroke, image and bitmap fill to
 * gradient and fill kind, along with the base sink that ignores them. A test builds its record
 * directly, reads back defaults and derived values, and in several cases reaches the same type
 * again by name through rt::ClassInfo, rt::EnumInfo or rt::Dynamic. A changed default, field order
 * or registration therefore shows up here. The tests share no state, but inside a test the order
 * counts, since later checks reuse a record that earlier lines have changed.
 */
#include <gtest/gtest.h>

#include "format/gfx/BitmapFill.h"
#include "format/gfx/Gfx.h"
#include "format/gfx/Image.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/BitmapFill.h"
#include "format/svg/FillType.h"
#include "format/svg/element/Grad.h"
#include "format/svg/element/Text.h"
#include "nme/display/BitmapData.h"
#include "rt/ClassInfo.h"
#include "support/TestUtil.h"

using format::gfx::Gfx;
using format::gfx::Image;
using format::gfx::LineStyle;
using nme::display::BitmapData;
using nme::geom::Matrix;

// Null records go in on purpose: the base methods must leave their arguments alone, so that a sink
// can override just the commands it needs.
TEST(Gfx, BaseSinkIgnoresEveryCommand) {
  Gfx g;
  EXPECT_FALSE(g.geometryOnly());
  g.size(1, 2);
  g.beginGradientFill(nullptr);
  g.beginBitmapFill(nullptr);
  g.beginFill(0xFF0000, 0.5);
  g.lineStyle(nullptr);
  g.moveTo(1, 2);
  g.lineTo(3, 4);
  g.curveTo(1, 2, 3, 4);
  g.renderText(nullptr);
  g.renderImage(nullptr);
  g.endLineStyle();
  g.endFill();
  g.eof();
  // By name, an argument of the wrong class arrives as null.
  rt::Dynamic d = rt::Dynamic::fromObject(std::make_shared<Gfx>());
  d.get("lineStyle")(rt::Dynamic::fromObject(std::make_shared<Matrix>()));
  EXPECT_FALSE(d.get("geometryOnly")().asBool());
}

TEST(LineStyle, DefaultsToAThinBlackRoundStroke) {
  LineStyle s;
  EXPECT_EQ(s.thickness, 1);
  EXPECT_EQ(s.color, 0);
  EXPECT_EQ(s.alpha, 1);
  EXPECT_FALSE(s.pixelHinting);
  EXPECT_EQ(s.scaleMode, nme::display::LineScaleMode::NORMAL);
  EXPECT_EQ(s.capsStyle, nme::display::CapsStyle::ROUND);
  EXPECT_EQ(s.jointStyle, nme::display::JointStyle::ROUND);
  EXPECT_EQ(s.miterLimit, 3);
  // The lookup by name depends on the class being registered, and the assertions stop the test
  // before a null or a short list is indexed.
  const rt::ClassInfo* info = rt::ClassInfo::byName("format.gfx.LineStyle");
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->fields().size(), 8u);
  // The eight fields are the eight defaults checked above. Index 4 also pins their order, since a
  // field added ahead of scaleMode would shift it.
  EXPECT_EQ(info->fields()[4]->name, "scaleMode");
}

TEST(BitmapFill, KeepsItsAlphaApartFromThePixels) {
  format::gfx::BitmapFill fill;
  EXPECT_TRUE(fill.repeat);
  EXPECT_FALSE(fill.smooth);
  EXPECT_TRUE(fill.matrix->isIdentity());
  EXPECT_EQ(fill.set_alpha(0.5), 0.5);
  // Without a bitmap there is nothing to draw, so the result is null even though an alpha of 0.5
  // is set.
  EXPECT_EQ(fill.drawnBitmap(), nullptr);

  auto bitmap = std::make_shared<BitmapData>(2, 2, true, 0xC8112233);
  fill.bitmapData = bitmap;
  // An alpha of 2 calls for no fading, so the fill hands out the shared bitmap itself and makes no
  // copy.
  fill.set_alpha(2);
  EXPECT_EQ(fill.drawnBitmap(), bitmap);
  // Setting the alpha again and again never fades the shared bitmap; the
  // drawn copy carries the fill's alpha once.
  fill.set_alpha(0.5);
  fill.set_alpha(0.5);
  auto drawn = fill.drawnBitmap();
  EXPECT_NE(drawn, bitmap);
  EXPECT_EQ(bitmap->getPixel32(1, 1) >> 24, 0xC8u);
  // The source alpha 0xC8 is 200, and 200 * 0.5 = 100. Had the two set_alpha calls each faded the
  // pixels, 50 would come out. The margin of 1 leaves room for rounding.
  EXPECT_NEAR(static_cast<int>(drawn->getPixel32(1, 1) >> 24), 100, 1);
  // The faded copy is kept between calls, so an unchanged fill returns the same pointer.
  EXPECT_EQ(fill.drawnBitmap(), drawn);
  // Writing a pixel to the source must make the kept copy stale. Because `drawn` still holds the
  // old copy, a new one cannot land at the same address and hide a difference.
  bitmap->setPixel32(0, 0, 0xFF000000);
  EXPECT_NE(fill.drawnBitmap(), drawn);
  EXPECT_EQ(rt::Dynamic::fromObject(std::make_shared<format::gfx::BitmapFill>()).get("alpha").asFloat(), 1);
}

TEST(Image, CopiesAndRoundsItsMatrix) {
  auto source = std::make_shared<Matrix>(2, 0, 0, 3, 10.5, -0.5);
  Image image(source);
  EXPECT_EQ(image.get_matrix()->tx, 11);
  EXPECT_EQ(image.get_matrix()->ty, 0);
  EXPECT_EQ(image.get_matrix()->a, 2);
  // The caller's matrix keeps its fractions, which shows that the rounding was done on a copy.
  EXPECT_EQ(source->tx, 10.5);
  EXPECT_EQ(source->ty, -0.5);
  EXPECT_TRUE(image.get_smooth());
  EXPECT_FALSE(Image(source, false).get_smooth());
  EXPECT_EQ(Image(std::make_shared<Matrix>(1, 0, 0, 1, -2.5, 0.49)).matrix->tx, -2);
  EXPECT_EQ(qntest::errorOf([] { Image(nullptr); }), "Null Object Reference");
}

TEST(PatternFill, PlacesItsBitmapAlongItsDirectionLine) {
  format::svg::BitmapFill fill;
  auto path = std::make_shared<Matrix>(2, 0, 0, 2, 3, 4);
  // With the end points of the direction line untouched there is no turn and no shift, so the
  // result equals the path matrix. It must still be a separate object, or a later change to one
  // would reach the other.
  fill.updateMatrix(path);
  EXPECT_TRUE(fill.matrix->equals(path));
  EXPECT_NE(fill.matrix, path);

  auto first = fill.matrix;
  // The line now points along (0, 1), a turn of 90 degrees: a = cos 90 = 0, b = sin 90 = 1, c =
  // -1, d = 0. The comparison is approximate because the cosine of a rounded pi/2 is not exactly
  // zero.
  fill.y2 = 1;
  fill.updateMatrix(std::make_shared<Matrix>());
  EXPECT_NEAR(fill.matrix->a, 0, 1e-12);
  EXPECT_NEAR(fill.matrix->b, 1, 1e-12);
  EXPECT_NEAR(fill.matrix->c, -1, 1e-12);
  EXPECT_NEAR(fill.matrix->d, 0, 1e-12);
  EXPECT_EQ(fill.matrix->tx, 0);
  // updateMatrix puts a new matrix in place and does not edit the old one, so whoever still holds
  // the earlier result sees it unchanged.
  EXPECT_TRUE(first->equals(path));

  // From (5, 7) to (6, 7) the line runs along the x axis, so the turn is zero and only its start
  // point is left, as the translation.
  fill.x1 = 5;
  fill.y1 = 7;
  fill.x2 = 6;
  fill.y2 = 7;
  fill.updateMatrix(std::make_shared<Matrix>());
  EXPECT_TRUE(fill.matrix->equals(std::make_shared<Matrix>(1, 0, 0, 1, 5, 7)));
  EXPECT_TRUE(fill.repeat);
  EXPECT_EQ(fill.get_alpha(), 1);
}

TEST(FillType, HasFourKindsReachableByName) {
  using format::svg::FillType;
  auto grad = std::make_shared<format::svg::element::Grad>(nullptr, nme::display::GradientType::RADIAL);
  FillType g = FillType::FillGrad(grad);
  EXPECT_EQ(g.kind(), FillType::Kind::FillGrad);
  // The round trip has to return the very same object, not an equal copy.
  EXPECT_EQ(FillType::fromDynamic(g.toDynamic()).grad(), grad);
  FillType s = FillType::fromDynamic(FillType::FillSolid(0xFF00).toDynamic());
  EXPECT_EQ(s.kind(), FillType::Kind::FillSolid);
  EXPECT_EQ(s.color(), 0xFF00);
  auto pattern = std::make_shared<format::svg::BitmapFill>();
  EXPECT_EQ(FillType::fromDynamic(FillType::BitmapFill(pattern).toDynamic()).bitmapFill(), pattern);
  EXPECT_TRUE(FillType::FillNone().toDynamic().same(FillType::FillNone().toDynamic()));

  const rt::EnumInfo* info = rt::EnumInfo::byName("format.svg.FillType");
  ASSERT_NE(info, nullptr);
  // The index follows the order of the constructors, so reordering them breaks this check.
  EXPECT_EQ(info->indexOf("BitmapFill"), 2);
  rt::Dynamic byName = info->createByName("FillSolid", {rt::Dynamic(255)});
  EXPECT_EQ(FillType::fromDynamic(byName).color(), 255);
  EXPECT_EQ(byName.toString(), "FillType.FillSolid(255)");
  // A plain number in place of an enum value reads as FillNone here and raises no error.
  EXPECT_EQ(FillType::fromDynamic(rt::Dynamic(3)).kind(), FillType::Kind::FillNone);
}

TEST(Gradient, StartsEmptyWithItsOwnMatrix) {
  format::svg::element::Gradient a, b;
  EXPECT_EQ(a.type, nme::display::GradientType::LINEAR);
  EXPECT_TRUE(a.colors.empty() && a.alphas.empty() && a.ratios.empty());
  EXPECT_TRUE(a.matrix->isIdentity());
  // The default matrix must be created per gradient. If it were shared, placing one gradient would
  // move the other.
  EXPECT_NE(a.matrix, b.matrix);
  EXPECT_EQ(a.spread, nme::display::SpreadMethod::PAD);
  EXPECT_EQ(a.interp, nme::display::InterpolationMethod::RGB);
  EXPECT_EQ(a.focus, 0);
  const rt::ClassInfo* info = rt::ClassInfo::byName("format.svg.element.Gradient");
  ASSERT_NE(info, nullptr);
  std::vector<std::string> names;
  for (const rt::Member* m : info->fields()) names.push_back(m->name);
  // The comparison covers the order of the names as well as the names, so a new field has to be
  // added here at its registered position.
  EXPECT_EQ(names, (std::vector<std::string>{"isLoaded", "isDirty", "type", "colors", "alphas", "ratios", "matrix",
                                             "spread", "interp", "focus"}));
  rt::Dynamic made = rt::Dynamic::fromObject(info->createInstance(std::vector<rt::Dynamic>{rt::Dynamic()}));
  EXPECT_EQ(made.get("type").toString(), "GradientType.LINEAR");
}
