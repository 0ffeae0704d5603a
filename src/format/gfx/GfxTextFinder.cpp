/*
 * Lets scripts create the finder and read the text element it kept.
 */
#include "format/gfx/GfxTextFinder.h"

#include "format/svg/element/Text.h"
#include "rt/Bind.h"

namespace format::gfx {

QN_REGISTER_CLASS(GfxTextFinder, "format.gfx.GfxTextFinder", Gfx) {
  c.ctor<>();
  c.field("text", &GfxTextFinder::text);
}

}  // namespace format::gfx
