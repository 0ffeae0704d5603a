/*
 * Converts between a complete character format and a partial one whose attributes may each be
 * unset, and stores the distinct formats of a text. Partial formats are split, merged and compared
 * attribute by attribute through forEach and paragraphFields; apply lays one over a complete
 * format and toData goes the other way. FormatTable gives each distinct format an index and asks
 * FontRegistry for its font on first use. After fonts are registered or removed, refreshFonts has
 * to run before font, or the table keeps handing out the fonts it resolved earlier.
 */
#include "nme/backend/text/CharFormat.h"

#include <cmath>
#include <functional>

#include "nme/backend/text/FontRegistry.h"

namespace nme::backend::text {

// Ignores case: OR-ing 0x20 turns 'C' (0x43) into 'c' (0x63) and leaves lower case as it is.
// Lengths are compared first, so the loop stays inside both views.
Align parseAlign(std::string_view name) {
  auto is = [&](const char* s) {
    std::string_view w(s);
    if (w.size() != name.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i)
      if ((name[i] | 0x20) != w[i]) return false;
    return true;
  };
  if (is("center")) return Align::Center;
  if (is("right")) return Align::Right;
  if (is("justify")) return Align::Justify;
  return Align::Left;
}

const char* alignName(Align a) {
  switch (a) {
    case Align::Center:
      return "center";
    case Align::Right:
      return "right";
    case Align::Justify:
      return "justify";
    default:
      return "left";
  }
}

namespace {
// The attributes that belong to whole paragraphs.
template <class F>
void paragraphFields(TextFormatData& a, const TextFormatData& b, F f) {
  // A new paragraph attribute has to be added here as well as in forEach, or paragraphPart drops
  // it and characterPart keeps it.
  f(a.align, b.align);
  f(a.leftMargin, b.leftMargin);
  f(a.rightMargin, b.rightMargin);
  f(a.indent, b.indent);
  f(a.blockIndent, b.blockIndent);
  f(a.leading, b.leading);
}
}  // namespace

TextFormatData TextFormatData::paragraphPart() const {
  TextFormatData p;
  paragraphFields(p, *this, [](auto& mine, const auto& theirs) { mine = theirs; });
  return p;
}

TextFormatData TextFormatData::characterPart() const {
  TextFormatData c = *this;
  paragraphFields(c, c, [](auto& mine, const auto&) { mine.reset(); });
  return c;
}

bool TextFormatData::empty() const {
  bool any = false;
  forEach(*this, *this, [&](const auto& a, const auto&) { any |= a.has_value(); });
  return !any;
}

void TextFormatData::overlay(const TextFormatData& o) {
  forEach(*this, o, [](auto& a, const auto& b) {
    if (b) a = b;
  });
}

void TextFormatData::keepCommon(const TextFormatData& o) {
  forEach(*this, o, [](auto& a, const auto& b) {
    // An attribute that `o` leaves unset counts as different. Folding sizes 12, 14, 12 into one
    // format ends with the size unset: the last 12 does not bring it back.
    if (a && !(a == b)) a.reset();
  });
}

bool CharFormat::sameLayout(const CharFormat& o) const {
  return font == o.font && size == o.size && bold == o.bold && italic == o.italic && kerning == o.kerning &&
         letterSpacing == o.letterSpacing && align == o.align && leftMargin == o.leftMargin &&
         rightMargin == o.rightMargin && indent == o.indent && blockIndent == o.blockIndent && leading == o.leading;
}

namespace {
// NaN and infinities in a format would poison the layout; they leave the
// attribute as it was.
void setFinite(double& to, const std::optional<double>& v) {
  if (v && std::isfinite(*v)) to = *v;
}
}  // namespace

void CharFormat::apply(const TextFormatData& d) {
  if (d.font) font = *d.font;
  // A size must be above zero as well as finite; otherwise the old one stays.
  if (d.size && std::isfinite(*d.size) && *d.size > 0) size = *d.size;
  // Keeps the 24 RGB bits: 0xFF112233 is stored as 0x112233, so formats that differ only above
  // them compare equal.
  if (d.color) color = static_cast<std::uint32_t>(*d.color) & 0xFFFFFF;
  if (d.bold) bold = *d.bold;
  if (d.italic) italic = *d.italic;
  if (d.underline) underline = *d.underline;
  if (d.strike) strike = *d.strike;
  if (d.kerning) kerning = *d.kerning;
  setFinite(letterSpacing, d.letterSpacing);
  if (d.url) url = *d.url;
  if (d.target) target = *d.target;
  if (d.align) align = parseAlign(*d.align);
  setFinite(leftMargin, d.leftMargin);
  setFinite(rightMargin, d.rightMargin);
  setFinite(indent, d.indent);
  setFinite(blockIndent, d.blockIndent);
  setFinite(leading, d.leading);
}

TextFormatData CharFormat::toData() const {
  TextFormatData d;
  d.font = font;
  d.size = size;
  d.color = static_cast<int>(color);
  d.bold = bold;
  d.italic = italic;
  d.underline = underline;
  d.url = url;
  d.target = target;
  d.align = alignName(align);
  d.leftMargin = leftMargin;
  d.rightMargin = rightMargin;
  d.indent = indent;
  d.blockIndent = blockIndent;
  d.leading = leading;
  d.letterSpacing = letterSpacing;
  d.kerning = kerning;
  d.strike = strike;
  return d;
}

// Equal formats must hash alike, so what is mixed in comes from fields that operator== compares.
// `target` is left out: formats that differ only there share a hash, and equality tells them
// apart.
std::size_t FormatTable::Hash::operator()(const CharFormat& f) const {
  std::size_t h = std::hash<std::string>()(f.font);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::hash<double>()(f.size));
  mix(f.color);
  // Flags take bits 0 to 4 and the alignment starts at bit 5: bold, underlined and centred gives 1
  // + 4 + 32 = 37.
  mix((f.bold ? 1u : 0u) | (f.italic ? 2u : 0u) | (f.underline ? 4u : 0u) | (f.strike ? 8u : 0u) |
      (f.kerning ? 16u : 0u) | (static_cast<unsigned>(f.align) << 5));
  mix(std::hash<double>()(f.letterSpacing));
  mix(std::hash<double>()(f.leftMargin + 3 * f.rightMargin + 7 * f.indent + 11 * f.blockIndent + 13 * f.leading));
  if (!f.url.empty()) mix(std::hash<std::string>()(f.url));
  return h;
}

FormatTable::FormatTable() { reset(CharFormat()); }

// `keep` must not refer to an entry of this table, since the entries are cleared before it is
// read. Indices handed out earlier become meaningless.
void FormatTable::reset(const CharFormat& keep) {
  entries_.clear();
  index_.clear();
  intern(keep);
}

std::uint32_t FormatTable::intern(const CharFormat& f) {
  auto it = index_.find(f);
  if (it != index_.end()) return it->second;
  auto id = static_cast<std::uint32_t>(entries_.size());
  // Growth may move the entries, so a reference from operator[] must not be held across an intern.
  entries_.push_back(Entry{f, nullptr});
  index_.emplace(f, id);
  return id;
}

SizedFont& FormatTable::font(std::uint32_t id) {
  Entry& e = entries_[id];
  if (!e.font) e.font = FontRegistry::instance().font(e.format.font, e.format.bold, e.format.italic, e.format.size);
  return *e.font;
}

bool FormatTable::refreshFonts() {
  std::uint64_t g = FontRegistry::instance().generation();
  if (g == generation_) return false;
  generation_ = g;
  for (Entry& e : entries_) e.font.reset();
  return true;
}

}  // namespace nme::backend::text
