/*
 * Makes the stroke settings available to scripts: a new object starts with the defaults of the
 * class, and each setting is bound straight to its member.
 */
#include "format/gfx/LineStyle.h"

#include "rt/Bind.h"

namespace format::gfx {

QN_REGISTER_CLASS(LineStyle, "format.gfx.LineStyle", rt::Object) {
  c.ctor<>();
  c.field("thickness", &LineStyle::thickness);
  c.field("color", &LineStyle::color);
  c.field("alpha", &LineStyle::alpha);
  c.field("pixelHinting", &LineStyle::pixelHinting);
  c.field("scaleMode", &LineStyle::scaleMode);
  c.field("capsStyle", &LineStyle::capsStyle);
  c.field("jointStyle", &LineStyle::jointStyle);
  c.field("miterLimit", &LineStyle::miterLimit);
}

}  // namespace format::gfx
