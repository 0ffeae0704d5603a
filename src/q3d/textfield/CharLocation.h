#pragma once

#include <memory>
#include <vector>

#include "q3d/textfield/BitmapChar.h"

namespace q3d::textfield {

class CharLocation;
using CharLocationPtr = std::shared_ptr<CharLocation>;
using CharLocationList = std::shared_ptr<std::vector<CharLocationPtr>>;

// One placed glyph of a layout: the glyph, the top-left corner of its
// rectangle and its scale. Locations and the vectors of a layout come from
// class-wide pools and go back all at once (rechargePool), so that laying a
// text out again allocates nothing once the pools are warm. Main thread only.
class CharLocation : public rt::Object {
  QN_OBJECT(CharLocation)
 public:
  explicit CharLocation(const BitmapCharPtr& bitmapChar = nullptr) : char_(bitmapChar) {}

  CharLocation* reset(const BitmapCharPtr& bitmapChar) {
    char_ = bitmapChar;
    return this;
  }
  const BitmapCharPtr& getChar() const { return char_; }

  // A location on loan, with its glyph set; a reused one keeps its old x, y
  // and scale.
  static CharLocationPtr instanceFromPool(const BitmapCharPtr& bitmapChar);
  // An empty vector on loan.
  static CharLocationList vectorFromPool();
  // Every loaned location (its glyph cleared) and vector (emptied) is free
  // again; the next takes come out in the order of the earlier ones.
  static void rechargePool();

  static std::vector<CharLocationPtr> sInstancePool;
  static std::vector<CharLocationPtr> sInstanceLoan;
  static std::vector<CharLocationList> sVectorPool;
  static std::vector<CharLocationList> sVectorLoan;

  BitmapCharPtr char_;
  double scale = 0;
  double x = 0;
  double y = 0;
};

}  // namespace q3d::textfield
