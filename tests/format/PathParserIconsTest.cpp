#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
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

// The text of each tag that starts with `open` ("<svg", "<path").
std::vector<std::string> tags(const std::string& text, const std::string& open) {
  std::vector<std::string> found;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    found.push_back(text.substr(at, end - at));
  }
  return found;
}

// The value of the attribute `name` written with double quotes, if any.
std::optional<std::string> attribute(const std::string& tag, const std::string& name) {
  for (std::size_t at = tag.find(name + "=\""); at != std::string::npos; at = tag.find(name + "=\"", at + 1)) {
    const char before = at > 0 ? tag[at - 1] : ' ';
    if (before != ' ' && before != '\t' && before != '\n' && before != '\r') continue;
    const std::size_t start = at + name.size() + 2, end = tag.find('"', start);
    if (end == std::string::npos) return std::nullopt;
    return tag.substr(start, end - start);
  }
  return std::nullopt;
}

}  // namespace

TEST(PathParserIcons, ReadsEveryPathOfARealIconThemeInsideItsBox) {
  ASSERT_TRUE(std::filesystem::is_directory(ICON_DIR)) << ICON_DIR << " is missing: run scripts/setup";
  // Only untransformed 16 x 16 icons, where the box is a sure bound.
  PathParser parser;
  int files = 0, paths = 0, arcs = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ICON_DIR)) {
    if (entry.path().extension() != ".svg") continue;
    std::string text = readAll(entry.path());
    const std::vector<std::string> svg = tags(text, "<svg");
    const bool box = !svg.empty() && (attribute(svg[0], "viewBox") == "0 0 16 16" ||
                                      (attribute(svg[0], "width") == "16" && attribute(svg[0], "height") == "16"));
    if (!box || text.find("transform") != std::string::npos) continue;
    ++files;
    for (const std::string& tag : tags(text, "<path")) {
      std::optional<std::string> data = attribute(tag, "d");
      if (!data) continue;
      const std::string& d = *data;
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
