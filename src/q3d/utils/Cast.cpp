/*
 * Converts loosely typed values into strings, byte arrays, colours, classes, bitmaps and textures.
 * Most conversions first turn a class into an instance and then test the type of the result.
 * Bitmaps and textures also accept an asset name, and bitmapTexture falls back on bitmapData.
 * Colours go through readColor, and its two callers differ only in what they do on failure. Class
 * lookups share a cache that lasts as long as the program.
 */
#include "q3d/utils/Cast.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "nme/Assets.h"
#include "nme/display/Bitmap.h"
#include "nme/display/DisplayObject.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Transform.h"
#include "q3d/errors/AbstractMethodError.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace q3d::utils {

namespace {
constexpr const char* HEX_CHARS = "0123456789abcdefABCDEF";

// Resolved names: found classes and names known to name none. Main thread
// only, as the rest of the engine.
std::map<std::string, const rt::ClassInfo*>& classCache() {
  static std::map<std::string, const rt::ClassInfo*> cache;
  return cache;
}

// Never returns, which is why bitmapData and bitmapTexture can end with a call to it and no return
// value.
[[noreturn]] void castError(const std::string& message) {
  nme::errors::Error::raise(std::make_shared<errors::CastError>(message));
}
}  // namespace

// Keys are lower case and matched exactly, so "Red" is not found, and greys are spelled with an e.
// Values are 0xRRGGBB without alpha; "transparent" is the one entry that sets the top byte.
const std::map<std::string, std::uint32_t>& Cast::colorNames() {
  static const std::map<std::string, std::uint32_t> names = {
      {"steelblue", 0x4682B4}, {"royalblue", 0x4169E1}, {"cornflowerblue", 0x6495ED}, {"lightsteelblue", 0xB0C4DE},
      {"mediumslateblue", 0x7B68EE}, {"slateblue", 0x6A5ACD}, {"darkslateblue", 0x483D8B}, {"midnightblue", 0x191970},
      {"navy", 0x000080}, {"darkblue", 0x00008B}, {"mediumblue", 0x0000CD}, {"blue", 0x0000FF},
      {"dodgerblue", 0x1E90FF}, {"deepskyblue", 0x00BFFF}, {"lightskyblue", 0x87CEFA}, {"skyblue", 0x87CEEB},
      {"lightblue", 0xADD8E6}, {"powderblue", 0xB0E0E6}, {"azure", 0xF0FFFF}, {"lightcyan", 0xE0FFFF},
      {"paleturquoise", 0xAFEEEE}, {"mediumturquoise", 0x48D1CC}, {"lightseagreen", 0x20B2AA}, {"darkcyan", 0x008B8B},
      {"teal", 0x008080}, {"cadetblue", 0x5F9EA0}, {"darkturquoise", 0x00CED1}, {"aqua", 0x00FFFF},
      {"cyan", 0x00FFFF}, {"turquoise", 0x40E0D0}, {"aquamarine", 0x7FFFD4}, {"mediumaquamarine", 0x66CDAA},
      {"darkseagreen", 0x8FBC8F}, {"mediumseagreen", 0x3CB371}, {"seagreen", 0x2E8B57}, {"darkgreen", 0x006400},
      {"green", 0x008000}, {"forestgreen", 0x228B22}, {"limegreen", 0x32CD32}, {"lime", 0x00FF00},
      {"chartreuse", 0x7FFF00}, {"lawngreen", 0x7CFC00}, {"greenyellow", 0xADFF2F}, {"yellowgreen", 0x9ACD32},
      {"palegreen", 0x98FB98}, {"lightgreen", 0x90EE90}, {"springgreen", 0x00FF7F}, {"mediumspringgreen", 0x00FA9A},
      {"darkolivegreen", 0x556B2F}, {"olivedrab", 0x6B8E23}, {"olive", 0x808000}, {"darkkhaki", 0xBDB76B},
      {"darkgoldenrod", 0xB8860B}, {"goldenrod", 0xDAA520}, {"gold", 0xFFD700}, {"yellow", 0xFFFF00},
      {"khaki", 0xF0E68C}, {"palegoldenrod", 0xEEE8AA}, {"blanchedalmond", 0xFFEBCD}, {"moccasin", 0xFFE4B5},
      {"wheat", 0xF5DEB3}, {"navajowhite", 0xFFDEAD}, {"burlywood", 0xDEB887}, {"tan", 0xD2B48C},
      {"rosybrown", 0xBC8F8F}, {"sienna", 0xA0522D}, {"saddlebrown", 0x8B4513}, {"chocolate", 0xD2691E},
      {"peru", 0xCD853F}, {"sandybrown", 0xF4A460}, {"darkred", 0x8B0000}, {"maroon", 0x800000},
      {"brown", 0xA52A2A}, {"firebrick", 0xB22222}, {"indianred", 0xCD5C5C}, {"lightcoral", 0xF08080},
      {"salmon", 0xFA8072}, {"darksalmon", 0xE9967A}, {"lightsalmon", 0xFFA07A}, {"coral", 0xFF7F50},
      {"tomato", 0xFF6347}, {"darkorange", 0xFF8C00}, {"orange", 0xFFA500}, {"orangered", 0xFF4500},
      {"crimson", 0xDC143C}, {"red", 0xFF0000}, {"deeppink", 0xFF1493}, {"fuchsia", 0xFF00FF},
      {"magenta", 0xFF00FF}, {"hotpink", 0xFF69B4}, {"lightpink", 0xFFB6C1}, {"pink", 0xFFC0CB},
      {"palevioletred", 0xDB7093}, {"mediumvioletred", 0xC71585}, {"purple", 0x800080}, {"darkmagenta", 0x8B008B},
      {"mediumpurple", 0x9370DB}, {"blueviolet", 0x8A2BE2}, {"indigo", 0x4B0082}, {"darkviolet", 0x9400D3},
      {"darkorchid", 0x9932CC}, {"mediumorchid", 0xBA55D3}, {"orchid", 0xDA70D6}, {"violet", 0xEE82EE},
      {"plum", 0xDDA0DD}, {"thistle", 0xD8BFD8}, {"lavender", 0xE6E6FA}, {"ghostwhite", 0xF8F8FF},
      {"aliceblue", 0xF0F8FF}, {"mintcream", 0xF5FFFA}, {"honeydew", 0xF0FFF0}, {"lightgoldenrodyellow", 0xFAFAD2},
      {"lemonchiffon", 0xFFFACD}, {"cornsilk", 0xFFF8DC}, {"lightyellow", 0xFFFFE0}, {"ivory", 0xFFFFF0},
      {"floralwhite", 0xFFFAF0}, {"linen", 0xFAF0E6}, {"oldlace", 0xFDF5E6}, {"antiquewhite", 0xFAEBD7},
      {"bisque", 0xFFE4C4}, {"peachpuff", 0xFFDAB9}, {"papayawhip", 0xFFEFD5}, {"beige", 0xF5F5DC},
      {"seashell", 0xFFF5EE}, {"lavenderblush", 0xFFF0F5}, {"mistyrose", 0xFFE4E1}, {"snow", 0xFFFAFA},
      {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"gainsboro", 0xDCDCDC}, {"lightgrey", 0xD3D3D3},
      {"silver", 0xC0C0C0}, {"darkgrey", 0xA9A9A9}, {"grey", 0x808080}, {"lightslategrey", 0x778899},
      {"slategrey", 0x708090}, {"dimgrey", 0x696969}, {"darkslategrey", 0x2F4F4F}, {"black", 0x000000},
      {"transparent", 0xFF000000}};
  return names;
}

// Anything that is not a class passes through unchanged. For a class, an instance is made without
// arguments; with `retryWithZeros` a failure leads to a second try with two zeros, for
// constructors that demand two arguments such as a width and a height. If that fails as well, its
// error reaches the caller.
rt::Dynamic Cast::instantiate(const rt::Dynamic& value, bool retryWithZeros) {
  if (!value.isClass()) return value;
  const rt::ClassInfo* cls = value.asClass();
  if (!retryWithZeros) return rt::Dynamic::fromObject(cls->createInstance({}));
  try {
    return rt::Dynamic::fromObject(cls->createInstance({}));
  } catch (...) {
    std::vector<rt::Dynamic> zeros{rt::Dynamic(0), rt::Dynamic(0)};
    return rt::Dynamic::fromObject(cls->createInstance(zeros));
  }
}

std::string Cast::string(const rt::Dynamic& value) {
  rt::Dynamic v = instantiate(value, false);
  if (v.isString()) return v.asString();
  return v.toString();
}

// Null stays null, but a value of another type is an invalid cast and not a CastError.
std::shared_ptr<nme::utils::ByteArray> Cast::byteArray(const rt::Dynamic& value) {
  rt::Dynamic v = instantiate(value, false);
  if (v.isNull()) return nullptr;
  auto bytes = v.as<nme::utils::ByteArray>();
  if (!bytes) rt::throwInvalidCast();
  return bytes;
}

// An empty string passes, so callers have to check the length themselves. The test for a zero
// character is needed because strchr also finds the terminator of HEX_CHARS.
bool Cast::isHex(const std::string& s) {
  for (char ch : s)
    if (!std::strchr(HEX_CHARS, ch) || ch == '\0') return false;
  return true;
}

// Leaves `out` untouched when it returns false. Classes are not instantiated here, so a class is
// refused.
bool Cast::readColor(const rt::Dynamic& value, std::uint32_t& out) {
  if (value.isInt()) {
    out = static_cast<std::uint32_t>(value.asInt());
    return true;
  }
  if (value.isFloat()) {
    const double d = value.asFloat();
    // Only whole numbers in the signed 32-bit range count: 255.0 is accepted, 0.5 and 4294967295.0
    // are not. The range must be tested before the cast, which is undefined outside it. NaN fails
    // the first comparison.
    if (std::floor(d) == d && d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max()) {
      out = static_cast<std::uint32_t>(static_cast<std::int32_t>(d));
      return true;
    }
    return false;
  }
  if (!value.isString()) return false;
  const std::string& s = value.asString();
  if (s == "random") {
    // Seeded once and kept, so successive calls continue one sequence. The factor is 2^24, which
    // gives 0 to 0xFFFFFF.
    static std::mt19937 engine{std::random_device{}()};
    out = static_cast<std::uint32_t>(std::uniform_real_distribution<double>(0, 1)(engine) * 16777216.0);
    return true;
  }
  const auto& names = colorNames();
  if (auto it = names.find(s); it != names.end()) {
    out = it->second;
    return true;
  }
  // Exactly six digits without a prefix: "ff8000" gives 0xFF8000, while "#ff8000" is refused for
  // its length. As isHex has passed, stoul cannot throw here.
  if (s.size() == 6 && isHex(s)) {
    out = static_cast<std::uint32_t>(std::stoul(s, nullptr, 16));
    return true;
  }
  return false;
}

// A value that is no colour gives white, which the caller cannot tell from a real white.
std::uint32_t Cast::tryColor(const rt::Dynamic& value) {
  std::uint32_t c;
  return readColor(value, c) ? c : 0xFFFFFFu;
}

std::uint32_t Cast::color(const rt::Dynamic& value) {
  std::uint32_t c;
  if (!readColor(value, c)) castError("Can't cast to color: " + value.toString());
  return c;
}

// Gives the class, or the name itself as a string when there is none. Misses are cached as null
// too, so a name looked up before its class is registered keeps coming back as a string.
rt::Dynamic Cast::tryClass(const std::string& name) {
  auto& cache = classCache();
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, rt::ClassInfo::byName(name)).first;
  if (!it->second) return rt::Dynamic(name);
  return it->second->value();
}

// Tries the cheapest source first: bitmap data is returned as it is, a bitmap hands over the data
// it holds, and only other display objects are drawn into new data.
nme::display::BitmapDataPtr Cast::bitmapData(const rt::Dynamic& value) {
  if (value.isNull()) return nullptr;
  rt::Dynamic v = value;
  if (v.isString()) v = rt::Dynamic::fromObject(nme::Assets::getBitmapData(v.asString()));
  v = instantiate(v, true);
  if (auto bmd = v.as<nme::display::BitmapData>()) return bmd;
  // A bitmap that holds no data is not accepted here and goes on to the next test.
  if (auto bitmap = v.as<nme::display::Bitmap>(); bitmap && bitmap->get_bitmapData()) return bitmap->get_bitmapData();
  if (auto object = v.as<nme::display::DisplayObject>()) {
    const int w = static_cast<int>(object->get_width()), h = static_cast<int>(object->get_height());
    auto out = std::make_shared<nme::display::BitmapData>(w, h, true, 0x0000FFFFu);
    auto transform = object->get_transform();
    // Works on a copy so that the object itself does not move. Clearing the offset draws it from
    // the corner of the new bitmap while scale and rotation remain; an object 100 wide placed at x
    // = 300 would otherwise land outside.
    auto matrix = std::make_shared<nme::geom::Matrix>(*transform->get_matrix());
    matrix->tx = 0;
    matrix->ty = 0;
    out->draw(v, matrix, transform->get_colorTransform(), object->get_blendMode(), out->get_rect(), true);
    return out;
  }
  castError("Can't cast to BitmapData: " + v.toString());
}

// An existing texture is returned as it is; anything else gets a new texture on each call, since
// nothing is cached here.
textures::BitmapTexturePtr Cast::bitmapTexture(const rt::Dynamic& value) {
  if (value.isNull()) return nullptr;
  rt::Dynamic v = value;
  if (v.isString()) v = rt::Dynamic::fromObject(nme::Assets::getBitmapData(v.asString()));
  v = instantiate(v, true);
  if (auto texture = v.as<textures::BitmapTexture>()) return texture;
  // Null can still turn up after the asset lookup. bitmapData would pass it through as null, so it
  // is kept out here and ends in the error below.
  if (!v.isNull()) {
    try {
      return std::make_shared<textures::BitmapTexture>(bitmapData(v));
    } catch (const rt::Error& e) {
      // Only a failed conversion falls through to the error below; the
      // texture's refusal of a size reaches the caller as it is.
      if (!e.value().as<errors::CastError>()) throw;
    }
  }
  castError("Can't cast to BitmapTexture: " + v.toString());
}

QN_REGISTER_CLASS(Cast, "q3d.utils.Cast", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.staticMethod("string", &Cast::string);
  c.staticMethod("byteArray", &Cast::byteArray);
  c.staticMethod("isHex", &Cast::isHex);
  // Colours go back as doubles because the top byte may be set: 0xFF000000 is 4278190080, too
  // large for a signed 32-bit integer.
  c.staticFn("tryColor", 1, [](rt::DynamicArgs a) { return rt::Dynamic(static_cast<double>(Cast::tryColor(a.empty() ? rt::Dynamic() : a[0]))); });
  c.staticFn("color", 1, [](rt::DynamicArgs a) { return rt::Dynamic(static_cast<double>(Cast::color(a.empty() ? rt::Dynamic() : a[0]))); });
  c.staticMethod("tryClass", &Cast::tryClass);
  c.staticFn("bitmapData", 1, [](rt::DynamicArgs a) { return rt::Dynamic::fromObject(Cast::bitmapData(a.empty() ? rt::Dynamic() : a[0])); });
  c.staticFn("bitmapTexture", 1,
             [](rt::DynamicArgs a) { return rt::Dynamic::fromObject(Cast::bitmapTexture(a.empty() ? rt::Dynamic() : a[0])); });
}

}  // namespace q3d::utils
