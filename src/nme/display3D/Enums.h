#pragma once

// The GPU context's enumerations. Compare modes, faces, blend factors and
// clear masks are numbers (blend factors and masks are the OpenGL values);
// the others are enums, which also convert from their names in any case
// ("vertex", "float3", "bgra").

#include "nme/backend/gl/GpuEnums.h"
#include "nme/display/Enums.h"

namespace nme::display3D {

enum class Context3DProgramType { VERTEX, FRAGMENT };
// The GPU layer's own settings under their platform names.
using Context3DVertexBufferFormat = backend::gl::VertexFormat;
enum class Context3DTextureFormat { BGRA, COMPRESSED, COMPRESSED_ALPHA };
using Context3DMipFilter = backend::gl::MipFilter;
using Context3DTextureFilter = backend::gl::TextureFilter;
using Context3DWrapMode = backend::gl::WrapMode;
using Context3DCompareMode = backend::gl::CompareMode;
using Context3DTriangleFace = backend::gl::TriangleFace;
using Context3DBlendFactor = backend::gl::BlendFactor;
using Context3DClearMask = backend::gl::ClearMask;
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
