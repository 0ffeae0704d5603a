#pragma once

#include <cstdint>
#include <memory>

#include "nme/display/BitmapData.h"
#include "q3d/materials/TextureMaterial.h"
#include "rt/Xml.h"

namespace q3d::textfield {

// The built-in 8-pixel font: a 128 x 64 sheet of white glyphs on a clear
// background, kept zlib-compressed, and its descriptor, parsed once. Every
// bitmap font made without texture and descriptor uses it.
class MiniBitmapFont : public rt::Object {
  QN_OBJECT(MiniBitmapFont)
 public:
  static constexpr int BITMAP_WIDTH = 128;
  static constexpr int BITMAP_HEIGHT = 64;

  // A new bitmap holding the unpacked sheet; the caller owns it.
  static nme::display::BitmapDataPtr getBitmapData();
  // A new texture and material over the sheet on every call.
  static materials::TextureMaterialPtr get_texture();
  // The one parsed descriptor.
  static const rt::Xml::Ptr& get_xml();
};

}  // namespace q3d::textfield
