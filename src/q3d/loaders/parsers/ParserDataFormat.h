#pragma once

#include "rt/Object.h"

namespace q3d::loaders::parsers {

// The forms in which a parser wants its input.
class ParserDataFormat : public rt::Object {
  QN_OBJECT(ParserDataFormat)
 public:
  static constexpr const char* BINARY = "binary";
  static constexpr const char* PLAIN_TEXT = "plainText";
};

}  // namespace q3d::loaders::parsers
