#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rt/Object.h"

namespace q3d::textfield {

// The names of the vertical alignments of a text block. Never instantiated:
// the constructor throws an nme Error without a message.
class VAlign : public rt::Object {
  QN_OBJECT(VAlign)
 public:
  static constexpr const char* TOP = "top";
  static constexpr const char* CENTER = "center";
  static constexpr const char* BOTTOM = "bottom";

  VAlign();
  // Exact, case-sensitive; none is not valid.
  static bool isValid(const std::optional<std::string>& vAlign);
};

// The names of the horizontal alignments of a line. Never instantiated
// either.
class HAlign : public rt::Object {
  QN_OBJECT(HAlign)
 public:
  static constexpr const char* LEFT = "left";
  static constexpr const char* CENTER = "center";
  static constexpr const char* RIGHT = "right";

  HAlign();
  static bool isValid(const std::optional<std::string>& hAlign);
};

}  // namespace q3d::textfield
