/*
 * Stores the metrics and kernings of one glyph and exposes both to scripts. The constructor sets
 * the metrics, and addKerning fills a map that getKerning reads during layout. The map is keyed by
 * the preceding character, so the glyph on the right of a pair holds the amount.
 */
#include "q3d/textfield/BitmapChar.h"

#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Record.h"

namespace q3d::textfield {

BitmapChar::BitmapChar(int id, double x, double y, double width, double height, double xOffset, double yOffset,
                       double xAdvance)
    : mCharID(id),
      mXOffset(xOffset),
      mYOffset(yOffset),
      mXAdvance(xAdvance),
      mX(x),
      mY(y),
      mWidth(width),
      mHeight(height) {}

void BitmapChar::addKerning(int charID, double amount) {
  // Most of the work is saved for glyphs without pairs: the map exists only once there is an
  // entry, so every reader has to test the pointer first.
  if (!mKernings) mKernings = std::make_unique<std::map<int, double>>();
  (*mKernings)[charID] = amount;
}

double BitmapChar::getKerning(int charID) const {
  if (!mKernings) return 0;
  // find is used because operator[] would insert an entry and cannot be called on a const map.
  auto found = mKernings->find(charID);
  return found == mKernings->end() ? 0 : found->second;
}

QN_REGISTER_CLASS(BitmapChar, "q3d.textfield.BitmapChar", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<int, double, double, double, double, double, double, double>(
      rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared);
  c.method("addKerning", &BitmapChar::addKerning);
  c.method("getKerning", &BitmapChar::getKerning);
  c.prop("charID", &BitmapChar::get_charID);
  c.prop("xOffset", &BitmapChar::get_xOffset);
  c.prop("yOffset", &BitmapChar::get_yOffset);
  c.prop("xAdvance", &BitmapChar::get_xAdvance);
  c.prop("x", &BitmapChar::get_x);
  c.prop("y", &BitmapChar::get_y);
  c.prop("width", &BitmapChar::get_width);
  c.prop("height", &BitmapChar::get_height);
  // The glyph's own fields, read-only; the kernings by the previous glyph's id (as text).
  struct Reach : BitmapChar {
    using BitmapChar::mCharID;
    using BitmapChar::mHeight;
    using BitmapChar::mKernings;
    using BitmapChar::mWidth;
    using BitmapChar::mX;
    using BitmapChar::mXAdvance;
    using BitmapChar::mXOffset;
    using BitmapChar::mY;
    using BitmapChar::mYOffset;
  };
  // Reach only re-exports the protected members. A pointer formed through it still has type member
  // of BitmapChar, so it applies to a plain BitmapChar, and no Reach object is needed.
  c.prop("mCharID", [](BitmapChar* o) { return o->*&Reach::mCharID; });
  c.prop("mHeight", [](BitmapChar* o) { return o->*&Reach::mHeight; });
  c.prop("mWidth", [](BitmapChar* o) { return o->*&Reach::mWidth; });
  c.prop("mX", [](BitmapChar* o) { return o->*&Reach::mX; });
  c.prop("mXAdvance", [](BitmapChar* o) { return o->*&Reach::mXAdvance; });
  c.prop("mXOffset", [](BitmapChar* o) { return o->*&Reach::mXOffset; });
  c.prop("mY", [](BitmapChar* o) { return o->*&Reach::mY; });
  c.prop("mYOffset", [](BitmapChar* o) { return o->*&Reach::mYOffset; });
  // Null stands for no kernings at all. Otherwise a new record is built on each read, so changing
  // it does not alter the glyph.
  c.propFn("mKernings", [](rt::Object* o) -> rt::Dynamic {
    const auto& kernings = static_cast<BitmapChar*>(o)->*&Reach::mKernings;
    if (!kernings) return rt::Dynamic();
    auto out = std::make_shared<rt::Record>();
    for (const auto& [id, amount] : *kernings) out->set(std::to_string(id), rt::Dynamic(amount));
    return rt::Dynamic::fromObject(out);
  });
}

}  // namespace q3d::textfield
