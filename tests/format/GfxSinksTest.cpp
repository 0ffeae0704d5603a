/*
 * Checks what four sinks make of the same drawing commands: a bounding box, the first text met,
 * source statements, or items on a Graphics. Each test drives a sink directly and reads its result
 * from a public field or from the Graphics behind it. Commands that a sink ignores are often sent
 * with null, to show that it does not touch them.
 */
#include <gtest/gtest.h>

#include "format/gfx/BitmapFill.h"
#include "format/gfx/Gfx2Source.h"
#include "format/gfx/GfxExtent.h"
#include "format/gfx/GfxGraphics.h"
#include "format/gfx/GfxTextFinder.h"
#include "format/gfx/Image.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/element/Gradient.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/Text.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "support/TestUtil.h"

using namespace format::gfx;
using format::svg::element::Gradient;
using nme::display::BitmapData;
using nme::display::Graphics;
using nme::geom::Matrix;

TEST(GfxExtent, CollectsPointsAndControlPoints) {
  GfxExtent e;
  EXPECT_TRUE(e.geometryOnly());
  // The extent stays null until the first point arrives, so a drawing without geometry differs
  // from one that is a single point at the origin. Line styles and images do not create it.
  EXPECT_EQ(e.extent, nullptr);
  e.lineStyle(std::make_shared<LineStyle>());
  e.renderImage(nullptr);
  EXPECT_EQ(e.extent, nullptr);
  e.moveTo(3, 4);
  // A single point gives a rectangle of zero size at that point.
  EXPECT_EQ(e.extent->toString(), nme::geom::Rectangle(3, 4, 0, 0).toString());

  // The points span x from 0 to 10 and y from -5 to 20, hence the width of 10 and height of 25.
  // The last two points lie beyond the first, so both the origin and the size have to adjust.
  GfxExtent lines;
  lines.moveTo(10, 10);
  lines.lineTo(0, 20);
  lines.lineTo(5, -5);
  EXPECT_EQ(lines.extent->x, 0);
  EXPECT_EQ(lines.extent->y, -5);
  EXPECT_EQ(lines.extent->width, 10);
  EXPECT_EQ(lines.extent->height, 25);

  GfxExtent curve;
  curve.moveTo(0, 0);
  // The control point counts in full. The curve itself only gets to 25 at its middle (0.5 * 50),
  // so the extent encloses the curve but can be larger than it.
  curve.curveTo(50, 50, 0, 0);
  EXPECT_EQ(curve.extent->width, 50);
  EXPECT_EQ(curve.extent->height, 50);
}

TEST(GfxTextFinder, KeepsTheFirstText) {
  GfxTextFinder f;
  EXPECT_TRUE(f.geometryOnly());
  // A null text must not take up the slot, or the real one that follows would be missed.
  f.renderText(nullptr);
  auto text = [] {
    auto dom = format::svg::dom::DOMElement::create(nullptr, rt::Xml::createElement("text"));
    return format::svg::element::Element::create<format::svg::element::Text>(nullptr, dom);
  };
  auto first = text();
  f.renderText(first);
  f.renderText(text());
  EXPECT_EQ(f.text, first);
}

TEST(Gfx2Source, WritesOneStatementPerCommand) {
  Gfx2Source s;
  EXPECT_FALSE(s.geometryOnly());
  // These four commands have no statement of their own, and the null image shows that the argument
  // is not read.
  s.size(1, 2);
  s.eof();
  s.beginBitmapFill(std::make_shared<BitmapFill>());
  s.renderImage(nullptr);
  EXPECT_TRUE(s.commands.empty());

  s.beginFill(0xFF0000, 1);
  s.beginFill(255, 0.5);
  s.lineStyle(std::make_shared<LineStyle>());
  s.moveTo(0.5, 1);
  // Coordinates are written without the shortening of f2a: 1e-7 appears as 1e-07 here, where f2a
  // would give 0.
  s.lineTo(1e-7, 2);
  s.curveTo(1, 2.25, -3, 4);
  s.endLineStyle();
  s.endFill();
  auto grad = std::make_shared<Gradient>();
  grad->colors = {0xFF0000, 0x0000FF};
  grad->alphas = {1, 1};
  grad->ratios = {0, 255};
  s.beginGradientFill(grad);
  // Colors come out as signed decimal numbers, so 0xFF0000 reads 16711680. A gradient is written
  // as one statement with its lists and matrix in place.
  EXPECT_EQ(s.commands, (std::vector<std::string>{
                            "g.beginFill(16711680,1);",
                            "g.beginFill(255,0.5);",
                            "g.lineStyle(1,0,1,false,NORMAL,ROUND,ROUND,3);",
                            "g.moveTo(0.5,1);",
                            "g.lineTo(1e-07,2);",
                            "g.curveTo(1,2.25,-3,4);",
                            "g.lineStyle();",
                            "g.endFill();",
                            "g.beginGradientFill(LINEAR,[16711680,255],[1,1],[0,255],new "
                            "Matrix(1,0,0,1,0,0),PAD,RGB,0);",
                        }));
}

TEST(Gfx2Source, WritesShortNumbersAndNulls) {
  Gfx2Source s;
  // Short form rounds tiny remainders away and drops trailing zeros, so 0.9999995 becomes 1 and
  // 0.25 stays as it is.
  EXPECT_EQ(s.f2a(0.0000001), "0");
  EXPECT_EQ(s.f2a(0.9999995), "1");
  EXPECT_EQ(s.f2a(0.25), "0.25");
  EXPECT_EQ(s.f2a(100), "100");
  EXPECT_EQ(s.newMatrix(std::make_shared<Matrix>(0.5, 1e-9, 0, 2, -10, 3.25)), "new Matrix(0.5,0,0,2,-10,3.25)");
  auto style = std::make_shared<LineStyle>();
  // An unset enum is written as the word null, which keeps the arguments after it in their places.
  style->scaleMode.reset();
  style->pixelHinting = true;
  style->color = -1;
  s.lineStyle(style);
  EXPECT_EQ(s.commands.back(), "g.lineStyle(1,-1,1,true,null,ROUND,ROUND,3);");
  auto grad = std::make_shared<Gradient>();
  grad->matrix = nullptr;
  EXPECT_EQ(qntest::errorOf([&] { s.beginGradientFill(grad); }), "Null Object Reference");
  EXPECT_EQ(qntest::errorOf([&] { s.lineStyle(nullptr); }), "Null Object Reference");
  // Both failing calls raise before they add anything, so the one statement from the earlier line
  // style is still alone in the list.
  EXPECT_EQ(s.commands.size(), 1u);
}

TEST(GfxGraphics, DrawsOntoTheGraphics) {
  auto graphics = std::make_shared<Graphics>();
  GfxGraphics g(graphics);
  EXPECT_FALSE(g.geometryOnly());
  g.size(10, 10);
  g.eof();
  g.renderText(nullptr);
  // Size, end of file and a null text leave the Graphics untouched.
  EXPECT_TRUE(graphics->nmeItems().empty());

  auto style = std::make_shared<LineStyle>();
  style->thickness = 4;
  style->color = 0x00FF00;
  g.beginFill(0xFF0000, 0.5);
  g.lineStyle(style);
  g.moveTo(0, 0);
  g.lineTo(10, 0);
  g.curveTo(10, 10, 0, 10);
  g.endLineStyle();
  g.lineTo(0, 0);  // no stroke after the line style ended
  g.endFill();
  const auto& items = graphics->nmeItems();
  // One outline gives two items, the fill first and the stroke after it, so the stroke is painted
  // on top.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, Graphics::Item::FillItem);
  EXPECT_EQ(items[0].paint.color, 0xFF0000u);
  EXPECT_EQ(items[0].paint.alpha, 0.5);
  EXPECT_EQ(items[1].kind, Graphics::Item::StrokeItem);
  EXPECT_EQ(items[1].stroke.thickness, 4);
  EXPECT_EQ(items[1].paint.color, 0x00FF00u);
  // The height spans the points from y = 0 to y = 10. The stroke's thickness of 4 is not added.
  EXPECT_EQ(items[1].bounds.height, 10);

  auto grad = std::make_shared<Gradient>();
  grad->type = nme::display::GradientType::RADIAL;
  grad->colors = {0xFF0000, 0x0000FF};
  grad->alphas = {1, 0.5};
  grad->ratios = {0, 255};
  grad->spread.reset();  // a damaged recording's value takes the default
  grad->focus = 0.25;
  g.beginGradientFill(grad);
  g.moveTo(0, 0);
  g.lineTo(5, 5);
  g.lineTo(0, 5);
  g.endFill();
  const Graphics::Item& gi = graphics->nmeItems().back();
  ASSERT_EQ(gi.paint.kind, Graphics::Paint::GradientPaint);
  EXPECT_EQ(gi.paint.gradient->type, nme::display::GradientType::RADIAL);
  // Ratios pass through on their 0 to 255 scale, without being reduced to fractions.
  EXPECT_EQ(gi.paint.gradient->ratios, (std::vector<double>{0, 255}));
  EXPECT_EQ(gi.paint.gradient->spread, nme::display::SpreadMethod::PAD);
  EXPECT_EQ(gi.paint.gradient->focalPointRatio, 0.25);
}

TEST(GfxGraphics, PlacesImagesAndBitmapFills) {
  auto graphics = std::make_shared<Graphics>();
  GfxGraphics g(graphics);
  auto image = std::make_shared<Image>(std::make_shared<Matrix>(2, 0, 0, 3, 5, 7), false);
  image->bitmapData = std::make_shared<BitmapData>(20, 10);
  // An image is drawn at once, with no fill begun beforehand. The 20 x 10 bitmap under scales 2
  // and 3 covers 40 x 30, placed at (5, 7).
  g.renderImage(image);
  ASSERT_EQ(graphics->nmeItems().size(), 1u);
  const Graphics::Item& item = graphics->nmeItems()[0];
  EXPECT_EQ(item.paint.kind, Graphics::Paint::BitmapPaint);
  EXPECT_FALSE(item.paint.repeat);
  EXPECT_FALSE(item.paint.smooth);
  // The item refers to the image's own bitmap, not to a copy.
  EXPECT_EQ(item.paint.bitmap, image->bitmapData);
  EXPECT_EQ(item.bounds.x, 5);
  EXPECT_EQ(item.bounds.y, 7);
  EXPECT_EQ(item.bounds.width, 40);
  EXPECT_EQ(item.bounds.height, 30);

  auto fill = std::make_shared<BitmapFill>();
  fill->bitmapData = std::make_shared<BitmapData>(2, 2, true, 0xFFFFFFFF);
  fill->set_alpha(0.5);
  g.beginBitmapFill(fill);
  g.moveTo(0, 0);
  g.lineTo(2, 0);
  g.lineTo(2, 2);
  g.endFill();
  const Graphics::Item& filled = graphics->nmeItems().back();
  ASSERT_EQ(filled.paint.kind, Graphics::Paint::BitmapPaint);
  // Half of 255 is 127.5, so 128 is accepted with a margin of 1. The item holds the faded copy,
  // and the next line shows that the source stays opaque.
  EXPECT_NEAR(static_cast<int>(filled.paint.bitmap->getPixel32(0, 0) >> 24), 128, 1);
  EXPECT_EQ(fill->bitmapData->getPixel32(0, 0), 0xFFFFFFFFu);
  EXPECT_TRUE(filled.paint.repeat);

  image->bitmapData = nullptr;
  EXPECT_EQ(qntest::errorOf([&] { g.renderImage(image); }), "Null Object Reference");
  // A null Graphics is accepted at construction and fails only when a command needs it, so size
  // and eof still work.
  GfxGraphics none(nullptr);
  EXPECT_EQ(qntest::errorOf([&] { none.moveTo(1, 1); }), "Null Object Reference");
  none.size(1, 1);
  none.eof();
}
