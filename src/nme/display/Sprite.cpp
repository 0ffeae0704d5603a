/*
 * Gives a sprite its Graphics and passes dragging on to a stage, which keeps the drag state. Hit
 * testing is redirected when another sprite serves as the hit area.
 */
#include "nme/display/Sprite.h"

#include "nme/display/Stage.h"
#include "rt/Bind.h"

namespace nme::display {

Sprite::Sprite() : graphics_(std::make_shared<Graphics>()) {}

void Sprite::startDrag(bool lockCenter, const geom::RectanglePtr& bounds) {
  Stage* s = nmeStage();
  if (!s) {
    auto c = Stage::current();
    s = c.get();
  }
  if (s) s->nmeSetDrag(this, lockCenter, bounds);
}

// Asks both stages, since startDrag may have used either one. A stage that drags another sprite
// ignores the call.
void Sprite::stopDrag() {
  if (Stage* s = nmeStage()) s->nmeClearDrag(this);
  if (auto c = Stage::current()) c->nmeClearDrag(this);
}

HitResult Sprite::nmeHitTest(double x, double y, const geom::Matrix& parentGlobal, bool forMouse) {
  // A sprite set as its own hitArea counts as having none.
  if (!hitArea || hitArea.get() == this) return DisplayObjectContainer::nmeHitTest(x, y, parentGlobal, forMouse);
  if (forMouse && !get_visible()) return {};
  if (!hitArea->hitTestPoint(x, y, true)) return {};
  // With mouseEnabled off this is still a hit, but one without a target.
  return {true, forMouse && mouseEnabled ? this : nullptr};
}

QN_REGISTER_CLASS(Sprite, "nme.display.Sprite", DisplayObjectContainer) {
  c.ctor<>();
  c.prop("graphics", &Sprite::get_graphics);
  c.field("buttonMode", &Sprite::buttonMode);
  c.field("useHandCursor", &Sprite::useHandCursor);
  c.field("hitArea", &Sprite::hitArea);
  c.field("dropTarget", &Sprite::dropTarget);
  c.methodFn("startDrag", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Sprite*>(o)->startDrag(rt::argOr(a, 0, false), rt::argOr<geom::RectanglePtr>(a, 1, nullptr));
    return rt::Dynamic();
  });
  c.method("stopDrag", &Sprite::stopDrag);
}

}  // namespace nme::display
