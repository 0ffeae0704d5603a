/*
 * Checks the filter, frame rate, multitouch, keyboard and net entries of Lib.Media in real
 * sessions. Most cases are Lua expressions paired with the text they must show, evaluated together
 * in one script by expectAll. The last test instead draws filtered squares on the stage, steps the
 * loop, captures the stage as a picture and reads single pixels from it.
 */
#include <gtest/gtest.h>

#include <string>

#include "hlua/ExpressionCases.h"
#include "nme/display/BitmapData.h"
#include "support/TestUtil.h"

namespace {

class LuaMediaFilters : public qntest::ExpressionTest {};

// Missing and nil arguments take the default, so a glow with nil as its fourth argument has blurY
// 6. Others are converted: 2.9 becomes quality 2, the number 1 is true and the text '0' is false.
// A colour matrix keeps a list of five as it is, while something that is no list gives the default
// of 20 numbers. Setting filters drops an entry that is not a filter, so of two one remains.
TEST_F(LuaMediaFilters, FilterEntriesBuildFiltersWithTheirDefaults) {
  expectAll({
      {"M.Filters.BitmapFilterQuality.HIGH .. M.Filters.BitmapFilterQuality.LOW", "31"},
      {"M.Filters.BlurFilter._ ~= nil and M.Filters.ColorMatrixFilter._ ~= nil", "true"},
      {"(function() local f = M.Filters.BlurFilter.new(10) return {f.blurX, f.blurY, f.quality} end)()", "{10|4|1}"},
      {"(function() local f = M.Filters.DropShadowFilter.new() return {f.distance, f.angle, f.color, f.alpha, f.blurX,"
       " f.blurY, f.strength, f.quality, f.inner, f.knockout, f.hideObject} end)()",
       "{4|45|0|1|4|4|1|1|false|false|false}"},
      {"(function() local f = M.Filters.GlowFilter.new() return {f.color, f.alpha, f.blurX, f.blurY, f.strength,"
       " f.quality, f.inner, f.knockout} end)()",
       "{0|1|6|6|2|1|false|false}"},
      {"(function() local f = M.Filters.GlowFilter.new(255, '0.5', 3, nil, 1, 2.9, 1, '0') return {f.color, f.alpha,"
       " f.blurY, f.quality, f.inner, f.knockout} end)()",
       "{255|0.5|6|2|true|false}"},
      {"#M.Filters.ColorMatrixFilter.new({1, 0, 0, 0, 10}).matrix", "5"},
      {"#M.Filters.ColorMatrixFilter.new('no list').matrix", "20"},
      {"(function() local s = M.Display.Sprite.new() s.filters = {M.Filters.BlurFilter.new(2), 'x'}"
       " return #s.filters end)()",
       "1"},
  });
}

// A new counter's x is 10 even when 1 is passed first. In URL variables both %20 and + become
// spaces. The connection and stream cases read the status code right after the call, so the event
// has to arrive before connect or play returns.
TEST_F(LuaMediaFilters, FrameRateMultitouchAndNetEntries) {
  expectAll({
      {"M.Display.FPS.new().text", "FPS: 0"},
      {"M.Display.FPS.new(1, 2, 3).x", "10"},
      {"M.UI.Multitouch.supportsTouchEvents", "false"},
      {"M.UI.Multitouch.supportsGestureEvents", "false"},
      {"M.UI.Multitouch.maxTouchPoints", "0"},
      {"M.UI.MultitouchInputMode.NONE ~= nil", "true"},
      {"M.UI.Keyboard.SPACE", "32"},
      {"M.Net.URLRequest.AUTH_DIGEST_ANY .. ',' .. M.Net.URLRequest.AUTH_DIGEST_IE", "15,16"},
      {"M.Net.URLRequest.new('http://127.0.0.1/x').url", "http://127.0.0.1/x"},
      {"M.Net.URLRequest.new().method", "GET"},
      {"M.Net.URLRequestMethod.OPTIONS", "OPTIONS"},
      {"M.Net.URLLoader.new('not a request').bytesLoaded", "0"},
      {"M.Net.URLLoaderDataFormat.VARIABLES", "variables"},
      {"M.Net.URLVariables.new('a=1&b=two%20words+here').b", "two words here"},
      {"M.Net.URLVariables.new().a", "nil"},
      {"(function() local f = M.Net.FileFilter.new('Images', '*.png') return {f.description, f.extension, f.macType}"
       " end)()",
       "{Images|*.png|}"},
      {"(function() local c = M.Net.NetConnection.new() local code c.addEventListener('netStatus', function(e)"
       " code = e.info.code end) c.connect(nil) return tostring(c.connected) .. ' ' .. code end)()",
       "true NetConnection.Connect.Success"},
      {"(function() local s = M.Net.NetStream.new('no connection') local code s.addEventListener('netStatus',"
       " function(e) code = e.info.code end) s.play('clip.mp4') return code end)()",
       "NetStream.Play.Failed"},
  });
}

// The setter must not fall back to another mode although touch is reported as unsupported: the
// value read back is the one just set.
TEST_F(LuaMediaFilters, InputModeIsKeptWhereTouchIsMissing) {
  expectAll({
      {"(function() M.UI.Multitouch.inputMode = M.UI.MultitouchInputMode.GESTURE"
       " return M.UI.Multitouch.inputMode == M.UI.MultitouchInputMode.GESTURE end)()",
       "true"},
      {"(function() M.UI.Multitouch.inputMode = M.UI.MultitouchInputMode.TOUCH_POINT"
       " return M.UI.Multitouch.inputMode == M.UI.MultitouchInputMode.TOUCH_POINT end)()",
       "true"},
  });
}

TEST_F(LuaMediaFilters, FilteredShapesAndTheFrameRateShowOnTheStage) {
  // The blue square spans x 20 to 50 and its unblurred shadow lies 10 to the right, so x = 55
  // shows shadow alone. The matrix has rows of five; the second takes green from the red input,
  // and the fourth keeps alpha. The third square is knocked out, which leaves its glow around a
  // hole.
  run(R"lua(
    local M = Lib.Media
    local stage = M.Display.stage
    local function square(x, y, size, colour, filters)
      local s = M.Display.Sprite.new()
      s.graphics.beginFill(colour)
      s.graphics.drawRect(0, 0, size, size)
      s.x, s.y = x, y
      s.filters = filters
      stage.addChild(s)
      return s
    end
    square(20, 20, 30, 0x0000ff, {M.Filters.DropShadowFilter.new(10, 0, 0xff0000, 1, 0, 0)})
    square(100, 20, 30, 0xff0000, {M.Filters.ColorMatrixFilter.new({0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                                                                   0, 0, 0, 0, 0, 0, 0, 0, 1, 0})})
    square(160, 20, 30, 0x000000, {M.Filters.GlowFilter.new(0x00ff00, 1, 8, 8, 3, 1, false, true)})
    local fps = M.Display.FPS.new()
    fps.y = 100
    stage.addChild(fps)
    local frames = 0
    stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
      frames = frames + 1
      if frames == 3 then print("shown " .. fps.text) end
    end)
  )lua");
  // Three frames are needed for the listener to reach its third count and print.
  app->stepFrames(3);
  qntest::TempDir tmp("lua-media-filters");
  std::string png = tmp.path("shot.png");
  app->capture(png);
  auto shot = nme::display::BitmapData::load(png);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->getPixel(30, 30), 0x0000FFu) << "the square";
  EXPECT_EQ(shot->getPixel(55, 30), 0xFF0000u) << "its shadow";
  EXPECT_EQ(shot->getPixel(115, 35), 0x00FF00u) << "red moved into green";
  // The hole shows the white stage, not the black the square was filled with.
  EXPECT_EQ(shot->getPixel(175, 35), 0xFFFFFFu) << "knocked out";
  // This point is 2 pixels left of the square's edge at x = 160, inside the glow. Strong green
  // alone would also fit the white stage, so red has to be below 0xF0 too.
  std::uint32_t glow = shot->getPixel(158, 35);
  EXPECT_GT((glow >> 8) & 0xFF, 200u) << std::hex << glow;
  EXPECT_LT((glow >> 16) & 0xFF, 0xF0u) << std::hex << glow;
  // Each frame counts once it began: the third frame's listener sees two
  // or three, by the order the listeners run in.
  EXPECT_TRUE(console.has("shown FPS: 2") || console.has("shown FPS: 3")) << console.all();
}

}  // namespace
