#pragma once

#include <string>
#include <string_view>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {

// JSON reader and writer over dynamic values.
//
// Reading: objects become records that keep their members' order, arrays
// become arrays, integers without fraction or exponent that fit in 32 bits
// become Int and every other number Float. Malformed text throws an rt::Error
// naming the line and column; nesting deeper than MAX_DEPTH is refused.
//
// Writing: compact unless `space` is given, in which case every level is
// indented by one more copy of it. Floats print with up to 15 significant
// digits; NaN, the infinities and function values write null. A List writes
// as an array of its items, first to last. Other program objects
// write their data fields in declaration order. A replacer, when given, is
// called as replacer(key, value) for every value (key "" for the top, the
// index for array items) and its result is written instead.
class Json : public Object {
  QN_OBJECT(Json)
 public:
  static constexpr int MAX_DEPTH = 1000;

  static Dynamic parse(std::string_view text);
  static std::string stringify(const Dynamic& value, const Dynamic& replacer = Dynamic(),
                               std::string_view space = {});
};

}  // namespace rt
