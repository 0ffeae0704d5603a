#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class ClassInfo;

// Base64 with the standard alphabet.
class Base64 {
 public:
  static const ClassInfo& staticClass();

  static constexpr std::string_view CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  // complement adds the closing "=" characters; recorded drawing commands
  // are written without them.
  static std::string encode(std::span<const uint8_t> bytes, bool complement = true);
  static std::string encode(std::string_view bytes, bool complement = true);
  // Accepts text with or without the closing "="; any character outside the
  // alphabet, or a length no encoder writes, is an error.
  static std::vector<uint8_t> decode(std::string_view text);
};

}  // namespace rt
