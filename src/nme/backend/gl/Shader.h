#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "nme/backend/gl/GlslEmitter.h"

namespace nme::backend::gl {

// A compiled vertex or fragment shader. It belongs to no render context:
// every context of the process can link it.
class Shader {
 public:
  using Kind = agal::ProgramKind;

  // Assembles AGAL text, translates it and compiles it; throws rt::Error naming the line.
  static std::shared_ptr<Shader> fromAgal(Kind kind, std::string_view text, bool highPrecision);
  static std::shared_ptr<Shader> fromAgalBytecode(const std::uint8_t* data, std::size_t size, bool highPrecision);
  // Hand-written GLSL ES that follows the register names (va0.., vc[], fc[], fs0.., v0..).
  static std::shared_ptr<Shader> fromGlsl(Kind kind, std::string source);

  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;
  ~Shader();

  Kind kind() const { return kind_; }
  const std::string& glsl() const { return glsl_; }
  // Known only for shaders made from AGAL; GLSL shaders are inspected after linking.
  const agal::ShaderInterface* agalInterface() const { return fromAgal_ ? &iface_ : nullptr; }
  std::uint32_t id() const { return id_; }

 private:
  Shader(Kind kind, std::string glsl, const agal::ShaderInterface* iface);

  Kind kind_;
  std::string glsl_;
  agal::ShaderInterface iface_;
  bool fromAgal_ = false;
  std::uint32_t id_ = 0;
};

using ShaderPtr = std::shared_ptr<Shader>;

}  // namespace nme::backend::gl
