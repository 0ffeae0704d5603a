#pragma once

#include <memory>
#include <string>

#include "nme/backend/gl/Shader.h"
#include "nme/display3D/Enums.h"
#include "rt/Object.h"

namespace nme::display3D::shaders::glsl {

// A compiled GPU shader: what AGLSLShaderUtils.createShader makes of AGAL
// text and what Program3D.upload links. Scripts may write GLSL ES directly;
// it then names its registers as the translation does (va0.., vc[], fc[],
// fs0.., varyings v0..).
class GLSLShader : public rt::Object {
  QN_OBJECT(GLSLShader)
 public:
  explicit GLSLShader(backend::gl::ShaderPtr shader, std::string info = std::string())
      : shader_(std::move(shader)), info_(std::move(info)) {}

  Context3DProgramType get_type() const;
  const std::string& get_source() const { return shader_->glsl(); }
  const std::string& get_info() const { return info_; }
  const backend::gl::ShaderPtr& nmeShader() const { return shader_; }

 private:
  backend::gl::ShaderPtr shader_;
  std::string info_;
};

class GLSLVertexShader : public GLSLShader {
  QN_OBJECT(GLSLVertexShader)
 public:
  // Compiles the source; throws with the compiler's message.
  explicit GLSLVertexShader(const std::string& source, const std::string& info = std::string());
};

class GLSLFragmentShader : public GLSLShader {
  QN_OBJECT(GLSLFragmentShader)
 public:
  explicit GLSLFragmentShader(const std::string& source, const std::string& info = std::string());
};

using GLSLShaderPtr = std::shared_ptr<GLSLShader>;

}  // namespace nme::display3D::shaders::glsl
