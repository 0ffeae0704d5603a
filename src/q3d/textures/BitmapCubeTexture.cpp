/*
 * Keeps six bitmaps as the faces of a cube and uploads each with its mip chain. The constructor
 * and the face setters share the same checks, which run before anything is stored, so an accepted
 * face is square, valid in size and equal to its neighbours. Replacing a face invalidates the
 * uploaded content, and uploadContent then sends all six again.
 */
#include "q3d/textures/BitmapCubeTexture.h"

#include "nme/display3D/textures/CubeTexture.h"
#include "nme/errors/Error.h"
#include "q3d/materials/utils/MipmapGenerator.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

using tools::utils::TextureUtils;

namespace {
[[noreturn]] void refuseCube(const std::string& message) {
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>(message));
}
constexpr const char* SAME_SIZE = "All faces of a cube texture must have the same size!";
}  // namespace

BitmapCubeTexture::BitmapCubeTexture(const BitmapDataPtr& posX, const BitmapDataPtr& negX, const BitmapDataPtr& posY,
                                     const BitmapDataPtr& negY, const BitmapDataPtr& posZ, const BitmapDataPtr& negZ) {
  // Six empty slots from the start, since setFace and uploadContent index the list without a
  // bounds check.
  _bitmapDatas.assign(6, nullptr);
  const BitmapDataPtr faces[6] = {posX, negX, posY, negY, posZ, negZ};
  // This loop also catches a null face, through the dereference in testSize, so the width reads
  // below have an object to work on.
  for (const auto& f : faces) testSize(f);
  const int size = faces[0]->get_width();
  for (const auto& f : faces)
    if (f->get_width() != size) refuseCube(SAME_SIZE);
  for (int k = 0; k < 6; ++k) _bitmapDatas[static_cast<std::size_t>(k)] = faces[k];
  setSize(size, size);
}

// Comparing width with height here lets the other checks compare widths alone.
void BitmapCubeTexture::testSize(const BitmapDataPtr& bitmapData) {
  const nme::display::BitmapData& b = rt::deref(bitmapData);
  if (b.get_width() != b.get_height()) refuseCube("BitmapData should have equal width and height!");
  if (!TextureUtils::isBitmapDataValid(bitmapData))
    refuseCube("Invalid bitmapData: Width and height must be power of 2 and " + TextureUtils::boundText());
}

BitmapCubeTexture::BitmapDataPtr BitmapCubeTexture::setFace(int k, const BitmapDataPtr& value) {
  testSize(value);
  // A face of another size is taken only when it is the one face set.
  for (int j = 0; j < 6; ++j) {
    const BitmapDataPtr& other = _bitmapDatas[static_cast<std::size_t>(j)];
    // With 256-pixel faces in place, a 512-pixel face is refused as long as one other slot is
    // filled. Slot k itself is skipped because its bitmap is about to be replaced.
    if (j != k && other && other->get_width() != value->get_width()) refuseCube(SAME_SIZE);
  }
  // Reached only after the checks above have passed.
  invalidateContent();
  setSize(value->get_width(), value->get_height());
  _bitmapDatas[static_cast<std::size_t>(k)] = value;
  return value;
}

void BitmapCubeTexture::uploadContent(const TextureBasePtr& texture) {
  for (int k = 0; k < 6; ++k) {
    const BitmapDataPtr& f = _bitmapDatas[static_cast<std::size_t>(k)];
    // The index k names the cube side to fill, in the order of the constructor's parameters. An
    // empty slot fails at the dereference, after the faces before it have been uploaded.
    materials::utils::MipmapGenerator::generateMipMaps(f, texture, nullptr, rt::deref(f).get_transparent(), k);
  }
}

QN_REGISTER_CLASS(BitmapCubeTexture, "q3d.textures.BitmapCubeTexture", CubeTextureBase) {
  using T = BitmapCubeTexture;
  // The null defaults let the call be made with fewer faces, but testSize then fails on the first
  // one left out.
  c.ctor<T::BitmapDataPtr, T::BitmapDataPtr, T::BitmapDataPtr, T::BitmapDataPtr, T::BitmapDataPtr, T::BitmapDataPtr>(
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  c.prop("positiveX", &T::get_positiveX, &T::set_positiveX);
  c.prop("negativeX", &T::get_negativeX, &T::set_negativeX);
  c.prop("positiveY", &T::get_positiveY, &T::set_positiveY);
  c.prop("negativeY", &T::get_negativeY, &T::set_negativeY);
  c.prop("positiveZ", &T::get_positiveZ, &T::set_positiveZ);
  c.prop("negativeZ", &T::get_negativeZ, &T::set_negativeZ);
  // Read only: the six faces are set one by one.
  c.prop("_bitmapDatas", [](T* t) { return t->_bitmapDatas; });
  c.method("testSize", &T::testSize);
}

}  // namespace q3d::textures
