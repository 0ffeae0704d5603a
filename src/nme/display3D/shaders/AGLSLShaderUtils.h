#pragma once

#include <string>

#include "nme/display3D/Enums.h"
#include "nme/display3D/shaders/glsl/GLSLShader.h"
#include "rt/Object.h"

namespace nme::display3D::shaders {

// AGAL text to a compiled shader, through GLSL ES 3.00.
class AGLSLShaderUtils : public rt::Object {
  QN_OBJECT(AGLSLShaderUtils)
 public:
  // Throws rt::Error naming the line and the reason when the text does not
  // assemble, or with the compiler's message when it does not compile.
  // highPrecision selects highp floats in fragment shaders (mediump otherwise).
  static glsl::GLSLShaderPtr createShader(Context3DProgramType type, const std::string& agal, bool highPrecision = false);
};

}  // namespace nme::display3D::shaders
