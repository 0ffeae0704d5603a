// Faults found on SVG files as drawing programs write them: each fixture
// shows one cause, drawn against the picture the system's SVG converter
// makes of it at the same size on white.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "format/SVG.h"
#include "format/svg/SVGData.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "rt/Trace.h"
#include "SvgDraw.h"
#include "support/ImageCompare.h"
#include "support/TestUtil.h"

using nme::display::BitmapData;

namespace {

const int SIZE = 48;

std::shared_ptr<BitmapData> drawAtSize(const std::string& text) { return qntest::drawSvg(text, SIZE); }

// The trace lines a call leaves.
template <class F>
std::vector<std::string> traced(F&& f) {
  std::vector<std::string> lines;
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos&) { lines.push_back(v.toString()); });
  try {
    f();
  } catch (...) {
    rt::setTraceHandler(nullptr);
    throw;
  }
  rt::setTraceHandler(nullptr);
  return lines;
}

}  // namespace

TEST(SvgRealFiles, EachCauseDrawsAsTheSystemConverterDraws) {
  struct Case {
    const char* name;
    // A part of each warning the file must leave, in order; empty: none.
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"forward-references", {"#missing", "#missing"}},
      {"transforms", {}},
      {"gradient-opacity", {}},
      {"gradient-geometry", {}},
      {"current-color", {}},
      {"fill-rule", {}},
      {"path-errors", {"Unfinished command", "failed parsing path"}},
  };
  // Edges anti-aliased by two renderers differ by some levels; gradients
  // by a few more where their steps fall.
  const int TOLERANCE = 24;
  const double BAD_FRACTION = 0.01;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = std::string("format/svg/real/") + c.name;
    std::shared_ptr<BitmapData> image;
    std::vector<std::string> lines = traced([&] { image = drawAtSize(qntest::readFixture(base + ".svg")); });
    ASSERT_TRUE(image);
    EXPECT_TRUE(qntest::matchesFixture(*image, base + ".png", TOLERANCE, BAD_FRACTION));
    ASSERT_EQ(lines.size(), c.warnings.size()) << (lines.empty() ? "" : lines[0]);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(c.warnings[i]), std::string::npos) << lines[i];
  }
}

TEST(SvgRealFiles, UsesOfUsesStopAtTheCopyBoundWithOneTraceLine) {
  // Twenty levels of two uses of the level below: a million rectangles
  // if nothing stopped it.
  std::shared_ptr<nme::display::Shape> shape;
  std::vector<std::string> lines = traced([&] {
    format::SVG svg(qntest::readFixture("format/svg/real/nested-use.svg"));
    shape = std::make_shared<nme::display::Shape>();
    svg.render(*shape->get_graphics(), 0, 0, SIZE, SIZE);
  });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Too many use copies"), std::string::npos) << lines[0];
  // Whatever the bound let through, and no more, is drawn.
  EXPECT_LE(shape->get_graphics()->nmeItems().size(), static_cast<std::size_t>(format::svg::SVGData::MAX_USE_COPIES));
}
