#include "nme/display3D/textures/TextureBase.h"

#include <cairo.h>

#include "rt/Error.h"

namespace nme::display3D::textures {

void TextureBase::uploadBitmap(const display::BitmapDataPtr& source, int side, int miplevel) {
  const display::BitmapData& bmd = rt::deref(source);
  cairo_surface_t* s = bmd.nmeSurface();
  if (!s) throw rt::Error("Cannot upload a disposed BitmapData");
  cairo_surface_flush(s);
  texture_->uploadPremultipliedARGB(side, miplevel, reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s)),
                                    cairo_image_surface_get_stride(s), bmd.get_width(), bmd.get_height());
}

QN_REGISTER_CLASS(TextureBase, "nme.display3D.textures.TextureBase", events::EventDispatcher) {
  c.method("dispose", &TextureBase::dispose);
}

}  // namespace nme::display3D::textures
