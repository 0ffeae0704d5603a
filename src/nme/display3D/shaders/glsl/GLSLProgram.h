#pragma once

#include "nme/display3D/Program3D.h"

namespace nme::display3D::shaders::glsl {

// A program made for a context by scripts that bring their own GLSL shaders;
// it is a Program3D, so Context3D.setProgram takes it.
class GLSLProgram : public Program3D {
  QN_OBJECT(GLSLProgram)
 public:
  explicit GLSLProgram(const std::shared_ptr<Context3D>& context);
};

}  // namespace nme::display3D::shaders::glsl
