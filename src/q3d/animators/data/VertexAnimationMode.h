#pragma once

#include "rt/Object.h"

namespace q3d::animators::data {

// How vertex animation combines its poses: "absolute" blends whole frames,
// any other text adds every pose as an offset to the mesh's own data.
class VertexAnimationMode : public rt::Object {
  QN_OBJECT(VertexAnimationMode)
 public:
  static constexpr const char* ADDITIVE = "additive";
  static constexpr const char* ABSOLUTE = "absolute";
};

}  // namespace q3d::animators::data
