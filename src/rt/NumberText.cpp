/*
 * Turns text into numbers and numbers into text without regard to the process locale. The
 * floating-point readers go through strtod_l with one shared "C" locale and differ in what they
 * accept around the number and in how they report failure. Integers are read by a loop of their
 * own in unsigned arithmetic, and the way back to text uses to_chars.
 */
#include "rt/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace rt {

namespace {

// strtod follows LC_NUMERIC; the system's numbers always use a point.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return locale;
}

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// strtod gives 0 both for "0" and for text that holds no number, so `any` tells them apart by
// whether the end pointer moved.
double readLeadingFloat(std::string_view text, bool& any) {
  std::string copy(text);  // strtod needs a terminated text
  char* end = nullptr;
  double value = strtod_l(copy.c_str(), &end, cLocale());
  any = end != copy.c_str();
  return value;
}

}  // namespace

double NumberText::parseFloat(std::string_view text) {
  bool any = false;
  double value = readLeadingFloat(text, any);
  return any ? value : std::nan("");
}

std::optional<double> NumberText::parseFloatOrNull(std::string_view text) {
  bool any = false;
  double value = readLeadingFloat(text, any);
  if (!any || std::isnan(value)) return std::nullopt;
  return value;
}

std::optional<double> NumberText::parseWholeNumber(std::string_view text) {
  // Each spelling of infinity and NaN has an n, and no decimal or hexadecimal number has one. A
  // number too large, such as "1e999", still comes back as infinity.
  if (text.find_first_of("nN") != std::string_view::npos) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = strtod_l(copy.c_str(), &end, cLocale());
  if (end == copy.c_str()) return std::nullopt;
  std::size_t at = static_cast<std::size_t>(end - copy.c_str());
  while (at < copy.size() && isCSpace(copy[at])) ++at;
  if (at != copy.size()) return std::nullopt;
  return value;
}

std::optional<int32_t> NumberText::parseInt(std::string_view text) {
  // Unsigned, so that overflow wraps: "4294967297" gives 1.
  uint32_t value = 0;
  size_t digits = 0;
  // A sign or space before the prefix leads to the decimal branch, where "-0x10" stops at the x
  // and gives 0.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    for (size_t i = 2; i < text.size(); ++i, ++digits) {
      int d = hexDigit(text[i]);
      if (d < 0) break;
      value = value * 16 + uint32_t(d);
    }
  } else {
    size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
      value = value * 10 + uint32_t(text[i] - '0');
    if (negative) value = 0u - value;
  }
  if (digits == 0) return std::nullopt;
  return int32_t(value);
}

std::string NumberText::floatToString(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // to_chars with a precision is printf's %.15g in the "C" locale.
  char buffer[32];
  // Fifteen digits with sign, point and exponent fit the buffer; 0.1 + 0.2 gives "0.3".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

int32_t NumberText::toInt(double value) {
  if (!std::isfinite(value)) return 0;
  double truncated = std::trunc(value);
  if (truncated >= -2147483648.0 && truncated <= 2147483647.0) return int32_t(truncated);
  // fmod keeps the sign, hence the shift below: -3e9 becomes 1294967296, while 3e9 becomes
  // -1294967296 in the last cast.
  double wrapped = std::fmod(truncated, 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  return int32_t(uint32_t(wrapped));
}

}  // namespace rt
