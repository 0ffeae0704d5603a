// A script that puts filtered shapes on its stage, run by the real program
// in a real X window: the window's picture shows each filter.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "E2eSupport.h"

namespace {

using e2e::Child;
using e2e::Xvfb;
using e2e::waitFor;

// Four 60-pixel squares stand at y 100, so a row read at y 130 crosses the middle of each. The
// squares are 90 pixels apart, which leaves room for shadow, glow and blur between them.
const char* const SCRIPT = R"lua(
local M = Lib.Media
local F = M.Filters
local stage = M.Display.stage
local function square(x, colour, filters)
  local s = M.Display.Sprite.new()
  s.graphics.beginFill(colour)
  s.graphics.drawRect(0, 0, 60, 60)
  s.x, s.y = x, 100
  s.filters = filters
  stage.addChild(s)
end
square(100, 0x0000ff, {F.DropShadowFilter.new(15, 0, 0xff0000, 1, 0, 0)})
square(250, 0xff0000, {F.ColorMatrixFilter.new({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0})})
square(400, 0x000000, {F.GlowFilter.new(0x00ff00, 1, 16, 16, 2, 2, false, true)})
square(550, 0x000000, {F.BlurFilter.new(30, 30, 2)})
print("drawn")
)lua";

// Takes one channel from a colour packed as 0xRRGGBB.
int red(std::uint32_t c) { return (c >> 16) & 0xFF; }
int green(std::uint32_t c) { return (c >> 8) & 0xFF; }
int blue(std::uint32_t c) { return c & 0xFF; }

TEST(FiltersRunTest, FilteredShapesShowInTheRunWindow) {
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  fs::path dir = fs::temp_directory_path() / ("qn-e2e-filters-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "documents");
  fs::create_directories(dir / "sources");
  // The temporary stream closes at the end of this statement, so the script is on disk before
  // make-samples reads it.
  std::ofstream(dir / "sources" / "main.lua") << SCRIPT;
  fs::path project = dir / "documents" / "Filters.quarnel";
  ASSERT_EQ(e2e::run({std::string(QN_SOURCE_DIR) + "/scripts/make-samples", (dir / "sources").string(),
                      std::string(QN_SOURCE_DIR) + "/assets", project.string()}),
            0);
  fs::path shot = dir / "shot.png";
  Child program({std::string(QN_BINARY_DIR) + "/quarnel", "-a", project.string(), "/main.lua", "Filters Run"},
                {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "QN_SCREEN_DPI=72",
                 "QN_STORAGE_DIR=" + (dir / "storage").string(), "QN_DOCUMENTS_DIR=" + (dir / "documents").string(),
                 "QN_SCREENSHOT=" + shot.string() + ":120"});
  ASSERT_TRUE(program.started());
  // Also ends when the program exits, so an early death fails at the next check instead of using
  // up the 30 seconds.
  ASSERT_TRUE(waitFor([&] { return fs::exists(shot) || !program.running(); }, 30));
  ASSERT_TRUE(fs::exists(shot)) << "the program ended without a screenshot";
  EXPECT_TRUE(program.running());
  program.stop();

  e2e::Pixels s(shot);
  ASSERT_TRUE(s.ok());
  // Read left of and above all the squares; later checks compare with it, so they need no fixed
  // background colour.
  std::uint32_t background = s.rgb(50, 50);
  EXPECT_EQ(s.rgb(130, 130), 0x0000FFu) << "the square";
  // The square ends at x 160 and its unblurred shadow, moved 15 right, at 175: 170 is shadow only
  // and 180 is past both.
  EXPECT_EQ(s.rgb(170, 130), 0xFF0000u) << "its shadow beside it";
  EXPECT_EQ(s.rgb(180, 130), background) << "nothing beyond the shadow";
  // The matrix's second row makes green from the old red, and the rows for red and blue are zero.
  EXPECT_EQ(s.rgb(280, 130), 0x00FF00u) << "red through the colour matrix";
  EXPECT_EQ(s.rgb(430, 130), background) << "the glow knocks its square out";
  // Four pixels outside the square's left edge at 400.
  std::uint32_t glow = s.rgb(396, 130);
  EXPECT_GT(green(glow), 200) << std::hex << glow;
  EXPECT_LT(red(glow), 200) << std::hex << glow;
  // The square's own left edge and its centre, 30 pixels further in.
  std::uint32_t edge = s.rgb(550, 130), middle = s.rgb(580, 130);
  EXPECT_GT(blue(edge), 40) << std::hex << edge << ": the blurred edge is grey";
  EXPECT_LT(blue(edge), 220) << std::hex << edge;
  EXPECT_LT(blue(middle), blue(edge)) << "darker towards the middle";
  // After a failure the folder stays, with the screenshot to look at.
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
