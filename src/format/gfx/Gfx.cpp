/*
 * Publishes the base command channel for reflection. The includes complete the argument types that
 * the header only forward-declares.
 */
#include "format/gfx/Gfx.h"

#include "format/gfx/BitmapFill.h"
#include "format/gfx/Image.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/element/Gradient.h"
#include "format/svg/element/Text.h"
#include "rt/Bind.h"

namespace format::gfx {

// Subclasses override the virtual commands, so these bindings serve them all.
QN_REGISTER_CLASS(Gfx, "format.gfx.Gfx", rt::Object) {
  // The base itself can be created: with its empty command bodies it acts as a sink that discards
  // what it receives. fillRule and lineGradientStyle are virtual commands too, but have no binding
  // here.
  c.ctor<>();
  c.method("geometryOnly", &Gfx::geometryOnly);
  c.method("size", &Gfx::size);
  c.method("beginGradientFill", &Gfx::beginGradientFill);
  c.method("beginBitmapFill", &Gfx::beginBitmapFill);
  c.method("beginFill", &Gfx::beginFill);
  c.method("endFill", &Gfx::endFill);
  c.method("lineStyle", &Gfx::lineStyle);
  c.method("endLineStyle", &Gfx::endLineStyle);
  c.method("moveTo", &Gfx::moveTo);
  c.method("lineTo", &Gfx::lineTo);
  c.method("curveTo", &Gfx::curveTo);
  c.method("renderText", &Gfx::renderText);
  c.method("renderImage", &Gfx::renderImage);
  c.method("eof", &Gfx::eof);
}

}  // namespace format::gfx
