#pragma once

#include "rt/Object.h"

namespace q3d::materials {

// Which light sources feed a lighting method, as bits.
class LightSources : public rt::Object {
  QN_OBJECT(LightSources)
 public:
  static constexpr int LIGHTS = 1;
  static constexpr int PROBES = 2;
  static constexpr int ALL = 3;
};

}  // namespace q3d::materials
