/*
 * Creates 2D render targets and guards changes to their sides. Both setters check the new side
 * first and then go through setSize, which drops the GPU textures so that the next use makes them
 * at the new size.
 */
#include "q3d/textures/RenderTexture.h"

#include "nme/errors/Error.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

using tools::utils::TextureUtils;

namespace {
void checkSide(int value) {
  if (!TextureUtils::isDimensionValid(value))
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "Invalid size: Width and height must be power of 2 and " + TextureUtils::boundText()));
}
}  // namespace

RenderTexture::RenderTexture(int width, int height) { setSize(width, height); }

int RenderTexture::set_width(int value) {
  // Returning early keeps the rendered image, which would be lost with the texture.
  if (value == _width) return value;
  checkSide(value);
  invalidateContent();
  setSize(value, _height);
  return value;
}

int RenderTexture::set_height(int value) {
  if (value == _height) return value;
  // A refused side must leave the size and textures untouched, so the check comes first.
  checkSide(value);
  invalidateContent();
  setSize(_width, value);
  return value;
}

RenderTexture::TextureBasePtr RenderTexture::createTexture(const Context3DPtr& context) {
  return rt::deref(context).createTexture(_width, _height, nme::display3D::Context3DTextureFormat::BGRA, true);
}

QN_REGISTER_CLASS(RenderTexture, "q3d.textures.RenderTexture", Texture2DBase) {
  c.ctor<int, int>(RenderTexture::DEFAULT_SIZE, rt::declared);
}

}  // namespace q3d::textures
