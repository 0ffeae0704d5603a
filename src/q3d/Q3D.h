#pragma once

#include <atomic>

#include "rt/Object.h"

namespace q3d {

// Program-wide settings of the 3D engine.
class Q3D : public rt::Object {
  QN_OBJECT(Q3D)
 public:
  static constexpr const char* WEBSITE_URL = "https://quarnel.invalid/3d";
  static constexpr int MAJOR_VERSION = 4;
  static constexpr int MINOR_VERSION = 1;
  static constexpr int REVISION = 5;
  // Fragment shaders ask for high precision; a script may set it, and the
  // end of a run sets it back.
  static std::atomic<bool> GL_ES_FRAGMENT_PRECISION_HIGH;
};

}  // namespace q3d
