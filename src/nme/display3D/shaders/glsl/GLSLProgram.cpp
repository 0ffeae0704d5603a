/*
 * Lets scripts construct a Program3D directly from a context.
 */
#include "nme/display3D/shaders/glsl/GLSLProgram.h"

#include "nme/display3D/Context3D.h"
#include "rt/Error.h"

namespace nme::display3D::shaders::glsl {

// The base wants a reference, and the shared pointer itself is not kept.
GLSLProgram::GLSLProgram(const std::shared_ptr<Context3D>& context) : Program3D(rt::deref(context)) {}

QN_REGISTER_CLASS(GLSLProgram, "nme.display3D.shaders.glsl.GLSLProgram", Program3D) {
  c.ctor<std::shared_ptr<Context3D>>();
}

}  // namespace nme::display3D::shaders::glsl
