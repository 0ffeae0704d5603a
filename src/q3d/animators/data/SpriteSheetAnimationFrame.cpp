/*
 * Registers the sprite-sheet cell with the runtime, giving its constructor the same scale default
 * as the C++ one.
 */
#include "q3d/animators/data/SpriteSheetAnimationFrame.h"

#include "rt/Bind.h"

namespace q3d::animators::data {

QN_REGISTER_CLASS(SpriteSheetAnimationFrame, "q3d.animators.data.SpriteSheetAnimationFrame", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  // Defaults match the parameters by position: the third and fourth are the scales, where 1 spans
  // the full map and 0 would collapse the cell.
  c.ctor<double, double, double, double, int>(rt::declared, rt::declared, SpriteSheetAnimationFrame::DEFAULT_SCALE,
                                              SpriteSheetAnimationFrame::DEFAULT_SCALE, rt::declared);
  c.field("offsetU", &SpriteSheetAnimationFrame::offsetU);
  c.field("offsetV", &SpriteSheetAnimationFrame::offsetV);
  c.field("scaleU", &SpriteSheetAnimationFrame::scaleU);
  c.field("scaleV", &SpriteSheetAnimationFrame::scaleV);
  c.field("mapID", &SpriteSheetAnimationFrame::mapID);
}

}  // namespace q3d::animators::data
