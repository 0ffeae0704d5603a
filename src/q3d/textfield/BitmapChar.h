#pragma once

#include <map>
#include <memory>

#include "rt/Object.h"

namespace q3d::textfield {

// One glyph of a bitmap font: its rectangle in the font texture, where it
// sits relative to the pen, how far it moves the pen, and the kerning
// against the characters that may precede it. All in texture pixels.
class BitmapChar : public rt::Object {
  QN_OBJECT(BitmapChar)
 public:
  explicit BitmapChar(int id = 0, double x = 0, double y = 0, double width = 0, double height = 0, double xOffset = 0,
                      double yOffset = 0, double xAdvance = 0);

  // The amount is added to the pen before this glyph when `charID`
  // precedes it; a later call for the same code replaces it.
  void addKerning(int charID, double amount);
  // 0 for a code without an entry.
  double getKerning(int charID) const;

  int get_charID() const { return mCharID; }
  double get_xOffset() const { return mXOffset; }
  double get_yOffset() const { return mYOffset; }
  double get_xAdvance() const { return mXAdvance; }
  double get_x() const { return mX; }
  double get_y() const { return mY; }
  double get_width() const { return mWidth; }
  double get_height() const { return mHeight; }

 protected:
  int mCharID;
  double mXOffset;
  double mYOffset;
  double mXAdvance;
  std::unique_ptr<std::map<int, double>> mKernings;  // none until the first addKerning
  double mX;
  double mY;
  double mWidth;
  double mHeight;
};

using BitmapCharPtr = std::shared_ptr<BitmapChar>;

}  // namespace q3d::textfield
