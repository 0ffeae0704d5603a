#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nme::backend::text {

class SizedFont;

enum class Align : std::uint8_t { Left, Center, Right, Justify };
// "left", "center", "right", "justify"; anything else is left.
Align parseAlign(std::string_view name);
const char* alignName(Align a);

// Text attributes where each one may be unset: what a format applied to a
// range changes, and what a range has in common.
struct TextFormatData {
  std::optional<std::string> font;
  std::optional<double> size;
  std::optional<int> color;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<std::string> url;
  std::optional<std::string> target;
  std::optional<std::string> align;
  std::optional<double> leftMargin;
  std::optional<double> rightMargin;
  std::optional<double> indent;
  std::optional<double> blockIndent;
  std::optional<double> leading;
  std::optional<double> letterSpacing;
  std::optional<bool> kerning;
  // Struck-through text; only mark-up sets it.
  std::optional<bool> strike;

  // Attributes that belong to whole paragraphs (alignment, margins, indents,
  // leading) and those of single characters.
  TextFormatData paragraphPart() const;
  TextFormatData characterPart() const;
  bool empty() const;
  // Takes every attribute that `o` sets.
  void overlay(const TextFormatData& o);
  // Unsets every attribute whose value differs from `o`'s.
  void keepCommon(const TextFormatData& o);

  // Calls f(mine, theirs) for each attribute of the two formats.
  template <class A, class F>
  static void forEach(A& a, const TextFormatData& b, F f) {
    f(a.font, b.font);
    f(a.size, b.size);
    f(a.color, b.color);
    f(a.bold, b.bold);
    f(a.italic, b.italic);
    f(a.underline, b.underline);
    f(a.url, b.url);
    f(a.target, b.target);
    f(a.align, b.align);
    f(a.leftMargin, b.leftMargin);
    f(a.rightMargin, b.rightMargin);
    f(a.indent, b.indent);
    f(a.blockIndent, b.blockIndent);
    f(a.leading, b.leading);
    f(a.letterSpacing, b.letterSpacing);
    f(a.kerning, b.kerning);
    f(a.strike, b.strike);
  }
};

// A character's complete format.
struct CharFormat {
  std::string font = "_sans";
  double size = 12;
  std::uint32_t color = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool kerning = false;
  double letterSpacing = 0;
  std::string url;
  std::string target;
  Align align = Align::Left;
  double leftMargin = 0;
  double rightMargin = 0;
  double indent = 0;
  double blockIndent = 0;
  double leading = 0;

  void apply(const TextFormatData& d);
  TextFormatData toData() const;
  bool operator==(const CharFormat&) const = default;
  // Equal in everything that places characters (not colour, lines, links).
  bool sameLayout(const CharFormat& o) const;
};

// The distinct formats of one text, each stored once and known by its index;
// each keeps the font it resolves to.
class FormatTable {
 public:
  FormatTable();
  std::uint32_t intern(const CharFormat& f);
  const CharFormat& operator[](std::uint32_t id) const { return entries_[id].format; }
  std::size_t size() const { return entries_.size(); }
  SizedFont& font(std::uint32_t id);
  // Drops the resolved fonts when the registered fonts changed; true then.
  bool refreshFonts();
  // Forgets every format but the one given, which becomes index 0.
  void reset(const CharFormat& keep);

 private:
  struct Hash {
    std::size_t operator()(const CharFormat& f) const;
  };
  struct Entry {
    CharFormat format;
    std::shared_ptr<SizedFont> font;
  };
  std::vector<Entry> entries_;
  std::unordered_map<CharFormat, std::uint32_t, Hash> index_;
  std::uint64_t generation_ = 0;
};

}  // namespace nme::backend::text
