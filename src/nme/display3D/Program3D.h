#pragma once

#include <memory>

#include "nme/backend/gl/Program.h"
#include "nme/display3D/shaders/glsl/GLSLShader.h"
#include "rt/Object.h"

namespace nme::display3D {

class Context3D;

class Program3D : public rt::Object {
  QN_OBJECT(Program3D)
 public:
  explicit Program3D(Context3D& context);
  // Links a vertex and a fragment shader; throws rt::Error when they do not link.
  void upload(const shaders::glsl::GLSLShaderPtr& vertex, const shaders::glsl::GLSLShaderPtr& fragment);
  // The same from AGAL bytecode (what AGALMiniAssembler makes).
  void uploadBytecode(const rt::Bytes& vertex, const rt::Bytes& fragment);
  void dispose() { program_->dispose(); }
  backend::gl::Program& nmeProgram() { return *program_; }

 private:
  std::unique_ptr<backend::gl::Program> program_;
};

using Program3DPtr = std::shared_ptr<Program3D>;

}  // namespace nme::display3D
