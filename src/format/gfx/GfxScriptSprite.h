#pragma once

#include <memory>

#include "format/gfx/GfxGraphics.h"
#include "format/svg/ScriptSprite.h"

namespace format::svg::element {
class DisplayElement;
}

namespace format::gfx {

// The drawing target of one displayed element in script mode: everything
// drawn goes to the graphics of the element's own sprite, which carries its
// listeners and its place in the tab order.
class GfxScriptSprite : public GfxGraphics {
  QN_OBJECT(GfxScriptSprite)
  struct Key {};

 public:
  // Binds itself to the element: the element's `iteratedWith` becomes the
  // new sink and its `isDirty` is cleared. A null element fails.
  static std::shared_ptr<GfxScriptSprite> create(const std::shared_ptr<svg::element::DisplayElement>& element);
  GfxScriptSprite(Key, svg::ScriptSpritePtr sprite);

  svg::ScriptSpritePtr sprite;
  // True while the focus manager keeps the element in the tab order.
  bool focusable = false;

  svg::ScriptSpritePtr getSprite() const { return sprite; }
};

using GfxScriptSpritePtr = std::shared_ptr<GfxScriptSprite>;

}  // namespace format::gfx
