/*
 * Supplies the GPU-creation step for cube textures: when a slot lacks one, the proxy base calls in
 * here and gets an empty BGRA cube without the render-to-texture hint.
 */
#include "q3d/textures/CubeTextureBase.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

CubeTextureBase::TextureBasePtr CubeTextureBase::createTexture(const Context3DPtr& context) {
  return rt::deref(context).createCubeTexture(_width, nme::display3D::Context3DTextureFormat::BGRA, false);
}

QN_REGISTER_CLASS(CubeTextureBase, "q3d.textures.CubeTextureBase", TextureProxyBase) {
  c.prop("size", &CubeTextureBase::get_size);
}

}  // namespace q3d::textures
