#pragma once

#include <memory>
#include <string>

#include "rt/Record.h"

namespace q3d::animators::data {

// What the particle-initialisation function fills in for one particle: its
// index among `total`, its timing, and per-node values under the keys the
// node kinds declare. One record serves a whole preparation pass, so a
// field the function leaves alone keeps the previous particle's value.
class ParticleProperties : public rt::Object {
  QN_OBJECT(ParticleProperties)
 public:
  ParticleProperties() = default;

  int index = 0;
  int total = 0;
  double startTime = 0;
  double duration = 0;
  double delay = 0;
  std::shared_ptr<rt::Record> nodes = std::make_shared<rt::Record>();
};

using ParticlePropertiesPtr = std::shared_ptr<ParticleProperties>;

}  // namespace q3d::animators::data
