#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "nme/display/BitmapData.h"
#include "nme/utils/ByteArray.h"
#include "q3d/textures/BitmapTexture.h"
#include "rt/Dynamic.h"

namespace q3d::utils {

// Conversions that let callers give a value in whatever form they have:
// text, byte arrays, colours by number, name or six hex digits, classes by
// dotted name, and bitmaps or textures from bitmap data, bitmaps, display
// objects, asset ids or classes.
class Cast : public rt::Object {
  QN_OBJECT(Cast)
 public:
  static std::string string(const rt::Dynamic& value);
  static std::shared_ptr<nme::utils::ByteArray> byteArray(const rt::Dynamic& value);
  static bool isHex(const std::string& s);
  // Never fails: white for what it cannot read.
  static std::uint32_t tryColor(const rt::Dynamic& value);
  static std::uint32_t color(const rt::Dynamic& value);
  // The class of that name, or the name itself.
  static rt::Dynamic tryClass(const std::string& name);
  static nme::display::BitmapDataPtr bitmapData(const rt::Dynamic& value);
  static textures::BitmapTexturePtr bitmapTexture(const rt::Dynamic& value);

 private:
  static bool readColor(const rt::Dynamic& value, std::uint32_t& out);
  static const std::map<std::string, std::uint32_t>& colorNames();
  static rt::Dynamic instantiate(const rt::Dynamic& value, bool retryWithZeros);
};

}  // namespace q3d::utils
