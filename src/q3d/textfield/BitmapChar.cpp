#include "q3d/textfield/BitmapChar.h"

#include "rt/Bind.h"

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
  if (!mKernings) mKernings = std::make_unique<std::map<int, double>>();
  (*mKernings)[charID] = amount;
}

double BitmapChar::getKerning(int charID) const {
  if (!mKernings) return 0;
  auto found = mKernings->find(charID);
  return found == mKernings->end() ? 0 : found->second;
}

QN_REGISTER_CLASS(BitmapChar, "q3d.textfield.BitmapChar", rt::Object) {
  c.ctor<int, double, double, double, double, double, double, double>(0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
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
}

}  // namespace q3d::textfield
