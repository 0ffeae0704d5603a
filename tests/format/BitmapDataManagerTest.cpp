/*
 * Draws small SVG texts into bitmaps and checks when the manager hands back a stored bitmap and
 * when it draws anew. The store is a static map shared by the whole process, so the fixture
 * empties it before and after each test. An entry is told apart by the caller's key, the scale and
 * the document text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "format/svg/BitmapDataManager.h"
#include "nme/display/BitmapData.h"
#include "support/TestUtil.h"

using format::svg::BitmapDataManager;

namespace {

// The fractional width shows how sizes are cut: 10.7 gives 10 pixels at scale 1 and 21, from 21.4,
// at scale 2.
const std::string TILE = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10.7" height="6">
  <rect x="0" y="0" width="5" height="6" fill="#ff0000"/></svg>)";
const std::string OTHER = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">
  <rect x="0" y="0" width="4" height="4" fill="#0000ff"/></svg>)";

struct BitmapCache : ::testing::Test {
  void SetUp() override { BitmapDataManager::bitmaps.clear(); }
  void TearDown() override { BitmapDataManager::bitmaps.clear(); }
};

}  // namespace

TEST_F(BitmapCache, DrawsTheTextAtItsSizeAndKeepsItWhenAsked) {
  auto first = BitmapDataManager::create(TILE, "tile", 1, true);
  EXPECT_EQ(first->get_width(), 10);
  EXPECT_EQ(first->get_height(), 6);
  EXPECT_EQ(first->getPixel32(2, 2), 0xFFFF0000u);
  EXPECT_EQ(first->getPixel32(8, 2), 0u);
  // The keep flag matters just for storing. A call without it still gets the stored bitmap.
  EXPECT_EQ(BitmapDataManager::create(TILE, "tile", 1), first);
  EXPECT_EQ(BitmapDataManager::bitmaps.size(), 1u);
  EXPECT_EQ(BitmapDataManager::bitmaps.begin()->first.rfind("tile : 1 : ", 0), 0u);

  // Without caching every call draws anew.
  auto a = BitmapDataManager::create(OTHER, "plain", 1), b = BitmapDataManager::create(OTHER, "plain", 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(BitmapDataManager::bitmaps.size(), 1u);

  // Another scale is another entry, and the bitmap grows with it.
  auto twice = BitmapDataManager::create(TILE, "tile", 2, true);
  EXPECT_NE(twice, first);
  EXPECT_EQ(twice->get_width(), 21);
  // The red part is 5 units wide and covers 10 pixels at scale 2, so pixel 9 is red.
  EXPECT_EQ(twice->getPixel32(9, 2), 0xFFFF0000u);
  EXPECT_EQ(BitmapDataManager::bitmaps.size(), 2u);
}

TEST_F(BitmapCache, TwoDocumentsWithTheSameKeyKeepTheirOwnBitmaps) {
  auto red = BitmapDataManager::create(TILE, "p1", 1, true);
  auto blue = BitmapDataManager::create(OTHER, "p1", 1, true);
  EXPECT_NE(red, blue);
  EXPECT_EQ(blue->getPixel32(1, 1), 0xFF0000FFu);
  // The first document still finds its own bitmap after the second was stored under the same key.
  EXPECT_EQ(BitmapDataManager::create(TILE, "p1", 1), red);
}

TEST_F(BitmapCache, FullKeysWriteTheScaleAsPrintfDoes) {
  struct Case {
    double scale;
    const char* text;
  };
  for (const Case& c : {Case{1, "1"}, Case{0.5, "0.5"}, Case{1.25, "1.25"}, Case{1.0 / 3, "0.333333333333333"}}) {
    const std::string key = BitmapDataManager::fullKey(TILE, "k", c.scale);
    // Cuts off the last part, which depends on the document text, and leaves the key and the
    // scale. One third is written with 15 significant digits.
    EXPECT_EQ(key.substr(0, key.rfind(" : ")), std::string("k : ") + c.text);
  }
  EXPECT_NE(BitmapDataManager::fullKey(TILE, "k", 1), BitmapDataManager::fullKey(OTHER, "k", 1));
}

TEST_F(BitmapCache, AChangeOfScaleEmptiesTheCache) {
  BitmapDataManager::setCacheScale(1);
  auto kept = BitmapDataManager::create(TILE, "tile", 1, true);
  // Setting the same scale again keeps the entries; a different one drops them all.
  BitmapDataManager::setCacheScale(1);
  EXPECT_EQ(BitmapDataManager::create(TILE, "tile", 1), kept);
  BitmapDataManager::setCacheScale(2);
  EXPECT_TRUE(BitmapDataManager::bitmaps.empty());
  EXPECT_EQ(BitmapDataManager::mScale, 2);
  BitmapDataManager::create(TILE, "tile", 1, true);
  // NaN is not equal to itself, so setting it twice counts as a change both times and empties the
  // cache again.
  BitmapDataManager::setCacheScale(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(BitmapDataManager::bitmaps.empty());
  BitmapDataManager::create(TILE, "tile", 1, true);
  BitmapDataManager::setCacheScale(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(BitmapDataManager::bitmaps.empty());
  // mScale is static and not reset by the fixture, so it is put back here.
  BitmapDataManager::setCacheScale(1);
}

// A text that breaks off and a well-formed one with the wrong root element both raise an error
// before anything is stored, even with the keep flag set.
TEST_F(BitmapCache, AnUnreadableTextFailsAndCachesNothing) {
  EXPECT_NE(qntest::errorOf([] { BitmapDataManager::create("<svg", "bad", 1, true); }), "");
  EXPECT_NE(qntest::errorOf([] { BitmapDataManager::create("<html/>", "bad", 1, true); }), "");
  EXPECT_TRUE(BitmapDataManager::bitmaps.empty());
}
