#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rt/Object.h"

namespace rt {

// Character-based operations on UTF-8 text, and a buffer that collects
// characters. Positions and lengths here count code points; a byte that does
// not start a well-formed sequence counts as one character, U+FFFD.
class Utf8 : public Object {
  QN_OBJECT(Utf8)
 public:
  static constexpr uint32_t REPLACEMENT = 0xFFFD;
  static constexpr uint32_t MAX_CODE_POINT = 0x10FFFF;

  explicit Utf8(int size = 0);
  void addChar(int code);  // throws "Invalid char code" outside 0..0x10FFFF
  std::string toString() const override { return buffer_; }

  // Each byte of a Latin-1 text becomes its character.
  static std::string encode(std::string_view latin1);
  // The reverse; characters above U+00FF become "?".
  static std::string decode(std::string_view utf8);
  static void iter(std::string_view text, const std::function<void(int)>& chars);
  // Code point of the character at a character index; empty when out of range.
  static std::optional<int> charCodeAt(std::string_view text, int index);
  static bool validate(std::string_view text);
  static int length(std::string_view text);
  // Compares by code point: -1, 0 or 1.
  static int compare(std::string_view a, std::string_view b);
  // Up to len characters from the character position pos (both clamped to the text).
  static std::string sub(std::string_view text, int pos, int len);

  // Appends the UTF-8 form of a code point 0..0x10FFFF (surrogates included,
  // as the run time's fromCharCode writes them); false for any other number.
  static bool appendCodePoint(std::string& out, int64_t code);
  // Decodes the character that starts at byte pos (pos < text.size()) into
  // code; returns its byte length, 1 for an ill-formed byte.
  static size_t decodeAt(std::string_view text, size_t pos, uint32_t& code);
  // Byte offset of the character index (clamped to the text's byte length).
  static size_t byteOffset(std::string_view text, size_t charIndex);

 private:
  std::string buffer_;
};

}  // namespace rt
