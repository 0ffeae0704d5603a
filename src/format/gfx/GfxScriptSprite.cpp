/*
 * Gives an element its own sprite to draw on and offers the pairing to scripts. The factory builds
 * the sprite from the element's dom, then ties sink and element together.
 */
#include "format/gfx/GfxScriptSprite.h"

#include "format/svg/element/DisplayElement.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace format::gfx {

// The base class is initialised before the member, so the graphics is read before the pointer is
// moved away.
GfxScriptSprite::GfxScriptSprite(Key, svg::ScriptSpritePtr s) : GfxGraphics(s->get_graphics()), sprite(std::move(s)) {}

std::shared_ptr<GfxScriptSprite> GfxScriptSprite::create(const std::shared_ptr<svg::element::DisplayElement>& element) {
  if (!element) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  auto sink = std::make_shared<GfxScriptSprite>(Key{}, std::make_shared<svg::ScriptSprite>(element->get_dom()));
  element->iteratedWith = sink;
  element->isDirty = false;
  return sink;
}

QN_REGISTER_CLASS(GfxScriptSprite, "format.gfx.GfxScriptSprite", GfxGraphics) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        // A call without arguments passes null and so fails in create.
        return GfxScriptSprite::create(a.empty() ? nullptr : a[0].as<svg::element::DisplayElement>());
      },
      1);
  c.field("sprite", &GfxScriptSprite::sprite);
  c.field("focusable", &GfxScriptSprite::focusable);
  c.method("getSprite", &GfxScriptSprite::getSprite);
}

}  // namespace format::gfx
