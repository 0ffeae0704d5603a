#pragma once

#include <memory>

#include "rt/Object.h"

namespace nme::media {

// How loud a sound plays and where: volume 0 (silent) to 1 (full), pan -1
// (left only) to 1 (right only), and how much of each input side goes to
// each speaker (0 to 1).
class SoundTransform : public rt::Object {
  QN_OBJECT(SoundTransform)
 public:
  static constexpr double DEFAULT_VOLUME = 1;
  static constexpr double DEFAULT_PAN = 0;

  explicit SoundTransform(double volume = DEFAULT_VOLUME, double pan = DEFAULT_PAN) : volume(volume), pan(pan) {}

  double volume;
  double pan;
  double leftToLeft = 1;
  double leftToRight = 0;
  double rightToLeft = 0;
  double rightToRight = 1;

  // The output mix: left = g[0] * in left + g[1] * in right, right =
  // g[2] * in left + g[3] * in right, volume and pan applied, each value
  // held to its range.
  void gains(float g[4]) const;
  std::shared_ptr<SoundTransform> copy() const;
};

using SoundTransformPtr = std::shared_ptr<SoundTransform>;

}  // namespace nme::media
