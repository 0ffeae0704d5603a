/*
 * Provides the cube variant of TextureBase, with bitmap uploads addressed by side and mip level.
 */
#include "nme/display3D/textures/CubeTexture.h"

#include "nme/display3D/Context3D.h"
#include "nme/events/ReflectHelpers.h"

namespace nme::display3D::textures {

// One size serves as width and height because faces are square; the first flag marks the texture
// as a cube, where Texture passes false.
CubeTexture::CubeTexture(Context3D& context, int size, bool optimizeForRenderToTexture)
    : TextureBase(std::make_unique<backend::gl::GpuTexture>(context.nmeRender(), size, size, true, optimizeForRenderToTexture)) {}

QN_REGISTER_CLASS(CubeTexture, "nme.display3D.textures.CubeTexture", TextureBase) {
  c.methodFn("uploadFromBitmapData", 3, [](rt::Object* o, rt::DynamicArgs a) {
    // With side and level omitted, the bitmap goes to level 0 of the +X face.
    static_cast<CubeTexture*>(o)->uploadFromBitmapData(rt::argAt<display::BitmapDataPtr>(a, 0), detail::argOr(a, 1, 0),
                                                       detail::argOr(a, 2, 0));
    return rt::Dynamic();
  });
  c.methodFn("uploadCompressedTextureFromByteArray", 3, [](rt::Object*, rt::DynamicArgs) { return rt::Dynamic(); });
}

}  // namespace nme::display3D::textures
