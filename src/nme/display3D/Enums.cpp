/*
 * Gives six Context3D enums their runtime descriptions, each a dotted name plus its value names.
 * Every description sits behind a function that builds it on first use, and a file-level reference
 * makes that call during static initialisation.
 */
#include "nme/display3D/Enums.h"

// The variadic tail rejoins the braced names, which the preprocessor splits at their commas. The
// function-local static keeps the description valid even when another file's initialiser asks for
// it first.
#define QN_GPU_ENUM(E, dotted, ...)                        \
  const rt::EnumInfo& E##Info() {                          \
    static const rt::EnumInfo info(dotted, {__VA_ARGS__}); \
    return info;                                           \
  }                                                        \
  static const rt::EnumInfo& QN_CAT(qnEnum_, E) = E##Info();

namespace nme::display3D {

// The names stand in the order of the enum's declaration: VERTEX is 0, FRAGMENT is 1.
QN_GPU_ENUM(Context3DProgramType, "nme.display3D.Context3DProgramType", {"VERTEX"}, {"FRAGMENT"})
QN_GPU_ENUM(Context3DVertexBufferFormat, "nme.display3D.Context3DVertexBufferFormat", {"BYTES_4"}, {"FLOAT_1"},
            {"FLOAT_2"}, {"FLOAT_3"}, {"FLOAT_4"})
QN_GPU_ENUM(Context3DTextureFormat, "nme.display3D.Context3DTextureFormat", {"BGRA"}, {"COMPRESSED"}, {"COMPRESSED_ALPHA"})
QN_GPU_ENUM(Context3DMipFilter, "nme.display3D.Context3DMipFilter", {"MIPNONE"}, {"MIPNEAREST"}, {"MIPLINEAR"})
QN_GPU_ENUM(Context3DTextureFilter, "nme.display3D.Context3DTextureFilter", {"NEAREST"}, {"LINEAR"}, {"ANISOTROPIC2X"},
            {"ANISOTROPIC4X"}, {"ANISOTROPIC8X"}, {"ANISOTROPIC16X"})
QN_GPU_ENUM(Context3DWrapMode, "nme.display3D.Context3DWrapMode", {"CLAMP"}, {"REPEAT"})

}  // namespace nme::display3D
