/*
 * Supplies the 2D creation step that the proxy base calls for an empty slot, using the current
 * sides and no render-to-texture hint.
 */
#include "q3d/textures/Texture2DBase.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

Texture2DBase::TextureBasePtr Texture2DBase::createTexture(const Context3DPtr& context) {
  return rt::deref(context).createTexture(_width, _height, nme::display3D::Context3DTextureFormat::BGRA, false);
}

QN_REGISTER_CLASS(Texture2DBase, "q3d.textures.Texture2DBase", TextureProxyBase) {}

}  // namespace q3d::textures
