/*
 * Turns the frames of a 2D clip into sprite-sheet textures and builds the clip node that plays
 * them back. Painting goes from source to a one-cell cache to a sheet, and a texture is made once
 * its sheet is full or the frames run out. The node is computed from the grid alone, so it matches
 * the textures only when both calls get the same columns and rows, and a map count equal to the
 * number of sheets.
 */
#include "q3d/tools/helpers/SpriteSheetHelper.h"

#include <cmath>

#include "nme/display/BitmapData.h"
#include "nme/errors/Error.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Point.h"
#include "q3d/primitives/PrimitiveBase.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Std.h"

namespace q3d::tools::helpers {

using nme::display::BitmapData;
using utils::TextureUtils;

namespace {

// Must run before any grid arithmetic: a zero product of columns and rows would otherwise reach
// the integer division that counts the sheets.
void requireGrid(int cols, int rows) {
  primitives::PrimitiveBase::requireSegments(cols, "columns");
  primitives::PrimitiveBase::requireSegments(rows, "rows");
}

// Rounds halves upwards: 102.4 gives 102, 102.5 gives 103.
int nearest(double v) { return rt::Std::toInt(std::floor(v + 0.5)); }

}  // namespace

SpriteSheetHelper::TextureList SpriteSheetHelper::generateFromMovieClip(const nme::display::MovieClipPtr& sourceMC,
                                                                        int cols, int rows, int width, int height,
                                                                        bool transparent, int backgroundColor) {
  // The lambda below may hold this reference because generateFromFrames calls it only while it
  // runs and does not keep it.
  nme::display::MovieClip& clip = rt::deref(sourceMC);
  return generateFromFrames(sourceMC, clip.get_totalFrames(), [&clip](int frame) { clip.gotoAndStop(frame); }, cols,
                            rows, width, height, transparent, backgroundColor);
}

SpriteSheetHelper::TextureList SpriteSheetHelper::generateFromFrames(const nme::display::DisplayObjectPtr& sourcePtr,
                                                                     int frameCount,
                                                                     const std::function<void(int)>& showFrame,
                                                                     int cols, int rows, int width, int height,
                                                                     bool transparent, int backgroundColor) {
  nme::display::DisplayObject& source = rt::deref(sourcePtr);
  requireGrid(cols, rows);
  // A size that is already a power of two is taken as it is, even above MAX_SIZE; others are
  // rounded up and capped there. 500 becomes 512.
  const int sheetWidth = TextureUtils::isPowerOfTwo(width) ? width : TextureUtils::getBestPowerOf2(width);
  const int sheetHeight = TextureUtils::isPowerOfTwo(height) ? height : TextureUtils::getBestPowerOf2(height);
  // Cells are whole pixels: a 512 wide sheet with 5 columns gets cells of 102, which leaves 2
  // pixels unused at the right.
  const int cellWidth = nearest(static_cast<double>(sheetWidth) / cols);
  const int cellHeight = nearest(static_cast<double>(sheetHeight) / rows);
  // The size is read once, before any frame is shown, so one scale serves the whole clip. A 50
  // pixel wide source in a 128 pixel cell gets 2.56.
  const int frameWidth = rt::Std::toInt(source.get_width());
  const int frameHeight = rt::Std::toInt(source.get_height());
  // A clip of no size has nothing to scale: its cache is one cell.
  const double scaleX = frameWidth > 0 ? static_cast<double>(cellWidth) / frameWidth : 1;
  const double scaleY = frameHeight > 0 ? static_cast<double>(cellHeight) / frameHeight : 1;
  auto matrix = std::make_shared<nme::geom::Matrix>();
  matrix->scale(scaleX, scaleY);
  const std::uint32_t fill = transparent ? 0x00FFFFFFu : static_cast<std::uint32_t>(backgroundColor);
  const int cacheWidth = frameWidth > 0 ? rt::Std::toInt(frameWidth * scaleX) : cellWidth;
  const int cacheHeight = frameHeight > 0 ? rt::Std::toInt(frameHeight * scaleY) : cellHeight;
  auto cache = std::make_shared<BitmapData>(cacheWidth, cacheHeight, transparent, fill);
  const int cellsPerSheet = cols * rows;
  // Rounds up: 10 frames in a 2 x 2 grid need 2 full sheets and a third for the last 2. No frames
  // give no sheets and an empty list.
  const int sheets = frameCount / cellsPerSheet + (frameCount % cellsPerSheet > 0 ? 1 : 0);
  auto point = std::make_shared<nme::geom::Point>();
  const rt::Dynamic drawn = rt::Dynamic::fromObject(sourcePtr);
  TextureList textures;
  int frame = 0;
  for (int sheetIndex = 0; sheetIndex < sheets; ++sheetIndex) {
    auto sheet = std::make_shared<BitmapData>(sheetWidth, sheetHeight, transparent, fill);
    int u = 0, v = 0;
    for (int cell = 0; cell < cellsPerSheet; ++cell) {
      // Incremented before use because frames count from 1. On the last sheet this leaves the
      // remaining cells at the fill colour.
      if (++frame > frameCount) break;
      point->x = nearest(static_cast<double>(u) * cellWidth);
      point->y = nearest(static_cast<double>(v) * cellHeight);
      showFrame(frame);
      cache->draw(drawn, matrix, nullptr, nme::display::BlendMode::NORMAL, cache->get_rect(), true);
      sheet->copyPixels(cache, cache->get_rect(), point);
      // Drawing blends onto what the cache already holds, so without this the previous frame would
      // show through the transparent parts of the next one.
      if (transparent) cache->fillRect(cache->get_rect(), 0x00FFFFFF);
      if (++u == cols) {
        u = 0;
        ++v;
      }
    }
    textures.push_back(std::make_shared<textures::BitmapTexture>(sheet));
  }
  // The cache is only scratch space; the sheets hold their own pixels by now.
  cache->dispose();
  return textures;
}

animators::nodes::SpriteSheetClipNodePtr SpriteSheetHelper::generateSpriteSheetClipNode(
    const std::optional<std::string>& animID, int cols, int rows, int mapCount, int from, int to) {
  requireGrid(cols, rows);
  auto node = std::make_shared<animators::nodes::SpriteSheetClipNode>();
  // A missing name becomes the text "null", not an empty one.
  node->set_name(animID.value_or("null"));
  const int cellsPerSheet = cols * rows;
  const int maps = mapCount < 1 ? 1 : mapCount;
  const int total = cellsPerSheet * maps;
  // With 4 columns, 2 rows and 1 map the total is 8, so a `to` of 0 or 9 ends at 8. `from` can
  // then exceed the end only by lying past the total; equal values give a node without frames.
  const int end = to == 0 || to < from || to > total ? total : to;
  if (from > end)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Param 'from' must be lower than the 'to' param."));
  const double scaleU = 1.0 / cols, scaleV = 1.0 / rows;
  // Runs over the cells of all maps, while u and v restart on each. For 4 x 2 cells, from 2 to 6
  // adds cells 2 to 5: the first at offset (0.5, 0), the third at (0, 0.5).
  int c = 0;
  for (int m = 0; m < maps; ++m) {
    int u = 0, v = 0;
    for (int cell = 0; cell < cellsPerSheet; ++cell) {
      if (c >= from && c < end)
        node->addFrame(std::make_shared<animators::data::SpriteSheetAnimationFrame>(u * scaleU, v * scaleV, scaleU, scaleV, m), 16);
      if (c == end) return node;
      ++c;
      if (++u == cols) {
        u = 0;
        ++v;
      }
    }
  }
  return node;
}

QN_REGISTER_CLASS(SpriteSheetHelper, "q3d.tools.helpers.SpriteSheetHelper", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.methodFn("generateFromMovieClip", 7, [](rt::Object* o, rt::DynamicArgs a) {
    // Absent or null numbers read as 0, so a call without columns or rows is refused by the grid
    // check.
    auto arg = [&](std::size_t i) { return i < a.size() && !a[i].isNull() ? a[i].asInt() : 0; };
    const auto textures = static_cast<SpriteSheetHelper*>(o)->generateFromMovieClip(
        a.empty() ? nullptr : rt::Conv<nme::display::MovieClipPtr>::from(a[0]), arg(1), arg(2), arg(3), arg(4),
        a.size() > 5 && !a[5].isNull() && a[5].asBool(), arg(6));
    return rt::Conv<SpriteSheetHelper::TextureList>::to(textures);
  });
  c.methodFn("generateSpriteSheetClipNode", 6, [](rt::Object* o, rt::DynamicArgs a) {
    // The map count alone defaults to 1; `from` and `to` default to 0, which selects all cells.
    auto arg = [&](std::size_t i, int absent) { return i < a.size() && !a[i].isNull() ? a[i].asInt() : absent; };
    std::optional<std::string> name;
    if (!a.empty() && !a[0].isNull()) name = a[0].toString();
    return rt::Dynamic::fromObject(static_cast<SpriteSheetHelper*>(o)->generateSpriteSheetClipNode(
        name, arg(1, 0), arg(2, 0), arg(3, 1), arg(4, 0), arg(5, 0)));
  });
}

}  // namespace q3d::tools::helpers
