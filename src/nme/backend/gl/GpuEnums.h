#pragma once

// The settings a GPU context takes. Compare modes, faces, blend factors and
// clear masks carry fixed numbers (blend factors and masks are the OpenGL
// values); the others count from 0 in the order given.

namespace nme::backend::gl {

enum class VertexFormat { BYTES_4, FLOAT_1, FLOAT_2, FLOAT_3, FLOAT_4 };
// Same order as the AGAL sampler flags.
enum class MipFilter { MIPNONE, MIPNEAREST, MIPLINEAR };
enum class TextureFilter { NEAREST, LINEAR, ANISOTROPIC2X, ANISOTROPIC4X, ANISOTROPIC8X, ANISOTROPIC16X };
enum class WrapMode { CLAMP, REPEAT };

enum class CompareMode : int {
  ALWAYS = 0,
  EQUAL = 1,
  GREATER = 2,
  GREATER_EQUAL = 3,
  LESS = 4,
  LESS_EQUAL = 5,
  NEVER = 6,
  NOT_EQUAL = 7
};
enum class TriangleFace : int { BACK = 0, FRONT = 1, FRONT_AND_BACK = 2, NONE = 3 };
enum class BlendFactor : int {
  ZERO = 0,
  ONE = 1,
  SOURCE_COLOR = 0x300,
  ONE_MINUS_SOURCE_COLOR = 0x301,
  SOURCE_ALPHA = 0x302,
  ONE_MINUS_SOURCE_ALPHA = 0x303,
  DESTINATION_ALPHA = 0x304,
  ONE_MINUS_DESTINATION_ALPHA = 0x305,
  DESTINATION_COLOR = 0x306,
  ONE_MINUS_DESTINATION_COLOR = 0x307
};
struct ClearMask {
  static constexpr int DEPTH = 256;
  static constexpr int STENCIL = 1024;
  static constexpr int COLOR = 16384;
  static constexpr int ALL = DEPTH | STENCIL | COLOR;
};

}  // namespace nme::backend::gl
