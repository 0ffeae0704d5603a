#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "q3d/core/base/SubGeometryBase.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/textfield/BitmapChar.h"
#include "q3d/textfield/CharLocation.h"
#include "rt/Xml.h"

namespace q3d::textfield {

// A bitmap font: a material whose texture holds the glyph images and a glyph
// table read from an XML descriptor (elements font, info, common, chars with
// char, kernings with kerning). It lays a text out in a box (line breaks,
// kerning, shrinking to fit, alignment) and turns the layout into the quads
// of one compact sub-geometry. Texts are UTF-8 and looked up by code point;
// a byte that starts no well-formed character stands for itself.
//
// Layouts borrow their locations and line vectors from the pools of
// CharLocation; fillBatched hands them back. Main thread only.
class BitmapFont : public rt::Object {
  QN_OBJECT(BitmapFont)
 public:
  using TextureMaterialPtr = materials::TextureMaterialPtr;
  static constexpr int NATIVE_SIZE = -1;
  static constexpr const char* MINI = "mini";
  static constexpr int CHAR_SPACE = 32;
  static constexpr int CHAR_TAB = 9;
  static constexpr int CHAR_NEWLINE = 10;
  static constexpr int CHAR_CARRIAGE_RETURN = 13;
  // The lines of the last layout pass, on loan like its locations.
  static std::vector<CharLocationList> sLines;

  // Without both texture and descriptor, the built-in font; with only one of
  // them, the missing descriptor fails (null object).
  explicit BitmapFont(const TextureMaterialPtr& texture = nullptr, const rt::Xml::Ptr& fontXml = nullptr);

  // Adds the glyphs and metrics of every child element "font" of the node.
  void parseFontXml(const rt::Xml::Ptr& fontXml);
  BitmapCharPtr getChar(int charID) const;
  void addChar(int charID, const BitmapCharPtr& bitmapChar);
  // Appends the codes of the glyph table, in ascending order.
  std::vector<int> getCharIDs(std::vector<int> result = {}) const;
  // Whether every character other than space, tab and the line breaks has a
  // glyph; true for none.
  bool hasChars(const std::optional<std::string>& text) const;

  // The layout in the box, scaled to the box's units; the locations are on
  // loan until the next CharLocation::rechargePool. A negative size is a
  // multiple of the font's own. letterSpacing is accepted and not applied.
  CharLocationList arrangeChars(double width, double height, std::string_view text, double fontSize = NATIVE_SIZE,
                                std::string_view hAlign = "center", std::string_view vAlign = "center",
                                bool autoScale = true, bool kerning = true, double letterSpacing = 0);
  // Replaces the contents of both lists with the layout's quads in the
  // compact layout (13 values a vertex, plane y = 0, lines along +z), and
  // recharges the pools.
  void fillBatched(const core::base::FloatList& vertexData, const core::base::IndexList& indexData, double width,
                   double height, std::string_view text, double fontSize = NATIVE_SIZE,
                   std::string_view hAlign = "center", std::string_view vAlign = "center", bool autoScale = true,
                   bool kerning = true, double letterSpacing = 0);
  // A new material over the same texture, with this one's smoothing, repeat
  // and mip-mapping.
  TextureMaterialPtr getMaterialClone() const;
  // Disposes the material; the font can still lay texts out.
  void dispose();

  const std::optional<std::string>& get_name() const { return mName; }
  double get_size() const { return mSize; }
  double get_lineHeight() const { return mLineHeight; }
  double set_lineHeight(double v) { return mLineHeight = v; }
  double get_baseline() const { return mBaseline; }
  double set_baseline(double v) { return mBaseline = v; }
  double get_offsetX() const { return mOffsetX; }
  double set_offsetX(double v) { return mOffsetX = v; }
  double get_offsetY() const { return mOffsetY; }
  double set_offsetY(double v) { return mOffsetY = v; }
  const TextureMaterialPtr& get_fontMaterial() const { return mFontMaterial; }

 protected:
  TextureMaterialPtr mFontMaterial;
  std::map<int, BitmapCharPtr> mChars;
  std::optional<std::string> mName = std::string("unknown");
  double mSize = 14;
  double mLineHeight = 14;
  double mBaseline = 14;
  double mOffsetX = 0;
  double mOffsetY = 0;
};

using BitmapFontPtr = std::shared_ptr<BitmapFont>;

}  // namespace q3d::textfield
