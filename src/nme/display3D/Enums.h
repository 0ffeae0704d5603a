#pragma once

// The GPU context's enumerations. Compare modes, faces, blend factors and
// clear masks are numbers (blend factors and masks are the OpenGL values);
// the others are enums, which also convert from their names in any case
// ("vertex", "float3", "bgra").

#include "nme/display/Enums.h"

namespace nme::display3D {

enum class Context3DProgramType { VERTEX, FRAGMENT };
enum class Context3DVertexBufferFormat { BYTES_4, FLOAT_1, FLOAT_2, FLOAT_3, FLOAT_4 };
enum class Context3DTextureFormat { BGRA, COMPRESSED, COMPRESSED_ALPHA };
// Same order as the AGAL sampler flags.
enum class Context3DMipFilter { MIPNONE, MIPNEAREST, MIPLINEAR };
enum class Context3DTextureFilter { NEAREST, LINEAR, ANISOTROPIC2X, ANISOTROPIC4X, ANISOTROPIC8X, ANISOTROPIC16X };
enum class Context3DWrapMode { CLAMP, REPEAT };

enum class Context3DCompareMode : int {
  ALWAYS = 0,
  EQUAL = 1,
  GREATER = 2,
  GREATER_EQUAL = 3,
  LESS = 4,
  LESS_EQUAL = 5,
  NEVER = 6,
  NOT_EQUAL = 7
};
enum class Context3DTriangleFace : int { BACK = 0, FRONT = 1, FRONT_AND_BACK = 2, NONE = 3 };
enum class Context3DBlendFactor : int {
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
struct Context3DClearMask {
  static constexpr int DEPTH = 256;
  static constexpr int STENCIL = 1024;
  static constexpr int COLOR = 16384;
  static constexpr int ALL = DEPTH | STENCIL | COLOR;
};
struct Context3DRenderMode {
  static constexpr const char* AUTO = "AUTO";
  static constexpr const char* SOFTWARE = "SOFTWARE";
};
struct Context3DProfile {
  static constexpr const char* BASELINE = "baseline";
  static constexpr const char* BASELINE_CONSTRAINED = "baselineConstrained";
  static constexpr const char* BASELINE_EXTENDED = "baselineExtended";
  static constexpr const char* STANDARD = "standard";
  static constexpr const char* STANDARD_CONSTRAINED = "standardConstrained";
  static constexpr const char* STANDARD_EXTENDED = "standardExtended";
};

}  // namespace nme::display3D

QN_NME_ENUM(nme::display3D, Context3DProgramType, nme::display3D::Context3DProgramType::VERTEX)
QN_NME_ENUM(nme::display3D, Context3DVertexBufferFormat, nme::display3D::Context3DVertexBufferFormat::FLOAT_4)
QN_NME_ENUM(nme::display3D, Context3DTextureFormat, nme::display3D::Context3DTextureFormat::BGRA)
QN_NME_ENUM(nme::display3D, Context3DMipFilter, nme::display3D::Context3DMipFilter::MIPNONE)
QN_NME_ENUM(nme::display3D, Context3DTextureFilter, nme::display3D::Context3DTextureFilter::NEAREST)
QN_NME_ENUM(nme::display3D, Context3DWrapMode, nme::display3D::Context3DWrapMode::CLAMP)
