/*
 * Unpacks the compiled-in glyph sheet into a bitmap, wraps it in a texture and a material, and
 * parses the matching descriptor. Bitmap and material are built anew on each call, while the
 * descriptor is a single shared object.
 */
#include "q3d/textfield/MiniBitmapFont.h"

#include "nme/geom/Rectangle.h"
#include "nme/utils/ByteArray.h"
#include "q3d/textures/BitmapTexture.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textfield {
namespace {

#include "q3d/textfield/MiniBitmapFontData.inc"

}  // namespace

nme::display::BitmapDataPtr MiniBitmapFont::getBitmapData() {
  auto bitmap = std::make_shared<nme::display::BitmapData>(BITMAP_WIDTH, BITMAP_HEIGHT, true, 0);
  auto bytes = std::make_shared<nme::utils::ByteArray>();
  for (std::uint32_t word : MINI_FONT_WORDS) bytes->writeUnsignedInt(word);
  bytes->uncompress();
  // A full sheet is 128 x 64 pixels of 4 bytes, 32768 in all; any other length is refused before
  // setPixels reads it.
  if (bytes->get_length() != BITMAP_WIDTH * BITMAP_HEIGHT * 4) throw rt::Error("The built-in font's glyph sheet is damaged");
  bitmap->setPixels(std::make_shared<nme::geom::Rectangle>(0, 0, BITMAP_WIDTH, BITMAP_HEIGHT), bytes);
  bytes->clear();
  return bitmap;
}

materials::TextureMaterialPtr MiniBitmapFont::get_texture() {
  auto bitmap = getBitmapData();
  auto texture = std::make_shared<textures::BitmapTexture>(bitmap);
  auto material = std::make_shared<materials::TextureMaterial>(texture);
  // The texture fetched its RGBA pixels while being constructed and uploads from those. Disposing
  // any earlier would fail, because BitmapTexture refuses a disposed bitmap.
  bitmap->dispose();
  return material;
}

const rt::Xml::Ptr& MiniBitmapFont::get_xml() {
  static const rt::Xml::Ptr xml = rt::Xml::parse(MINI_FONT_XML);
  return xml;
}

QN_REGISTER_CLASS(MiniBitmapFont, "q3d.textfield.MiniBitmapFont", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticField("BITMAP_WIDTH", &MiniBitmapFont::BITMAP_WIDTH);
  c.staticField("BITMAP_HEIGHT", &MiniBitmapFont::BITMAP_HEIGHT);
  c.staticMethod("getBitmapData", &MiniBitmapFont::getBitmapData);
  c.staticProp("texture", &MiniBitmapFont::get_texture);
  c.staticProp("xml", +[]() { return MiniBitmapFont::get_xml(); });
}

}  // namespace q3d::textfield
