#pragma once

#include <string>
#include <string_view>

#include "rt/Dynamic.h"

namespace rt {

class ClassInfo;

// The number and text rules the whole system shares.
class Std {
 public:
  static std::string string(const Dynamic& v) { return v.toString(); }
  // Up to 15 significant digits; integral values print without a fraction.
  static std::string floatToString(double v);
  // Reads a number as strtod does from the start of the text; NaN when none.
  static double parseFloat(std::string_view s);
  // Optional sign and "0x"; null when the text starts with no digit.
  static Dynamic parseInt(std::string_view s);
  // Truncates toward zero; NaN and infinities give 0.
  static int toInt(double v);
  // Whether v is an instance of c or of a subclass; also the built-in
  // classes "String", "Int", "Float", "Bool", "Array" and "Dynamic".
  static bool is(const Dynamic& v, const ClassInfo& c);
  static int random(int max);
};

// Class records of the built-in value kinds, for Std::is and reflection.
struct BuiltinClasses {
  static const ClassInfo& String();
  static const ClassInfo& Int();
  static const ClassInfo& Float();
  static const ClassInfo& Bool();
  static const ClassInfo& DynamicClass();
};

}  // namespace rt
