#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "nme/backend/gl/AgalProgram.h"

namespace nme::backend::gl::agal {

// What a translated program uses, for linking and for the draw-time checks.
struct ShaderInterface {
  int constants = 0;            // length of the vc / fc uniform array
  std::uint32_t attributes = 0;  // bit i: va<i> is read
  std::uint32_t varyings = 0;    // bit i: v<i> is written (vertex) or read (fragment)
  struct SamplerUse {
    bool used = false;
    Sampler flags;  // dimension and the flags of its first tex instruction
  };
  std::array<SamplerUse, 16> samplers{};
};

struct Glsl {
  std::string source;
  ShaderInterface iface;
};

// Translates to GLSL ES 3.00. Registers become vec4 variables of the same
// name (constants the uniform arrays vc and fc, samplers fs0..fs15), so that
// hand-written GLSL can follow the same names. The vertex shader maps clip
// depth 0..1 to GL's -1..1 and flips y: row 0 of every render target is the
// top of the image.
// Throws rt::Error when a sampler is used as two kinds of texture.
Glsl toGlsl(const Program& p, bool highPrecisionFragment);

}  // namespace nme::backend::gl::agal
