/*
 * Wraps compiled backend shaders for scripts. The vertex and fragment subclasses differ only in
 * the kind they compile their GLSL source as; type and source are read back from the backend
 * shader.
 */
#include "nme/display3D/shaders/glsl/GLSLShader.h"

#include "rt/Bind.h"

namespace nme::display3D::shaders::glsl {

using Kind = backend::gl::Shader::Kind;

Context3DProgramType GLSLShader::get_type() const {
  return shader_->kind() == Kind::Vertex ? Context3DProgramType::VERTEX : Context3DProgramType::FRAGMENT;
}

// Compilation runs while the base is being initialised, so a source that fails to compile throws
// and leaves no half-made shader object.
GLSLVertexShader::GLSLVertexShader(const std::string& source, const std::string& info)
    : GLSLShader(backend::gl::Shader::fromGlsl(Kind::Vertex, source), info) {}

GLSLFragmentShader::GLSLFragmentShader(const std::string& source, const std::string& info)
    : GLSLShader(backend::gl::Shader::fromGlsl(Kind::Fragment, source), info) {}

// Registers no constructor: scripts construct one of the two subclasses or get a shader from
// AGLSLShaderUtils.
QN_REGISTER_CLASS(GLSLShader, "nme.display3D.shaders.glsl.GLSLShader", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.prop("type", &GLSLShader::get_type);
  c.prop("source", &GLSLShader::get_source);
  c.prop("info", &GLSLShader::get_info);
}

QN_REGISTER_CLASS(GLSLVertexShader, "nme.display3D.shaders.glsl.GLSLVertexShader", GLSLShader) {
  c.ctor<std::string, std::string>();
}

QN_REGISTER_CLASS(GLSLFragmentShader, "nme.display3D.shaders.glsl.GLSLFragmentShader", GLSLShader) {
  c.ctor<std::string, std::string>();
}

}  // namespace nme::display3D::shaders::glsl
