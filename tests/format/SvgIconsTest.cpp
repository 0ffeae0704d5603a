#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "format/SVG.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "SvgDraw.h"
#include "support/ImageCompare.h"
#include "support/TestUtil.h"

using nme::display::BitmapData;

namespace {

const int SIZE = 64;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The icon drawn by the facade at SIZE x SIZE on white.
std::shared_ptr<BitmapData> drawIcon(const std::string& text) { return qntest::drawSvg(text, SIZE); }

// Icons of the desktop's symbolic theme, with references drawn once by the
// system's SVG converter at the same size on white.
const char* const KEPT[] = {"edit-copy-symbolic",     "document-open-symbolic", "folder-symbolic",
                            "go-next-symbolic",       "list-add-symbolic",      "media-playback-start-symbolic",
                            "system-search-symbolic", "window-close-symbolic"};

// Anti-aliasing of the two renderers differs by a few levels along the
// edges; a match keeps the pixels that differ more to one in a hundred.
const int TOLERANCE = 16;
const double BAD_FRACTION = 0.01;

}  // namespace

TEST(SvgIcons, ThemeIconsLookAsTheSystemConverterDrawsThem) {
  for (const char* name : KEPT) {
    SCOPED_TRACE(name);
    const std::string base = std::string("format/svg/icons/") + name;
    auto image = drawIcon(readFile(std::filesystem::path(QN_FIXTURES_DIR) / (base + ".svg")));
    EXPECT_TRUE(qntest::matchesFixture(*image, base + ".png", TOLERANCE, BAD_FRACTION));
  }
}

// The whole symbolic theme against the converter: run by hand with
// --gtest_also_run_disabled_tests where the theme and rsvg-convert are
// installed; prints the share that matches and the icons that do not.
TEST(SvgIcons, DISABLED_ThemeSurvey) {
  const std::filesystem::path theme = "/usr/share/icons/Adwaita/scalable";
  if (!std::filesystem::exists(theme) || std::system("command -v rsvg-convert >/dev/null") != 0)
    GTEST_SKIP() << "needs the theme and rsvg-convert";
  std::vector<std::filesystem::path> icons;
  for (const auto& e : std::filesystem::recursive_directory_iterator(theme))
    if (e.path().extension() == ".svg") icons.push_back(e.path());
  std::sort(icons.begin(), icons.end());
  const std::string out = std::filesystem::temp_directory_path() / ("qn-icon-" + std::to_string(::getpid()) + ".png");
  int matched = 0, failed = 0;
  std::vector<std::string> mismatches;
  for (const auto& icon : icons) {
    const std::string command = "rsvg-convert -w " + std::to_string(SIZE) + " -h " + std::to_string(SIZE) +
                                " -b white '" + icon.string() + "' -o '" + out + "'";
    if (std::system(command.c_str()) != 0) continue;
    auto reference = BitmapData::load(out);
    std::shared_ptr<BitmapData> ours;
    try {
      ours = drawIcon(readFile(icon));
    } catch (const std::exception& e) {
      ++failed;
      mismatches.push_back(icon.filename().string() + " (fails: " + e.what() + ")");
      continue;
    }
    qntest::ImageDiff d = qntest::compareImages(*ours, *reference, TOLERANCE);
    if (d.pixelsOver <= d.pixels * BAD_FRACTION)
      ++matched;
    else
      mismatches.push_back(icon.filename().string() + " " + std::to_string(d.pixelsOver * 100 / d.pixels) + "%");
  }
  std::filesystem::remove(out);
  std::printf("%d of %zu icons match (%d fail to load)\n", matched, icons.size(), failed);
  for (const auto& m : mismatches) std::printf("  %s\n", m.c_str());
}
