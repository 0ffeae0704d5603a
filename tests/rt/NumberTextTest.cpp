/*
 * Pins how text is read as numbers, how a double is written as text, and how it is cut to a 32-bit
 * integer. Tables of literal inputs and results drive the checks, apart from the locale test,
 * which changes state of the whole process and puts it back. Text without a number comes back as
 * NaN or as nullopt, by the return type.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "rt/NumberText.h"

using rt::NumberText;

TEST(NumberText, ParseFloatReadsLikeStrtod) {
  struct Case {
    const char* text;
    double value;
  };
  // The longest prefix that reads as a number counts: "1e+" lacks exponent digits, so only its 1
  // is taken.
  const Case cases[] = {
      {"1e3", 1000},        {"  -2.5xyz", -2.5}, {"10px", 10},  {"+.5", 0.5},  {"1e", 1},
      {"1e+", 1},           {"0x10", 16},        {"12pt", 12},  {"\t\n7", 7},  {"-0", -0.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText::parseFloat(c.text), c.value) << c.text;
  EXPECT_EQ(NumberText::parseFloat("inf"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(NumberText::parseFloat("-Infinity"), -std::numeric_limits<double>::infinity());
  for (const char* none : {"", "abc", "-", ".", "e5", " ", "px10"}) EXPECT_TRUE(std::isnan(NumberText::parseFloat(none))) << none;
  EXPECT_TRUE(std::isnan(NumberText::parseFloat("nan")));

  // Here the text "nan" gives nullopt too, just like text without a number.
  EXPECT_EQ(NumberText::parseFloatOrNull("1e3"), 1000.0);
  EXPECT_EQ(NumberText::parseFloatOrNull("nan"), std::nullopt);
  EXPECT_EQ(NumberText::parseFloatOrNull("abc"), std::nullopt);
}

TEST(NumberText, ParseFloatIgnoresTheProcessLocale) {
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string that the pointer
  // names.
  std::string restore = saved ? saved : "C";
  // A locale whose decimal separator is a comma, when the machine has one.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    EXPECT_EQ(NumberText::parseFloat("1.5"), 1.5);
    EXPECT_EQ(NumberText::floatToString(1.5), "1.5");
  }
  std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST(NumberText, ParseInt) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // A hex prefix counts only at the very start: " 0x10" and "-0x10" stop at the x and give 0.
  // Large values wrap to 32 bits, so 4294967297, which is 2^32 + 1, gives 1.
  const Case cases[] = {
      {"0x1F", 31},          {"0X1f", 31},         {"  -12abc", -12},       {"+7", 7},
      {"42", 42},            {"3.9", 3},           {"abc", std::nullopt},   {"", std::nullopt},
      {"-", std::nullopt},   {"0x", std::nullopt}, {"0xZ", std::nullopt},   {" 0x10", 0},
      {"-0x10", 0},          {"0xFFFFFFFF", -1},   {"4294967297", 1},       {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText::parseInt(c.text), c.value) << c.text;
}

TEST(NumberText, FloatToTextHasUpTo15SignificantDigits) {
  struct Case {
    double value;
    const char* text;
  };
  // Rounding to 15 digits hides binary noise: 0.1 + 0.2 is 0.30000000000000004 and prints as 0.3.
  const Case cases[] = {
      {1, "1"},         {1.25, "1.25"},     {0.5, "0.5"},          {100, "100"},          {1e20, "1e+20"},
      {1e21, "1e+21"},  {0.0015, "0.0015"}, {1e-7, "1e-07"},       {0.1 + 0.2, "0.3"},    {-3.75, "-3.75"},
      {123456789012345678.0, "1.23456789012346e+17"},               {2147483648.0, "2147483648"},
      {std::nan(""), "NaN"}, {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText::floatToString(c.value), c.text) << c.text;
}

TEST(NumberText, ToIntTruncatesAndWraps) {
  struct Case {
    double value;
    int32_t result;
  };
  // The fraction goes first, toward zero, then the rest wraps modulo 2^32. 1e300 is a multiple of
  // 2^32 as a double, hence 0.
  const Case cases[] = {
      {3.9, 3},           {-3.9, -3},          {0, 0},           {2147483647.5, 2147483647}, {-2147483648.9, INT32_MIN},
      {2147483648.0, INT32_MIN}, {4294967296.0 + 5, 5}, {-4294967296.0 - 5, -5},
      {std::nan(""), 0}, {INFINITY, 0},        {-INFINITY, 0},   {1e300, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText::toInt(c.value), c.result) << c.value;
}
