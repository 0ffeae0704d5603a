#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// The one set of rules by which numbers become text and text becomes numbers,
// everywhere in the system: settings, documents, scripts and the Lua API.
class NumberText {
 public:
  // Reads the longest leading number as C's strtod does in the "C" locale
  // (leading white space, sign, decimal or hexadecimal digits, exponent,
  // "inf", "infinity", "nan"); the rest of the text is ignored. NaN when the
  // text does not start with a number.
  static double parseFloat(std::string_view text);

  // Like parseFloat, but empty when nothing was read or the value read is NaN.
  static std::optional<double> parseFloatOrNull(std::string_view text);

  // The text as a script's arithmetic reads it: a decimal or hexadecimal
  // number with nothing but white space around it ("inf" and "nan" are no
  // numbers). Empty otherwise.
  static std::optional<double> parseWholeNumber(std::string_view text);

  // "0x"/"0X" at the very start: the rest is unsigned hexadecimal; otherwise
  // decimal after optional white space and sign. Reading stops at the first
  // character that does not belong to the number; the value wraps to 32 bits.
  // Empty when no digit was read.
  static std::optional<int32_t> parseInt(std::string_view text);

  // "%.15g" (no ".0" on integral values, exponent form for large and small
  // magnitudes), with "NaN", "Infinity" and "-Infinity" for the special values.
  static std::string floatToString(double value);

  // Truncates toward zero and wraps into 32 bits; NaN and the infinities give 0.
  static int32_t toInt(double value);
};

}  // namespace rt
