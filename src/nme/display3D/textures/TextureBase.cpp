/*
 * Holds what 2D and cube textures share: the bitmap upload and the registration of dispose, which
 * both subclasses inherit.
 */
#include "nme/display3D/textures/TextureBase.h"

#include "rt/Error.h"

namespace nme::display3D::textures {

void TextureBase::uploadBitmap(const display::BitmapDataPtr& source, int side, int miplevel) {
  const display::BitmapData& bmd = rt::deref(source);
  // Checked before the pixels are asked for, so a disposed bitmap never reaches the GPU texture.
  if (bmd.nmeDisposed()) throw rt::Error("Cannot upload a disposed BitmapData");
  texture_->uploadPremultipliedARGB(side, miplevel, bmd.nmePixels());
}

QN_REGISTER_CLASS(TextureBase, "nme.display3D.textures.TextureBase", events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.method("dispose", &TextureBase::dispose);
}

}  // namespace nme::display3D::textures
