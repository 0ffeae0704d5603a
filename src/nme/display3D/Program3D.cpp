/*
 * Owns a backend program and feeds it a vertex and fragment pair, either as compiled shaders or as
 * AGAL bytecode. The script-side upload picks between the two paths by the type of its arguments.
 */
#include "nme/display3D/Program3D.h"

#include "nme/display3D/Context3D.h"
#include "rt/Bytes.h"
#include "rt/Error.h"

namespace nme::display3D {

Program3D::Program3D(Context3D& context) : program_(std::make_unique<backend::gl::Program>(context.nmeRender())) {}

void Program3D::upload(const shaders::glsl::GLSLShaderPtr& vertex, const shaders::glsl::GLSLShaderPtr& fragment) {
  // Also catches script arguments that are not GLSLShader objects, since the cast in the
  // registered upload then yields null.
  if (!vertex || !fragment) throw rt::Error("Program3D.upload needs a vertex shader and a fragment shader");
  program_->upload(vertex->nmeShader(), fragment->nmeShader());
}

void Program3D::uploadBytecode(const rt::Bytes& vertex, const rt::Bytes& fragment) {
  using backend::gl::Shader;
  // Both shaders are built before the program's upload is entered, so an exception from either
  // leaves the program as it was.
  program_->upload(Shader::fromAgalBytecode(vertex.data.data(), vertex.data.size(), true),
                   Shader::fromAgalBytecode(fragment.data.data(), fragment.data.size(), true));
}

QN_REGISTER_CLASS(Program3D, "nme.display3D.Program3D", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  // Shaders, or AGAL bytecode in byte arrays.
  c.methodFn("upload", 2, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    auto* p = static_cast<Program3D*>(o);
    rt::Dynamic vs = rt::arg(a, 0), fs = rt::arg(a, 1);
    // Bytecode is chosen only when both arguments are byte arrays; a mixed pair takes the shader
    // path.
    if (auto vb = vs.as<rt::Bytes>(), fb = fs.as<rt::Bytes>(); vb && fb)
      p->uploadBytecode(*vb, *fb);
    else
      p->upload(vs.as<shaders::glsl::GLSLShader>(), fs.as<shaders::glsl::GLSLShader>());
    return rt::Dynamic();
  });
  c.method("dispose", &Program3D::dispose);
}

}  // namespace nme::display3D
