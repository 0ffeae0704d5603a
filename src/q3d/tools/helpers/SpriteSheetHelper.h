#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/display/DisplayObject.h"
#include "nme/display/MovieClip.h"
#include "q3d/animators/nodes/SpriteSheetClipNode.h"
#include "q3d/textures/BitmapTexture.h"

namespace q3d::tools::helpers {

// Prepares sprite-sheet animation from 2D content: paints the frames of a
// clip, scaled into the cells of a columns x rows grid, onto power-of-two
// sheets, and makes the clip node with one frame per cell. Cells are
// numbered row by row from the top left, continuing from sheet to sheet.
// Columns and rows below 1 are refused (an nme Error).
class SpriteSheetHelper : public rt::Object {
  QN_OBJECT(SpriteSheetHelper)
 public:
  using TextureList = std::vector<std::shared_ptr<textures::BitmapTexture>>;

  SpriteSheetHelper() = default;

  // One texture per sheet. A null clip fails (null object).
  TextureList generateFromMovieClip(const nme::display::MovieClipPtr& sourceMC, int cols, int rows, int width,
                                    int height, bool transparent = false, int backgroundColor = 0);
  // The same for any display object whose frames `showFrame` (called with
  // 1, 2, ... frameCount) brings up in turn.
  TextureList generateFromFrames(const nme::display::DisplayObjectPtr& source, int frameCount,
                                 const std::function<void(int)>& showFrame, int cols, int rows, int width, int height,
                                 bool transparent = false, int backgroundColor = 0);
  // Frames for the cells from `from` up to `to` (not included; 0, below
  // `from` or past the last cell means the last cell), 16 ms each.
  animators::nodes::SpriteSheetClipNodePtr generateSpriteSheetClipNode(const std::optional<std::string>& animID,
                                                                       int cols, int rows, int mapCount = 1,
                                                                       int from = 0, int to = 0);
};

}  // namespace q3d::tools::helpers
