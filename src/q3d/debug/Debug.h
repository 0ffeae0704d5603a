#pragma once

#include "rt/Object.h"

namespace q3d::debug {

// Engine-wide diagnostics switch: with it on, engine parts trace what they build.
class Debug : public rt::Object {
  QN_OBJECT(Debug)
 public:
  static bool active;
};

}  // namespace q3d::debug
