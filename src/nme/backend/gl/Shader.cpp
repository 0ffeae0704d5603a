#include "nme/backend/gl/Shader.h"

#include <vector>

#include "nme/backend/gl/AgalBytecode.h"
#include "nme/backend/gl/AgalParser.h"
#include "nme/backend/gl/Device.h"
#include "rt/Error.h"

namespace nme::backend::gl {

Shader::Shader(Kind kind, std::string glsl, const agal::ShaderInterface* iface) : kind_(kind), glsl_(std::move(glsl)) {
  if (iface) {
    iface_ = *iface;
    fromAgal_ = true;
  }
  Device& d = Device::current();
  GLuint id = QN_GL(glCreateShader, static_cast<GLenum>(kind == Kind::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER));
  const char* src = glsl_.c_str();
  QN_GL(glShaderSource, id, 1, &src, nullptr);
  QN_GL(glCompileShader, id);
  GLint ok = GL_FALSE;
  QN_GL(glGetShaderiv, id, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    QN_GL(glGetShaderiv, id, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<std::size_t>(len > 0 ? len : 1), '\0');
    QN_GL(glGetShaderInfoLog, id, len, nullptr, log.data());
    d.deleteObject(Device::ObjectKind::Shader, id);
    throw rt::Error(std::string(kind == Kind::Vertex ? "Vertex" : "Fragment") + " shader does not compile: " +
                    log.data());
  }
  id_ = id;
}

Shader::~Shader() {
  if (id_) Device::get().deleteObject(Device::ObjectKind::Shader, id_);
}

std::shared_ptr<Shader> Shader::fromAgal(Kind kind, std::string_view text, bool highPrecision) {
  agal::Glsl g = agal::toGlsl(agal::parse(kind, text), highPrecision);
  return std::shared_ptr<Shader>(new Shader(kind, std::move(g.source), &g.iface));
}

std::shared_ptr<Shader> Shader::fromAgalBytecode(const std::uint8_t* data, std::size_t size, bool highPrecision) {
  agal::Program p = agal::fromBytecode(data, size);
  agal::Glsl g = agal::toGlsl(p, highPrecision);
  return std::shared_ptr<Shader>(new Shader(p.kind, std::move(g.source), &g.iface));
}

std::shared_ptr<Shader> Shader::fromGlsl(Kind kind, std::string source) {
  return std::shared_ptr<Shader>(new Shader(kind, std::move(source), nullptr));
}

}  // namespace nme::backend::gl
