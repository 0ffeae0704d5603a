#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/text/Enums.h"
#include "rt/Bytes.h"
#include "rt/Object.h"

namespace nme::text {

// A font known by name and style. Registered font data is used by every
// text format that names the font; the device names "_sans", "_serif" and
// "_typewriter" and the system's fonts need no registration.
class Font : public rt::Object {
  QN_OBJECT(Font)
 public:
  explicit Font(std::string fontName = std::string(), std::optional<FontStyle> fontStyle = std::nullopt,
                std::optional<FontType> fontType = std::nullopt);

  std::string fontName;
  std::optional<FontStyle> fontStyle;
  std::optional<FontType> fontType;

  // Whether the font has a glyph for every character of the text.
  bool hasGlyphs(const std::string& text) const;

  // The registered fonts, and with the flag the system's fonts too.
  static std::vector<std::shared_ptr<Font>> enumerateFonts(bool enumerateDeviceFonts = false);
  // Registers the data under the font's name and style; a font without a
  // name takes the face's own, and its style, and gets them written back.
  static void registerFontData(const std::shared_ptr<Font>& font, const std::shared_ptr<rt::Bytes>& data);
  static void unregisterFontData(const std::shared_ptr<Font>& font);
  // Registers a font file (an asset) under the face's own name.
  static std::shared_ptr<Font> registerFontFile(const std::string& path);
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace nme::text
