/*
 * Checks bitmaps pixel by pixel: reading and writing colours, filling and copying areas, drawing
 * display objects, and encoding to and decoding from image formats. Most tests build a small
 * bitmap, run one operation and then read a pixel inside the affected area and one outside it.
 * Areas that reach beyond a bitmap are expected to be clipped, while a negative size, undecodable
 * data or too few pixels must raise an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/geom/ColorTransform.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "support/TestUtil.h"

using namespace nme::display;
using nme::geom::Point;
using nme::geom::Rectangle;

namespace {
// The bitmap's methods take shared rectangles and points, so these two keep the calls below short.
std::shared_ptr<Rectangle> R(double x, double y, double w, double h) { return std::make_shared<Rectangle>(x, y, w, h); }
std::shared_ptr<Point> P(double x, double y) { return std::make_shared<Point>(x, y); }
}  // namespace

TEST(BitmapData, PixelsKeepUnpremultipliedColours) {
  BitmapData b(4, 3);
  EXPECT_EQ(b.getPixel32(0, 0), 0xFFFFFFFFu);  // the default fill
  b.setPixel32(1, 1, 0x80FF4020);
  // Premultiplied storage rounds; the colour comes back within a step.
  std::uint32_t p = b.getPixel32(1, 1);
  EXPECT_EQ(p >> 24, 0x80u);
  // Colours are stored multiplied by alpha. 0x40 is 64, stored as 64 * 128 / 255, about 32, and
  // read back as 32 * 255 / 128, about 63.75. That is 63 or 64 depending on the rounding, hence
  // the tolerance of 1.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0xFF, 1);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x40, 1);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x20, 1);
  b.setPixel(1, 1, 0x0000FF);  // keeps the alpha
  EXPECT_EQ(b.getPixel32(1, 1) >> 24, 0x80u);
  EXPECT_EQ(b.getPixel(1, 1), 0x0000FFu);
  b.setPixel32(0, 0, 0);
  EXPECT_EQ(b.getPixel32(0, 0), 0u);
  // Outside the bitmap: nothing read, nothing written.
  b.setPixel32(9, 9, 0xFF000000);
  EXPECT_EQ(b.getPixel32(9, 9), 0u);
  EXPECT_EQ(b.getPixel32(-1, 0), 0u);

  // Without transparency the alpha given is ignored and reads as FF, both for the fill and for
  // single pixels.
  BitmapData opaque(2, 2, false, 0x00123456);
  EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF123456u);
  opaque.setPixel32(1, 1, 0x00FF0000);
  EXPECT_EQ(opaque.getPixel32(1, 1), 0xFFFF0000u);

  // A negative size is an error, but a size of zero is allowed.
  EXPECT_THROW(BitmapData(-1, 4), rt::Error);
  BitmapData empty(0, 0);
  EXPECT_EQ(empty.get_width(), 0);
}

TEST(BitmapData, FillCopyAndColourTransformWithinBounds) {
  auto b = std::make_shared<BitmapData>(10, 10, true, 0);
  // The right and bottom edges are exclusive: -5 + 8 = 3, so the pixels 0 to 2 are filled and (3,
  // 3) stays empty.
  b->fillRect(R(-5, -5, 8, 8), 0xFF00FF00);  // clipped to 0..3
  EXPECT_EQ(b->getPixel32(2, 2), 0xFF00FF00u);
  EXPECT_EQ(b->getPixel32(3, 3), 0u);

  auto src = std::make_shared<BitmapData>(4, 4, true, 0xFFFF0000);
  // One blue pixel in the red source shows which part of it arrives where.
  src->setPixel32(0, 0, 0xFF0000FF);
  b->copyPixels(src, R(0, 0, 4, 4), P(8, 8));  // only 2 x 2 fit
  EXPECT_EQ(b->getPixel32(8, 8), 0xFF0000FFu);
  EXPECT_EQ(b->getPixel32(9, 9), 0xFFFF0000u);
  // Source columns 0 to 2 would land left of the bitmap, so column 3 arrives at x 0. The blue
  // pixel is among those cut off, which leaves red.
  b->copyPixels(src, R(0, 0, 4, 4), P(-3, 5));  // the left part is cut off
  EXPECT_EQ(b->getPixel32(0, 5), 0xFFFF0000u);
  // Overlapping copy within one bitmap reads the source first.
  auto row = std::make_shared<BitmapData>(4, 1, true, 0);
  // Each pixel carries its own x as its blue value. Moving 0, 1, 2 one to the right must leave 2
  // at x 3; copying in place from the left would smear the 0 over all of them.
  for (int x = 0; x < 4; ++x) row->setPixel32(x, 0, 0xFF000000u | static_cast<std::uint32_t>(x));
  row->copyPixels(row, R(0, 0, 3, 1), P(1, 0));
  EXPECT_EQ(row->getPixel32(3, 0), 0xFF000002u);
  EXPECT_EQ(row->getPixel32(1, 0), 0xFF000000u);

  // mergeAlpha blends, the default replaces.
  auto half = std::make_shared<BitmapData>(1, 1, true, 0x80000000);
  auto dst = std::make_shared<BitmapData>(1, 1, true, 0xFFFFFFFF);
  dst->copyPixels(half, R(0, 0, 1, 1), P(0, 0), nullptr, nullptr, true);
  EXPECT_EQ(dst->getPixel32(0, 0) >> 24, 0xFFu);
  // Black with alpha 128 over white leaves 255 * (1 - 128 / 255) = 127.
  EXPECT_NEAR(static_cast<int>(dst->getPixel32(0, 0) & 0xFF), 127, 2);
  dst->copyPixels(half, R(0, 0, 1, 1), P(0, 0));
  EXPECT_EQ(dst->getPixel32(0, 0) >> 24, 0x80u);

  auto c = std::make_shared<BitmapData>(2, 1, true, 0xFF808080);
  // The first four numbers multiply and the last four add: red 128 * 2 is capped at 255, green
  // becomes 0, and blue is 128 + 16 = 144, or 0x90. The rectangle covers only the first pixel.
  c->colorTransform(R(0, 0, 1, 1), std::make_shared<nme::geom::ColorTransform>(2, 0, 1, 1, 0, 0, 16, 0));
  EXPECT_EQ(c->getPixel32(0, 0), 0xFFFF0090u);
  EXPECT_EQ(c->getPixel32(1, 0), 0xFF808080u);

  // The clone has pixels of its own, so clearing the original doesn't show in it.
  auto copy = c->clone();
  c->setPixel32(0, 0, 0);
  EXPECT_EQ(copy->getPixel32(0, 0), 0xFFFF0090u);
  // A disposed bitmap can still be called: its width is 0, reads give 0 and fills do nothing.
  c->dispose();
  EXPECT_EQ(c->get_width(), 0);
  EXPECT_EQ(c->getPixel32(0, 0), 0u);
  c->fillRect(R(0, 0, 1, 1), 0);  // harmless
}

TEST(BitmapData, PixelBytesAndEncodingRoundTrip) {
  auto b = std::make_shared<BitmapData>(3, 2, true, 0);
  b->setPixel32(0, 0, 0xFF102030);
  b->setPixel32(2, 1, 0x80FFFFFF);
  auto bytes = b->getPixels(R(0, 0, 3, 2));
  ASSERT_EQ(bytes->data.size(), 24u);
  // getPixels writes alpha first, getRGBAPixels red first, so the same pixel starts with FF in one
  // and 10 in the other.
  EXPECT_EQ(bytes->data[0], 0xFF);
  EXPECT_EQ(bytes->data[1], 0x10);
  auto rgba = b->getRGBAPixels();
  EXPECT_EQ(rgba->data[0], 0x10);
  EXPECT_EQ(rgba->data[3], 0xFF);
  auto other = std::make_shared<BitmapData>(3, 2, true, 0);
  other->setPixels(R(0, 0, 3, 2), bytes);
  EXPECT_EQ(other->getPixel32(0, 0), 0xFF102030u);
  // Six pixels of 4 bytes each were read, which moves the position to 24.
  EXPECT_EQ(bytes->get_position(), 24);  // the array was read through
  // Four bytes are enough for one of the six pixels, so reading runs into the end.
  auto tooShort = std::make_shared<nme::utils::ByteArray>(4);
  EXPECT_EQ(qntest::errorOf([&] { other->setPixels(R(0, 0, 3, 2), tooShort); }), "End of file was encountered");

  auto png = b->encode(nullptr, "png");
  auto decoded = BitmapData::decode(png->data.data(), png->data.size());
  EXPECT_EQ(decoded->get_width(), 3);
  EXPECT_EQ(decoded->getPixel32(0, 0), 0xFF102030u);
  EXPECT_EQ(decoded->getPixel32(2, 1) >> 24, 0x80u);
  EXPECT_TRUE(decoded->get_transparent());
  // JPEG has no alpha channel, so the decoded bitmap isn't transparent even though b is.
  auto jpg = b->encode(nullptr, "jpg", 95);
  auto fromJpg = BitmapData::decode(jpg->data.data(), jpg->data.size());
  EXPECT_FALSE(fromJpg->get_transparent());
  EXPECT_EQ(fromJpg->get_height(), 2);
  // Through reflection: encode(format) as scripts call it.
  rt::Dynamic viaScript = rt::Dynamic(b).get("encode")("png");
  EXPECT_TRUE(viaScript.as<nme::utils::ByteArray>() != nullptr);
}

TEST(BitmapData, UndecodableBytesAreAClearError) {
  std::string junk = "definitely not an image";
  std::string msg =
      qntest::errorOf([&] { BitmapData::decode(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()); });
  // Searching backwards from position 0 can only match at the start, so this tests a prefix.
  EXPECT_EQ(msg.rfind("Cannot decode image: ", 0), 0u) << msg;
  auto bytes = std::make_shared<rt::Bytes>(std::vector<std::uint8_t>(junk.begin(), junk.end()));
  EXPECT_EQ(BitmapData::loadFromBytes(bytes), nullptr);  // the loader's form gives null
  std::string missing = qntest::errorOf([] { BitmapData::load("/nonexistent/image.png"); });
  EXPECT_NE(missing.find("/nonexistent/image.png"), std::string::npos);
  // A truncated PNG fails as well.
  auto png = BitmapData(8, 8).encodeBytes("png");
  png.resize(png.size() / 2);
  EXPECT_THROW(BitmapData::decode(png.data(), png.size()), rt::Error);
}

TEST(BitmapData, DrawRendersDisplayObjectsAndBitmaps) {
  auto shape = std::make_shared<Shape>();
  shape->get_graphics()->beginFill(0x0000FF);
  shape->get_graphics()->drawCircle(5, 5, 5);
  auto b = std::make_shared<BitmapData>(20, 20, false, 0xFFFFFFFF);
  // The matrix moves the circle's centre from (5, 5) to (15, 15), and its radius of 5 leaves (2,
  // 2) white.
  auto m = std::make_shared<nme::geom::Matrix>(1, 0, 0, 1, 10, 10);
  b->draw(rt::Dynamic(shape), m);
  EXPECT_EQ(b->getPixel32(15, 15), 0xFF0000FFu);
  EXPECT_EQ(b->getPixel32(2, 2), 0xFFFFFFFFu);
  // A colour transform and a clip rectangle.
  auto c = std::make_shared<BitmapData>(20, 20, true, 0);
  // Half of alpha 255 is 127.5, which must round up to 0x80. The clip ends at x 10, so (15, 15)
  // stays empty.
  c->draw(rt::Dynamic(b), nullptr, std::make_shared<nme::geom::ColorTransform>(1, 1, 1, 0.5), BlendMode::NORMAL,
          R(0, 0, 10, 20));
  EXPECT_EQ(c->getPixel32(2, 2) >> 24, 0x80u);
  EXPECT_EQ(c->getPixel32(15, 15), 0u);  // clipped away
  EXPECT_THROW(c->draw(rt::Dynamic(), nullptr), rt::Error);
}

TEST(BitmapData, DecodesBmpAndGif) {
  // A 2 x 1 24-bit BMP: blue then red (rows bottom up, BGR, padded to 4).
  std::vector<std::uint8_t> bmp = {'B',  'M',  62, 0, 0, 0, 0, 0,  0, 0, 54, 0, 0,    0, 40, 0, 0, 0,    2,    0, 0,
                                   0,    1,    0,  0, 0, 1, 0, 24, 0, 0, 0,  0, 0,    8, 0,  0, 0, 0x13, 0x0B, 0, 0,
                                   0x13, 0x0B, 0,  0, 0, 0, 0, 0,  0, 0, 0,  0, 0xFF, 0, 0,  0, 0, 0xFF, 0,    0};
  auto b = BitmapData::decode(bmp.data(), bmp.size());
  EXPECT_EQ(b->get_width(), 2);
  EXPECT_EQ(b->getPixel32(0, 0), 0xFF0000FFu);
  EXPECT_EQ(b->getPixel32(1, 0), 0xFFFF0000u);
  // A 1 x 1 GIF whose only pixel is transparent.
  const char gif[] =
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01"
      "\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
  // The data contains zero bytes, so its length comes from the array's size, less the terminator
  // the literal adds.
  auto g = BitmapData::decode(reinterpret_cast<const std::uint8_t*>(gif), sizeof(gif) - 1);
  EXPECT_EQ(g->get_width(), 1);
  EXPECT_EQ(g->getPixel32(0, 0) >> 24, 0u);
}

TEST(BitmapData, ChannelsScrollFloodFillAndColourBounds) {
  auto b = std::make_shared<BitmapData>(6, 6, true, 0xFF000000);
  auto src = std::make_shared<BitmapData>(2, 2, true, 0xFF00AA00);
  b->copyChannel(src, R(0, 0, 2, 2), P(1, 1), 2, 1);  // green into red
  EXPECT_EQ(b->getPixel32(1, 1), 0xFFAA0000u);
  // The colour is compared only under the mask, here the red channel, and the result is the
  // smallest rectangle around the matches.
  EXPECT_EQ(b->getColorBoundsRect(0x00FF0000, 0x00AA0000)->toString(), Rectangle(1, 1, 2, 2).toString());
  // Passing false looks for pixels that differ from the colour. All but the block is opaque black,
  // so the same rectangle comes out.
  EXPECT_EQ(b->getColorBoundsRect(0xFFFFFFFF, 0xFF000000, false)->toString(), Rectangle(1, 1, 2, 2).toString());
  b->scroll(2, 0);
  // Scrolling by 2 takes the pixel at x 1 to x 3.
  EXPECT_EQ(b->getPixel32(3, 1), 0xFFAA0000u);
  // The red block is an island: the black around it is one area.
  b->floodFill(0, 0, 0xFF0000FF);
  EXPECT_EQ(b->getPixel32(5, 5), 0xFF0000FFu);
  EXPECT_EQ(b->getPixel32(3, 1), 0xFFAA0000u);
  auto v = b->getVector(R(3, 1, 2, 1));
  EXPECT_EQ(v, (std::vector<std::uint32_t>{0xFFAA0000u, 0xFFAA0000u}));
  b->setVector(R(0, 0, 1, 1), {0xFF123456u});
  EXPECT_EQ(b->getPixel32(0, 0), 0xFF123456u);
  // A 2 x 2 area needs four pixels and gets one.
  EXPECT_EQ(qntest::errorOf([&] { b->setVector(R(0, 0, 2, 2), {0u}); }), "The pixel list is too short");
}

// A winding area fills along every turn, and only through edges.
TEST(BitmapData, FloodFillFollowsAWindingArea) {
  BitmapData b(7, 7, true, 0xFF000000);
  // The first wall is open only at y 6 and the second only at y 0, so a fill from (0, 6) must pass
  // below one and above the other to reach the right side.
  for (int y = 0; y < 6; ++y) b.setPixel32(2, y, 0xFFFFFFFF);      // wall from the top
  for (int y = 1; y < 7; ++y) b.setPixel32(4, y, 0xFFFFFFFF);      // wall from the bottom
  b.setPixel32(5, 6, 0xFFFFFFFF);
  b.setPixel32(6, 5, 0xFFFFFFFF);  // (6, 6) touches the area only at a corner
  b.floodFill(0, 6, 0xFF00FF00);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 6}, {3, 0}, {3, 6}, {5, 0}, {6, 4}, {5, 5}})
    EXPECT_EQ(b.getPixel32(x, y), 0xFF00FF00u) << x << "," << y;
  // The two white pixels shut this corner off. A fill that also went diagonally would enter it
  // from (5, 5).
  EXPECT_EQ(b.getPixel32(6, 6), 0xFF000000u);
  EXPECT_EQ(b.getPixel32(2, 3), 0xFFFFFFFFu);
}

// Rectangles and points from scripts can be any number: far outside, NaN or
// infinite they clip like any other, and never wrap around.
TEST(BitmapData, HugeAndNonFiniteCoordinatesClip) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  BitmapData b(4, 4, true, 0);
  // 1e10 doesn't fit a 32-bit integer, so the clipping has to come before the conversion to whole
  // pixels.
  b.fillRect(R(0, 0, 1e10, 1e10), 0xFF112233);
  EXPECT_EQ(b.getPixel32(3, 3), 0xFF112233u);
  b.fillRect(R(-1e300, -1e300, inf, inf), 0xFF445566);
  EXPECT_EQ(b.getPixel32(0, 0), 0xFF445566u);
  // None of these covers a pixel: NaN makes the area empty, and the others lie billions of pixels
  // away. The colour of the fill before must remain.
  for (auto r : {R(nan, 0, 4, 4), R(0, 0, nan, nan), R(3e9, 3e9, 4, 4), R(-3e9, -3e9, 2, 2)}) {
    b.fillRect(r, 0xFF000000);
    EXPECT_EQ(b.getPixel32(0, 0), 0xFF445566u);
  }

  auto src = std::make_shared<BitmapData>(2, 2, true, 0xFFABCDEF);
  for (auto p : {P(3e9, 0), P(-3e9, 0), P(0, 1e300), P(nan, nan), P(-inf, 0)}) {
    b.copyPixels(src, R(0, 0, 2, 2), p);
    b.copyChannel(src, R(0, 0, 2, 2), p, 1, 1);
  }
  // No point in the list may have let a source pixel through, neither by copyPixels nor by
  // copyChannel.
  EXPECT_EQ(b.getPixel32(0, 0), 0xFF445566u);
  b.copyPixels(src, R(-1e300, 0, 2, 2), P(0, 0));  // the source lands far off
  EXPECT_EQ(b.getPixel32(0, 0), 0xFF445566u);
  // The area starts 2 before the source, so source pixel (0, 0) lands at (2, 2) and the infinite
  // size is cut to the 2 x 2 that exist. (1, 1) lies in the part with no source and keeps its
  // colour.
  b.copyPixels(src, R(-2, -2, inf, inf), P(0, 0));
  EXPECT_EQ(b.getPixel32(1, 1), 0xFF445566u);
  EXPECT_EQ(b.getPixel32(2, 2), 0xFFABCDEFu);
  EXPECT_EQ(b.getPixel32(3, 3), 0xFFABCDEFu);
  // The width is cut to the bitmap: 4 pixels in one row, 4 bytes each, make 16.
  EXPECT_EQ(b.getPixels(R(0, 0, 1e12, 1))->data.size(), 16u);

  auto bmp = std::make_shared<BitmapData>(2, 2);
  rt::Dynamic encode = rt::Reflect::field(rt::Dynamic(bmp), "encode");
  // Scripts can pass any number as the quality, and each of these must still give an encoded
  // image.
  for (double q : {1e300, -1e300, nan, inf})
    EXPECT_FALSE(encode("jpg", q).as<nme::utils::ByteArray>()->data.empty());
}
