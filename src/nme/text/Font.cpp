/*
 * Connects script-visible Font objects to the shared font registry. A Font holds a name, a style
 * and a type, while the font data stays in the registry and is found by name and style.
 * Registering writes the settled name and style back into the object, so that later lookups and
 * unregistering refer to the same entry.
 */
#include "nme/text/Font.h"

#include "nme/backend/text/FontRegistry.h"
#include "nme/backend/text/TextDocument.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace nme::text {

namespace {

using backend::text::FontDescription;
using backend::text::FontRegistry;

FontStyle styleOf(bool bold, bool italic) {
  if (bold) return italic ? FontStyle::BOLD_ITALIC : FontStyle::BOLD;
  return italic ? FontStyle::ITALIC : FontStyle::REGULAR;
}

// An unset style stays unset, which is not the same as REGULAR: that one gives a Style with both
// flags false.
std::optional<FontRegistry::Style> bitsOf(const std::optional<FontStyle>& s) {
  if (!s) return std::nullopt;
  return FontRegistry::Style{*s == FontStyle::BOLD || *s == FontStyle::BOLD_ITALIC,
                             *s == FontStyle::ITALIC || *s == FontStyle::BOLD_ITALIC};
}

std::shared_ptr<Font> fontOf(const FontDescription& d) {
  return std::make_shared<Font>(d.name, styleOf(d.bold, d.italic), d.device ? FontType::DEVICE : FontType::EMBEDDED);
}

}  // namespace

Font::Font(std::string fontName, std::optional<FontStyle> fontStyle, std::optional<FontType> fontType)
    : fontName(std::move(fontName)), fontStyle(fontStyle), fontType(fontType) {}

bool Font::hasGlyphs(const std::string& text) const {
  // For the lookup an unset style becomes a default Style and an empty name "_sans".
  auto bits = bitsOf(fontStyle).value_or(FontRegistry::Style{});
  auto font = FontRegistry::instance().font(fontName.empty() ? "_sans" : fontName, bits.bold, bits.italic, 12);
  std::u32string chars;
  backend::text::TextDocument::decode(text, chars);
  // One slot for each code point, allocated before glyphIndices() writes into it.
  std::vector<std::uint32_t> glyphs(chars.size());
  font->glyphIndices(chars.data(), chars.size(), glyphs.data());
  // Index 0 stands for a missing glyph. An empty text has none to miss and gives true.
  for (std::uint32_t g : glyphs)
    if (g == 0) return false;
  return true;
}

std::vector<std::shared_ptr<Font>> Font::enumerateFonts(bool enumerateDeviceFonts) {
  std::vector<std::shared_ptr<Font>> out;
  for (const FontDescription& d : FontRegistry::instance().registeredFonts()) out.push_back(fontOf(d));
  if (enumerateDeviceFonts)
    for (const FontDescription& d : FontRegistry::instance().deviceFonts()) out.push_back(fontOf(d));
  return out;
}

void Font::registerFontData(const std::shared_ptr<Font>& font, const std::shared_ptr<rt::Bytes>& data) {
  Font& f = rt::deref(font);
  if (!data) throw rt::Error("Invalid font data");
  FontDescription d = FontRegistry::instance().registerData(data->data, f.fontName, bitsOf(f.fontStyle));
  f.fontName = d.name;
  f.fontStyle = styleOf(d.bold, d.italic);
  // A type that was already chosen is kept.
  if (!f.fontType) f.fontType = FontType::EMBEDDED;
}

void Font::unregisterFontData(const std::shared_ptr<Font>& font) {
  Font& f = rt::deref(font);
  // Finds the entry by the present name and style, so both fields must still hold what
  // registration wrote back.
  FontRegistry::instance().unregister(f.fontName, bitsOf(f.fontStyle));
}

std::shared_ptr<Font> Font::registerFontFile(const std::string& path) {
  return fontOf(FontRegistry::instance().registerFile(path));
}

QN_REGISTER_CLASS(Font, "nme.text.Font", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, std::optional<FontStyle>, std::optional<FontType>>();
  c.field("fontName", &Font::fontName);
  c.field("fontStyle", &Font::fontStyle);
  c.field("fontType", &Font::fontType);
  c.method("hasGlyphs", &Font::hasGlyphs);
  c.staticMethod("enumerateFonts", &Font::enumerateFonts);
  c.staticMethod("registerFontData", &Font::registerFontData);
  c.staticMethod("unregisterFontData", &Font::unregisterFontData);
}

}  // namespace nme::text
