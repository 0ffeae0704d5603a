#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "nme/utils/ByteArray.h"
#include "rt/Object.h"

namespace q3d::loaders::parsers::utils {

// A parser's input (text, bytes, or a class whose instances are the bytes)
// as bytes or as text.
class ParserUtil : public rt::Object {
  QN_OBJECT(ParserUtil)
 public:
  // The byte array itself (its position untouched), or a new instance of a
  // class value when that is one; null for anything else.
  static nme::utils::ByteArrayPtr toByteArray(const rt::Dynamic& data);
  // The first `length` characters of a text or bytes of a byte array (read
  // from position 0, leaving the position after them); 0 means all. Null
  // for data of any other kind.
  // Whether a file extension is `wanted` (lower case), whatever its case.
  static bool isExtension(const std::string& extension, const char* wanted);
  static std::optional<std::string> toString(const rt::Dynamic& data, std::uint32_t length = 0);
};

}  // namespace q3d::loaders::parsers::utils
