/*
 * Gives a cube texture one settable edge length and creates it as a render target. A new edge
 * passes the power-of-two check, then setSize releases the textures of the old size, and the next
 * use creates new ones through createTexture.
 */
#include "q3d/textures/RenderCubeTexture.h"

#include "nme/errors/Error.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

using tools::utils::TextureUtils;

RenderCubeTexture::RenderCubeTexture(int size) { setSize(size, size); }

int RenderCubeTexture::set_size(int value) {
  if (value == _width) return value;
  // Checked before anything changes, so a refused value leaves the size and the existing GPU
  // textures as they were.
  if (!TextureUtils::isDimensionValid(value))
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "Invalid size: Width and height must be power of 2 and " + TextureUtils::boundText()));
  invalidateContent();
  setSize(value, value);
  return value;
}

RenderCubeTexture::TextureBasePtr RenderCubeTexture::createTexture(const Context3DPtr& context) {
  return rt::deref(context).createCubeTexture(_width, nme::display3D::Context3DTextureFormat::BGRA, true);
}

QN_REGISTER_CLASS(RenderCubeTexture, "q3d.textures.RenderCubeTexture", CubeTextureBase) {
  using T = RenderCubeTexture;
  c.ctor<int>(rt::declared);
  c.prop("size", &T::get_size, &T::set_size);
  c.method("set_size", &T::set_size);
}

}  // namespace q3d::textures
