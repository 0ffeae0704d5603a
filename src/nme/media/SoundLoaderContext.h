#pragma once

#include "rt/Object.h"

namespace nme::media {

// Settings of a sound's load: the milliseconds to buffer before a stream
// plays, and whether a policy file is asked for. Sounds here are decoded
// whole before they play, so both are kept for the program only.
class SoundLoaderContext : public rt::Object {
  QN_OBJECT(SoundLoaderContext)
 public:
  static constexpr double DEFAULT_BUFFER_TIME = 1000;

  explicit SoundLoaderContext(double bufferTime = DEFAULT_BUFFER_TIME, bool checkPolicyFile = false)
      : bufferTime(bufferTime), checkPolicyFile(checkPolicyFile) {}

  double bufferTime;
  bool checkPolicyFile;
};

}  // namespace nme::media
