#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "format/svg/ArcSegment.h"
#include "format/svg/PathParser.h"

using format::svg::ArcSegment;
using format::svg::PathParser;
using format::svg::PathSegment;

// Real icons written by other tools: the symbolic icons of the installed icon
// theme (scripts/setup installs it). They use every compact form the path
// grammar allows, compact arc flags among them, and all of them draw inside a
// 16 x 16 box, so a misread number shows up as a point far outside it.
namespace {

const char* ICON_DIR = "/usr/share/icons/Adwaita/scalable";

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(PathParserIcons, ReadsEveryPathOfARealIconThemeInsideItsBox) {
  ASSERT_TRUE(std::filesystem::is_directory(ICON_DIR)) << ICON_DIR << " is missing: run scripts/setup";
  // Only untransformed 16 x 16 icons, where the box is a sure bound.
  const std::regex box(R"(<svg[^>]*(viewBox="0 0 16 16"|width="16" height="16"))");
  const std::regex path(R"(<path[^>]*\sd="([^"]*)\")");
  PathParser parser;
  int files = 0, paths = 0, arcs = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ICON_DIR)) {
    if (entry.path().extension() != ".svg") continue;
    std::string text = readAll(entry.path());
    if (!std::regex_search(text, box) || text.find("transform") != std::string::npos) continue;
    ++files;
    for (std::sregex_iterator it(text.begin(), text.end(), path), end; it != end; ++it) {
      std::string d = (*it)[1];
      ++paths;
      std::vector<format::svg::PathSegmentPtr> segments;
      try {
        segments = parser.parse(d, false);
      } catch (const std::exception& e) {
        ADD_FAILURE() << entry.path() << ": " << e.what();
        continue;
      }
      for (const auto& s : segments) {
        if (s->getType() == PathSegment::ARC) ++arcs;
        if (s->x < -1 || s->x > 17 || s->y < -1 || s->y > 17) {
          ADD_FAILURE() << entry.path() << ": point " << s->x << "," << s->y << " outside the icon in '" << d << "'";
          break;
        }
      }
    }
  }
  EXPECT_GT(files, 100);
  EXPECT_GT(arcs, 100) << "the theme's icons should exercise arcs";
  RecordProperty("paths", paths);
}
