/*
 * Feeds random path texts and damaged recordings through parsing and replay, 3000 rounds each.
 * Only rt::Error is caught, so an exception of another type fails the test. The generators have
 * fixed seeds, which makes a failing round repeatable, and one sink is reused across the rounds.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "format/Recorder.h"
#include "format/gfx/GfxBytes.h"
#include "format/svg/PathParser.h"
#include "format/svg/RenderContext.h"
#include "rt/Base64.h"
#include "rt/Error.h"
#include "rt/Zlib.h"

using format::gfx::GfxBytes;

// Random path texts and damaged recordings either work or fail with an
// error; they never crash or raise anything else.
TEST(GfxRobustness, RandomPathTextsParseOrFailCleanly) {
  // Besides path characters the set holds '#' and the byte 0x80, the first one past the 7-bit
  // range and negative where char is signed.
  const std::string alphabet = "MmLlHhVvCcSsQqTtAaZz0123456789+-.eE ,\t\n#\x80";
  std::mt19937 rng(7);
  format::svg::PathParser parser;
  qntest::Recorder sink;
  int parsed = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    int length = static_cast<int>(rng() % 40);
    for (int k = 0; k < length; ++k) text += alphabet[rng() % alphabet.size()];
    try {
      // Scaling by a million makes the drawing step cope with very large coordinates too.
      format::svg::RenderContext context(std::make_shared<nme::geom::Matrix>(1e6, 0, 0, 1e6, 0, 0));
      for (auto& seg : parser.parse(text, i % 2 == 0)) seg->toGfx(sink, context);
      ++parsed;
    } catch (const rt::Error&) {
    }
    sink.log.clear();
  }
  // About one text in 40 is empty, some 75 of 3000, so passing 100 needs texts with content to get
  // through as well.
  EXPECT_GT(parsed, 100);
}

TEST(GfxRobustness, DamagedRecordingsReplayOrFailCleanly) {
  GfxBytes good;
  good.size(10, 10);
  good.beginFill(0x102030, 0.5);
  good.moveTo(1, 2);
  good.curveTo(3, 4, 5, 6);
  good.endFill();
  good.eof();
  std::vector<std::uint8_t> bytes = good.buffer->data;
  std::mt19937 rng(11);
  auto sink = std::make_shared<qntest::Recorder>();
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::uint8_t> damaged = bytes;
    for (int k = 0; k < 3; ++k) damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
    // The + 1 lets the cut leave anything from no bytes to the full length.
    damaged.resize(rng() % (damaged.size() + 1));
    try {
      GfxBytes(std::make_shared<nme::utils::ByteArray>(damaged)).iterate(sink);
    } catch (const rt::Error&) {
    }
    std::string text = rt::Base64::encode(rt::Zlib::compress(damaged, 8), false);
    // Damage now hits the encoded text as well. Even empty input compresses to a few header bytes,
    // so text.size() is not zero and the remainder is defined.
    text[rng() % text.size()] = rt::Base64::CHARS[rng() % 64];
    try {
      GfxBytes::fromString(text.substr(0, rng() % (text.size() + 1)))->iterate(sink);
    } catch (const rt::Error&) {
    }
    sink->log.clear();
  }
}
