/*
 * Builds id strings from random hex digits and the system clock, and turns a hex digit back into
 * its value. The digits come from a shared table of character codes, which is also readable by
 * name.
 */
#include "q3d/library/utils/IDUtil.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "rt/Bind.h"
#include "rt/Std.h"

namespace q3d::library::utils {

const std::vector<int> IDUtil::ALPHA_CHAR_CODES = {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 65, 66, 67, 68, 69, 70};

std::string IDUtil::createUID() {
  auto randomDigit = [] {
    return static_cast<char>(ALPHA_CHAR_CODES[static_cast<std::size_t>(rt::Std::random(16))]);
  };
  std::string uid;
  uid.reserve(36);
  for (int i = 0; i < 8; ++i) uid += randomDigit();
  for (int group = 0; group < 3; ++group) {
    uid += '-';
    for (int i = 0; i < 4; ++i) uid += randomDigit();
  }
  uid += '-';
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  // Eight digits and the terminating zero.
  char clock[9];
  // The cast keeps the low 32 bits, which wrap after about 49.7 days; the zero padding holds the
  // field at eight digits, so the id is always 36 long.
  std::snprintf(clock, sizeof clock, "%08X", static_cast<std::uint32_t>(ms.count()));
  uid += clock;
  for (int i = 0; i < 4; ++i) uid += randomDigit();
  return uid;
}

int IDUtil::getDigit(const std::string& hex) {
  // Letters are handled here only when they stand alone: "F" gives 15, while "7" goes on to
  // parseInt.
  if (hex.size() == 1) {
    char ch = hex[0];
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  }
  rt::Dynamic value = rt::Std::parseInt(hex);
  return value.isNull() ? 0 : value.asInt();
}

QN_REGISTER_CLASS(IDUtil, "q3d.library.utils.IDUtil", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticMethod("createUID", &IDUtil::createUID);
  c.staticMethod("getDigit", &IDUtil::getDigit);
  c.staticProp("ALPHA_CHAR_CODES", +[] { return IDUtil::ALPHA_CHAR_CODES; });
}

}  // namespace q3d::library::utils
