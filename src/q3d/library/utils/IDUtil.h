#pragma once

#include <string>
#include <vector>

#include "rt/Object.h"

namespace q3d::library::utils {

// Unique ids for the assets a library holds.
class IDUtil : public rt::Object {
  QN_OBJECT(IDUtil)
 public:
  // The codes of "0123456789ABCDEF".
  static const std::vector<int> ALPHA_CHAR_CODES;

  // 36 characters: 8, 4, 4 and 4 random hex digits joined by "-", then "-",
  // the low 32 bits of the clock's milliseconds in 8 hex digits and 4 more
  // random digits. Upper case.
  static std::string createUID();
  // "a"-"f" (either case) give 10-15; anything else is read as an integer, 0 without digits.
  static int getDigit(const std::string& hex);
};

}  // namespace q3d::library::utils
