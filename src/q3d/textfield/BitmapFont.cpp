/*
 * Builds a glyph table from an XML descriptor, lays text out in a box and turns the layout into
 * textured quads. fillBatched calls arrangeChars, which decodes the text once, fills sLines in a
 * pass at one size, searches for a smaller size if shrinking is allowed, and then aligns the lines
 * and scales them to box units. sLines and the buffer of decoded codes are shared by all fonts, so
 * one layout has to end before the next begins. A direct caller of arrangeChars has to recharge
 * the CharLocation pools itself once it has read the result.
 */
#include "q3d/textfield/BitmapFont.h"

#include <cmath>
#include <limits>

#include "q3d/textfield/MiniBitmapFont.h"
#include "q3d/textfield/VAlign.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/ScopeGuard.h"
#include "rt/Std.h"
#include "rt/Trace.h"
#include "rt/Utf8.h"

namespace q3d::textfield {

// Each pass clears this and refills it, and the alignment step reads it afterwards. After a
// recharge it still holds the same vectors, by then emptied, until the next pass.
std::vector<CharLocationList> BitmapFont::sLines;

namespace {

// The character codes of a text: its code points, where a byte that starts
// no well-formed character counts as its own value. One buffer for all
// layouts, so that a warm layout allocates nothing.
const std::vector<int>& codesOf(std::string_view text) {
  // The contents last only until the next call. arrangeChars keeps the reference through all its
  // passes, so nothing that runs inside a pass may call codesOf or hasChars.
  static std::vector<int> codes;
  codes.clear();
  for (std::size_t pos = 0; pos < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = rt::Utf8::decodeAt(text, pos, code);
    // A well-formed one-byte character is below 0x80, so length 1 on a higher byte marks a
    // malformed one. A lone byte 0xE9 becomes code 233.
    if (length == 1 && static_cast<std::uint8_t>(text[pos]) >= 0x80) code = static_cast<std::uint8_t>(text[pos]);
    codes.push_back(static_cast<int>(code));
    pos += length;
  }
  return codes;
}

int intAttribute(const rt::Xml& node, std::string_view name) {
  const auto text = node.get(name);
  if (!text) return 0;
  const rt::Dynamic value = rt::Std::parseInt(*text);
  return value.isNull() ? 0 : value.asInt();
}

// A missing attribute gives NaN here, not 0 as in intAttribute. A common element without
// lineHeight therefore sets mLineHeight to NaN, the height test in arrangeChars is false, and the
// layout stays empty.
double floatAttribute(const rt::Xml& node, std::string_view name) {
  const auto text = node.get(name);
  return text ? rt::Std::parseFloat(*text) : std::numeric_limits<double>::quiet_NaN();
}

bool isBreak(int code) { return code == BitmapFont::CHAR_NEWLINE || code == BitmapFont::CHAR_CARRIAGE_RETURN; }

// Everything taken from the location pools since the marks is free again,
// as a recharge would free it.
void giveBackSince(std::size_t instances, std::size_t vectors) {
  // Loans are undone from the newest back to the mark, so what was borrowed before the mark stays
  // on loan. Moving from back to back also reverses the order, so the next pass takes the same
  // objects in the same sequence.
  auto& instanceLoan = CharLocation::sInstanceLoan;
  while (instanceLoan.size() > instances) {
    CharLocationPtr location = std::move(instanceLoan.back());
    instanceLoan.pop_back();
    location->char_ = nullptr;
    CharLocation::sInstancePool.push_back(std::move(location));
  }
  auto& vectorLoan = CharLocation::sVectorLoan;
  while (vectorLoan.size() > vectors) {
    CharLocationList list = std::move(vectorLoan.back());
    vectorLoan.pop_back();
    list->clear();
    CharLocation::sVectorPool.push_back(std::move(list));
  }
}

}  // namespace

// With a descriptor but no texture the material stays null. arrangeChars does not use it, but
// fillBatched does as soon as there is a glyph to draw.
BitmapFont::BitmapFont(const TextureMaterialPtr& texture, const rt::Xml::Ptr& fontXml) : mFontMaterial(texture) {
  rt::Xml::Ptr xml = fontXml;
  if (!texture && !fontXml) {
    mFontMaterial = MiniBitmapFont::get_texture();
    xml = MiniBitmapFont::get_xml();
  }
  parseFontXml(xml);
}

// A second call merges into the glyph table and overwrites the metrics that its elements carry.
void BitmapFont::parseFontXml(const rt::Xml::Ptr& fontXml) {
  for (const auto& font : rt::deref(fontXml).elementsNamed("font")) {
    for (const auto& info : font->elementsNamed("info")) {
      // An info element without a face attribute clears the name; the default stays only when
      // there is no info element.
      mName = info->get("face");
      mSize = floatAttribute(*info, "size");
    }
    for (const auto& common : font->elementsNamed("common")) {
      mLineHeight = floatAttribute(*common, "lineHeight");
      mBaseline = floatAttribute(*common, "base");
    }
    for (const auto& chars : font->elementsNamed("chars"))
      for (const auto& ch : chars->elementsNamed("char")) {
        const int id = intAttribute(*ch, "id");
        // A repeated id replaces the earlier glyph together with its kernings.
        mChars[id] = std::make_shared<BitmapChar>(id, floatAttribute(*ch, "x"), floatAttribute(*ch, "y"),
                                                  floatAttribute(*ch, "width"), floatAttribute(*ch, "height"),
                                                  floatAttribute(*ch, "xoffset"), floatAttribute(*ch, "yoffset"),
                                                  floatAttribute(*ch, "xadvance"));
      }
    // Kernings are read after the glyphs, whatever their order in the XML, because each amount is
    // stored on an existing glyph. A pair whose second character has no glyph is dropped.
    for (const auto& kernings : font->elementsNamed("kernings"))
      for (const auto& kerning : kernings->elementsNamed("kerning")) {
        const int first = intAttribute(*kerning, "first");
        const int second = intAttribute(*kerning, "second");
        const double amount = floatAttribute(*kerning, "amount");
        if (const auto glyph = getChar(second)) glyph->addKerning(first, amount);
      }
  }
}

BitmapCharPtr BitmapFont::getChar(int charID) const {
  auto found = mChars.find(charID);
  return found == mChars.end() ? nullptr : found->second;
}

void BitmapFont::addChar(int charID, const BitmapCharPtr& bitmapChar) { mChars[charID] = bitmapChar; }

// The vector is taken by value, so a caller's own list changes only if the result is assigned back
// to it.
std::vector<int> BitmapFont::getCharIDs(std::vector<int> result) const {
  for (const auto& entry : mChars) result.push_back(entry.first);
  return result;
}

bool BitmapFont::hasChars(const std::optional<std::string>& text) const {
  if (!text) return true;
  for (int code : codesOf(*text)) {
    if (code == CHAR_SPACE || code == CHAR_TAB || isBreak(code)) continue;
    if (!mChars.count(code)) return false;
  }
  return true;
}

CharLocationList BitmapFont::arrangeChars(double width, double height, std::string_view text, double fontSize,
                                          std::string_view hAlign, std::string_view vAlign, bool autoScale,
                                          bool kerning, double /*letterSpacing*/) {
  // An empty text never reaches a last index, so a pass would report it as not fitting and start
  // the search for a smaller size.
  if (text.empty()) return CharLocation::vectorFromPool();
  // With a font size of 14, -1 becomes 14 and -2 becomes 28.
  if (fontSize < 0) fontSize *= -mSize;
  const std::vector<int>& codes = codesOf(text);
  const int count = static_cast<int>(codes.size());

  // These are captured by reference and keep the values of the latest pass, which the alignment
  // below depends on.
  double scale = 0, containerWidth = 0, containerHeight = 0, penY = 0;
  // One pass at a size: the lines in sLines; true when the whole text is in them.
  auto pass = [&](double size) {
    bool finished = false;
    sLines.clear();
    // The box is converted to font units instead of scaling each glyph. A font of size 14 drawn at
    // 28 has scale 2, so a box 280 wide counts as 140.
    scale = size / mSize;
    containerWidth = width / scale;
    containerHeight = height / scale;
    penY = 0;
    // A box lower than one line leaves sLines empty and the pass unfinished, so a smaller size can
    // still be tried.
    if (mLineHeight <= containerHeight) {
      int lastWhiteSpace = -1, lastCharID = -1;
      double penX = 0;
      CharLocationList line = CharLocation::vectorFromPool();
      for (int i = 0; i < count; ++i) {
        bool lineFull = false;
        const int code = codes[static_cast<std::size_t>(i)];
        const BitmapCharPtr glyph = getChar(code);
        if (isBreak(code)) {
          // The break itself adds no location, so two breaks in a row store an empty line that
          // still takes up height.
          lineFull = true;
        } else if (!glyph) {
          QN_TRACE("[BitmapFont] Missing character: " + std::to_string(code));
        } else {
          // Only whitespace that has a glyph gets here, so a space missing from the font is no
          // place to wrap.
          if (code == CHAR_SPACE || code == CHAR_TAB) lastWhiteSpace = i;
          // At the start of a line lastCharID is -1, so no ordinary pair applies. A missing
          // character leaves it unchanged, and the next glyph is kerned against the last one
          // placed.
          if (kerning) penX += glyph->getKerning(lastCharID);
          const CharLocationPtr location = CharLocation::instanceFromPool(glyph);
          location->x = glyph->get_xOffset() + penX;
          location->y = glyph->get_yOffset() + penY;
          line->push_back(location);
          penX += glyph->get_xAdvance();
          lastCharID = code;
          if (location->x + glyph->get_width() > containerWidth) {
            // With shrinking, a word is never split: the pass fails.
            if (autoScale && lastWhiteSpace == -1) break;
            // Step back to the last whitespace, or by one glyph if the line has none. In "ab cd"
            // with d (index 4) overflowing, the space is at 2, so moved is 2, the line keeps "ab "
            // and i returns to 2; the next line starts at c.
            const int moved = lastWhiteSpace == -1 ? 1 : i - lastWhiteSpace;
            line->resize(line->size() > static_cast<std::size_t>(moved) ? line->size() - moved : 0);
            // A single glyph wider than the box would be taken back and tried again forever, so
            // the pass ends here.
            if (line->empty()) break;
            i -= moved;
            lineFull = true;
          }
        }
        // Tested before lineFull, so a break at the very end of the text opens no further line.
        if (i == count - 1) {
          sLines.push_back(line);
          finished = true;
        } else if (lineFull) {
          sLines.push_back(line);
          // The whitespace at the wrap is removed so that it does not count in the alignment.
          // sLines holds the same vector, so popping after the push still changes the stored line.
          if (lastWhiteSpace == i) line->pop_back();
          // The next line has to fit in full. With line height 14 and container height 30, the
          // second line needs 28 and fits, but a third would need 42, so the pass ends unfinished.
          if (penY + 2 * mLineHeight > containerHeight) break;
          line = CharLocation::vectorFromPool();
          penX = 0;
          penY += mLineHeight;
          lastWhiteSpace = -1;
          lastCharID = -1;
        }
      }
    }
    return finished;
  };

  // These marks limit giveBackSince to what this call borrows; earlier layouts still on loan keep
  // their locations.
  const std::size_t loanedInstances = CharLocation::sInstanceLoan.size();
  const std::size_t loanedVectors = CharLocation::sVectorLoan.size();
  if (!pass(fontSize) && autoScale && fontSize > 3 && std::isfinite(fontSize)) {
    // Shrinking goes down in whole units from the given size until the text
    // fits, the last size tried being the first one not above 3. The sizes
    // tried are lowest + m for whole m; the largest that fits is found by
    // halving the range of m, so a huge size takes a few dozen passes
    // instead of one per unit. A discarded pass gives its locations back.
    const double fraction = fontSize - std::floor(fontSize);
    // Size 20 gives lowest 3 and 17 steps; size 10.5 gives lowest 2.5 and 8 steps, ending at 2.5.
    const double lowest = fraction > 0 ? 2 + fraction : 3;
    // fails starts at the given size, which has just failed. fits starts at the lowest size, which
    // is accepted without a test. Halving relies on every size below a fitting one fitting too.
    double fits = 0, fails = std::round(fontSize - lowest);
    while (fails - fits > 1) {
      const double mid = std::floor(fits + (fails - fits) / 2);
      // For huge sizes a double can no longer represent a whole number between the two bounds, and
      // without this the loop would not end.
      if (mid <= fits || mid >= fails) break;
      giveBackSince(loanedInstances, loanedVectors);
      if (pass(lowest + mid)) fits = mid;
      else fails = mid;
    }
    giveBackSince(loanedInstances, loanedVectors);
    // The last size tried may have failed, so the chosen one is laid out again to make sLines,
    // scale and penY match it. If even the lowest size does not fit, the lines that did are used.
    pass(lowest + fits);
  }

  // Borrowed after the last giveBackSince, which would otherwise have taken it back.
  CharLocationList result = CharLocation::vectorFromPool();
  const double bottom = penY + mLineHeight;
  // Any other vAlign leaves 0, which is the top; xOffset below treats hAlign the same way, as
  // left.
  int yOffset = 0;
  if (vAlign == VAlign::BOTTOM)
    yOffset = rt::Std::toInt(containerHeight - bottom);
  else if (vAlign == VAlign::CENTER)
    yOffset = rt::Std::toInt((containerHeight - bottom) * 0.5);
  for (const CharLocationList& line : sLines) {
    if (line->empty()) continue;
    const CharLocation& last = *line->back();
    // Recovers the pen position after the last glyph. With x 50, xOffset 2 and xAdvance 10 this is
    // 58, so centering in a width of 100 shifts the line by 21.
    const double right = last.x - last.char_->get_xOffset() + last.char_->get_xAdvance();
    int xOffset = 0;
    if (hAlign == HAlign::RIGHT)
      xOffset = rt::Std::toInt(containerWidth - right);
    else if (hAlign == HAlign::CENTER)
      xOffset = rt::Std::toInt((containerWidth - right) * 0.5);
    for (const CharLocationPtr& location : *line) {
      // The font's offsets are added before scaling, so they are in font units: an mOffsetX of 3
      // at scale 2 moves the text by 6.
      location->x = (location->x + xOffset + mOffsetX) * scale;
      location->y = (location->y + yOffset + mOffsetY) * scale;
      location->scale = scale;
      // Glyphs without an area, such as a typical space, have done their part in the spacing and
      // would only give empty quads.
      if (location->char_->get_width() > 0 && location->char_->get_height() > 0) result->push_back(location);
    }
  }
  return result;
}

void BitmapFont::fillBatched(const core::base::FloatList& vertexData, const core::base::IndexList& indexData,
                             double width, double height, std::string_view text, double fontSize,
                             std::string_view hAlign, std::string_view vAlign, bool autoScale, bool kerning,
                             double letterSpacing) {
  // The pools get everything back, also when a step below fails.
  auto recharge = rt::onExit([] { CharLocation::rechargePool(); });
  const CharLocationList locations =
      arrangeChars(width, height, text, fontSize, hAlign, vAlign, autoScale, kerning, letterSpacing);
  std::vector<double>& vertices = rt::deref(vertexData);
  std::vector<std::uint32_t>& indices = rt::deref(indexData);
  // Cleared before the early return, so a text with nothing to draw leaves empty lists and not the
  // previous quads.
  vertices.clear();
  indices.clear();
  if (locations->empty()) return;
  const auto& texture = rt::deref(rt::deref(mFontMaterial).get_texture());
  const double textureWidth = texture.get_width(), textureHeight = texture.get_height();
  std::uint32_t first = 0;
  for (const CharLocationPtr& location : *locations) {
    const BitmapChar& glyph = *location->char_;
    const double s = location->scale, x = location->x, y = location->y;
    const double right = x + s * glyph.get_width(), lower = y + glyph.get_height() * s;
    // Texture pixels become fractions of the texture: a glyph at x 64, 32 wide, in a texture 256
    // wide runs from 0.25 to 0.375.
    const double uL = glyph.get_x() / textureWidth, uR = (glyph.get_x() + glyph.get_width()) / textureWidth;
    const double vT = glyph.get_y() / textureHeight, vB = (glyph.get_y() + glyph.get_height()) / textureHeight;
    // Two triangles share the diagonal from corner 0 to corner 2. The second glyph uses 4, 5, 6
    // and 4, 6, 7.
    for (std::uint32_t index : {first, first + 1, first + 2, first, first + 2, first + 3}) indices.push_back(index);
    // The corners run lower left, upper left, upper right, lower right, and the indices above
    // depend on this order. Box x goes into value 0, box y into value 2, and the texture
    // coordinates into values 9 and 10.
    const double corners[4][4] = {{x, lower, uL, vB}, {x, y, uL, vT}, {right, y, uR, vT}, {right, lower, uR, vB}};
    for (const auto& c : corners)
      vertices.insert(vertices.end(), {c[0], 0, c[1], 0, 0, 0, 0, 0, 0, c[2], c[3], 0, 0});
    first += 4;
  }
}

materials::TextureMaterialPtr BitmapFont::getMaterialClone() const {
  const auto& material = rt::deref(mFontMaterial);
  return std::make_shared<materials::TextureMaterial>(material.get_texture(), material.get_smooth(),
                                                      material.get_repeat(), material.get_mipmap());
}

void BitmapFont::dispose() {
  if (mFontMaterial) mFontMaterial->dispose();
}

namespace {

BitmapFont& font(rt::Object* o) { return *static_cast<BitmapFont*>(o); }
std::string textArg(rt::DynamicArgs a, std::size_t i) { return i < a.size() && a[i].isString() ? a[i].asString() : std::string(); }
// An explicit null counts as a missing argument here and in flagArg.
double numberArg(rt::DynamicArgs a, std::size_t i, double absent) {
  return i < a.size() && !a[i].isNull() ? a[i].asFloat() : absent;
}
bool flagArg(rt::DynamicArgs a, std::size_t i, bool absent) { return i < a.size() && !a[i].isNull() ? a[i].asBool() : absent; }
std::string alignArg(rt::DynamicArgs a, std::size_t i) {
  return i < a.size() && a[i].isString() ? a[i].asString() : std::string(HAlign::CENTER);
}

}  // namespace

QN_REGISTER_CLASS(BitmapFont, "q3d.textfield.BitmapFont", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<BitmapFont::TextureMaterialPtr, rt::Xml::Ptr>(rt::declared, rt::declared);
  c.staticField("NATIVE_SIZE", &BitmapFont::NATIVE_SIZE);
  c.constants({{"MINI", BitmapFont::MINI}});
  c.staticField("CHAR_SPACE", &BitmapFont::CHAR_SPACE);
  c.staticField("CHAR_TAB", &BitmapFont::CHAR_TAB);
  c.staticField("CHAR_NEWLINE", &BitmapFont::CHAR_NEWLINE);
  c.staticField("CHAR_CARRIAGE_RETURN", &BitmapFont::CHAR_CARRIAGE_RETURN);
  c.method("parseFontXml", &BitmapFont::parseFontXml);
  c.method("getChar", &BitmapFont::getChar);
  c.method("addChar", &BitmapFont::addChar);
  c.method("getCharIDs", &BitmapFont::getCharIDs);
  c.method("hasChars", &BitmapFont::hasChars);
  // The locations are still on loan when the script gets them, so it has to call
  // CharLocation.rechargePool when done.
  c.methodFn("arrangeChars", 9, [](rt::Object* o, rt::DynamicArgs a) {
    const CharLocationList list =
        font(o).arrangeChars(numberArg(a, 0, 0), numberArg(a, 1, 0), textArg(a, 2), numberArg(a, 3, BitmapFont::NATIVE_SIZE),
                             alignArg(a, 4), alignArg(a, 5), flagArg(a, 6, true), flagArg(a, 7, true), numberArg(a, 8, 0));
    return rt::Conv<std::vector<CharLocationPtr>>::to(*list);
  });
  // Fills the two arrays given (a script's vertex and index lists).
  c.methodFn("fillBatched", 11, [](rt::Object* o, rt::DynamicArgs a) {
    rt::Array* vertexArray = a.size() > 0 ? a[0].asArray() : nullptr;
    rt::Array* indexArray = a.size() > 1 ? a[1].asArray() : nullptr;
    auto vertices = std::make_shared<std::vector<double>>();
    auto indices = std::make_shared<std::vector<std::uint32_t>>();
    // A missing array is passed on as a null list, so that rt::deref in fillBatched fails before
    // the array pointers are used below.
    font(o).fillBatched(vertexArray ? vertices : nullptr, indexArray ? indices : nullptr, numberArg(a, 2, 0),
                        numberArg(a, 3, 0), textArg(a, 4), numberArg(a, 5, BitmapFont::NATIVE_SIZE), alignArg(a, 6),
                        alignArg(a, 7), flagArg(a, 8, true), flagArg(a, 9, true), numberArg(a, 10, 0));
    // The script's arrays are written only after fillBatched has returned, so a failure inside it
    // leaves them as they were.
    vertexArray->items.assign(vertices->begin(), vertices->end());
    indexArray->items.clear();
    for (std::uint32_t i : *indices) indexArray->items.emplace_back(static_cast<int>(i));
    return rt::Dynamic();
  });
  c.fills({0, 1});
  c.method("getMaterialClone", &BitmapFont::getMaterialClone);
  c.method("dispose", &BitmapFont::dispose);
  c.prop("name", &BitmapFont::get_name);
  c.prop("size", &BitmapFont::get_size);
  c.prop("lineHeight", &BitmapFont::get_lineHeight, &BitmapFont::set_lineHeight);
  c.prop("baseline", &BitmapFont::get_baseline, &BitmapFont::set_baseline);
  c.prop("offsetX", &BitmapFont::get_offsetX, &BitmapFont::set_offsetX);
  c.prop("offsetY", &BitmapFont::get_offsetY, &BitmapFont::set_offsetY);
  c.prop("fontMaterial", &BitmapFont::get_fontMaterial);
  // The font's own fields, read-only; the glyphs by their id (as text).
  struct Reach : BitmapFont {
    using BitmapFont::mBaseline;
    using BitmapFont::mChars;
    using BitmapFont::mFontMaterial;
    using BitmapFont::mLineHeight;
    using BitmapFont::mName;
    using BitmapFont::mOffsetX;
    using BitmapFont::mOffsetY;
    using BitmapFont::mSize;
  };
  c.prop("mBaseline", [](BitmapFont* o) { return o->*&Reach::mBaseline; });
  c.propFn("mChars", [](rt::Object* o) {
    auto chars = std::make_shared<rt::Record>();
    for (const auto& [id, ch] : static_cast<BitmapFont*>(o)->*&Reach::mChars) chars->set(std::to_string(id), rt::Dynamic::fromObject(ch));
    return rt::Dynamic::fromObject(chars);
  });
  c.prop("mFontMaterial", [](BitmapFont* o) { return o->*&Reach::mFontMaterial; });
  c.prop("mLineHeight", [](BitmapFont* o) { return o->*&Reach::mLineHeight; });
  c.prop("mName", [](BitmapFont* o) { return o->*&Reach::mName; });
  c.prop("mOffsetX", [](BitmapFont* o) { return o->*&Reach::mOffsetX; });
  c.prop("mOffsetY", [](BitmapFont* o) { return o->*&Reach::mOffsetY; });
  c.prop("mSize", [](BitmapFont* o) { return o->*&Reach::mSize; });
  c.staticProp("sLines", +[]() {
    auto lines = std::make_shared<rt::Array>();
    for (const CharLocationList& line : BitmapFont::sLines)
    lines->items.push_back(line ? rt::Conv<std::vector<CharLocationPtr>>::to(*line) : rt::Dynamic());
    return rt::Dynamic::fromObject(lines);
  });
}

}  // namespace q3d::textfield
