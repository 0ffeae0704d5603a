/*
 * Turns AGAL text into a GLSLShader object: the backend translates and compiles, and the result is
 * wrapped for Program3D.upload. Scripts reach it through one static function.
 */
#include "nme/display3D/shaders/AGLSLShaderUtils.h"

#include "rt/Bind.h"

namespace nme::display3D::shaders {

glsl::GLSLShaderPtr AGLSLShaderUtils::createShader(Context3DProgramType type, const std::string& agal,
                                                   bool highPrecision) {
  using Kind = backend::gl::Shader::Kind;
  // Any type other than VERTEX selects a fragment shader.
  auto kind = type == Context3DProgramType::VERTEX ? Kind::Vertex : Kind::Fragment;
  return std::make_shared<glsl::GLSLShader>(backend::gl::Shader::fromAgal(kind, agal, highPrecision));
}

QN_REGISTER_CLASS(AGLSLShaderUtils, "nme.display3D.shaders.AGLSLShaderUtils", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  // Further arguments of the platform's converter are accepted and keep their defaults.
  c.staticFn("createShader", 3, [](rt::DynamicArgs a) -> rt::Dynamic {
    // Only the type has no fallback here; the text defaults to an empty string and highPrecision
    // to false, as in the C++ declaration.
    return AGLSLShaderUtils::createShader(rt::argAt<Context3DProgramType>(a, 0), rt::argOr<std::string>(a, 1, ""),
                                          rt::argOr(a, 2, false));
  });
}

}  // namespace nme::display3D::shaders
