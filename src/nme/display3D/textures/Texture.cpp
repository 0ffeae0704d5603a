/*
 * Provides the 2D variant of TextureBase, filled from bitmaps or raw RGBA bytes. Raw uploads are
 * measured against the size of the chosen mip level before they reach the backend texture. Scripts
 * may pass those bytes as a byte array or as a list of numbers.
 */
#include "nme/display3D/textures/Texture.h"

#include "nme/display3D/Context3D.h"
#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"

namespace nme::display3D::textures {

Texture::Texture(Context3D& context, int width, int height, bool optimizeForRenderToTexture)
    : TextureBase(std::make_unique<backend::gl::GpuTexture>(context.nmeRender(), width, height, false, optimizeForRenderToTexture)) {}

// A 2D texture has a single face, so the side is 0.
void Texture::uploadFromBitmapData(const display::BitmapDataPtr& source, int miplevel) { uploadBitmap(source, 0, miplevel); }

void Texture::uploadFromUInt8Array(const std::vector<std::uint8_t>& rgba, int miplevel) {
  backend::gl::GpuTexture& t = nmeTexture();
  // Each level halves the size, down to 1: a 64 × 16 texture at level 5 is 2 × 1. Clamping to 30
  // keeps the shift within the width of an int.
  int w = std::max(1, t.width() >> std::clamp(miplevel, 0, 30)), h = std::max(1, t.height() >> std::clamp(miplevel, 0, 30));
  // Four bytes per pixel, so 2 × 1 needs 8. The cast comes first so that the whole product is
  // computed in size_t rather than int.
  std::size_t need = static_cast<std::size_t>(w) * h * 4;
  if (rgba.size() < need)
    throw rt::Error("Mip level " + std::to_string(miplevel) + " needs " + std::to_string(need) + " bytes, the array has " +
                    std::to_string(rgba.size()));
  t.uploadRGBA(0, miplevel, rgba.data(), w, h);
}

void Texture::generateMipmaps() { nmeTexture().generateMipmaps(); }

// Byte arrays and lists of numbers both serve as the array of bytes.
static std::vector<std::uint8_t> bytesOf(const rt::Dynamic& d) {
  // Byte arrays are tried first and copied directly; other values go through the general list
  // conversion.
  if (auto b = d.as<rt::Bytes>()) return b->data;
  return rt::Conv<std::vector<std::uint8_t>>::from(d);
}

QN_REGISTER_CLASS(Texture, "nme.display3D.textures.Texture", TextureBase) {
  c.methodFn("uploadFromBitmapData", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Texture*>(o)->uploadFromBitmapData(rt::argAt<display::BitmapDataPtr>(a, 0), rt::argOr(a, 1, 0));
    return rt::Dynamic();
  });
  c.methodFn("uploadFromUInt8Array", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Texture*>(o)->uploadFromUInt8Array(bytesOf(rt::arg(a, 0)), rt::argOr(a, 1, 0));
    return rt::Dynamic();
  });
  c.methodFn("uploadCompressedTextureFromByteArray", 3, [](rt::Object*, rt::DynamicArgs) { return rt::Dynamic(); });
}

}  // namespace nme::display3D::textures
