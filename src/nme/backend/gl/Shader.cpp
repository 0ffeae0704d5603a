/*
 * Compiles GLSL, given as such or translated from AGAL, into GL shader objects and shares them by
 * source. The three factories build a key and ask one process-wide ShaderCache; only on a miss
 * does their lambda translate and run the private constructor, which compiles. The cache holds
 * weak pointers, so the callers' shared pointers own a shader, and the last of them to go has its
 * GL object deleted through Device.
 */
#include "nme/backend/gl/Shader.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "nme/backend/gl/AgalBytecode.h"
#include "nme/backend/gl/AgalParser.h"
#include "nme/backend/gl/Device.h"
#include "rt/Error.h"

namespace nme::backend::gl {

// The interface is copied, so iface may point into a local of the caller, as the AGAL factories
// do; null marks hand-written GLSL.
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
    // A destructor does not run when its constructor throws, so the GL object has to be deleted
    // here, after its log was read.
    d.deleteObject(Device::ObjectKind::Shader, id);
    throw rt::Error(std::string(kind == Kind::Vertex ? "Vertex" : "Fragment") + " shader does not compile: " +
                    log.data());
  }
  id_ = id;
}

Shader::~Shader() {
  if (id_) Device::get().deleteObject(Device::ObjectKind::Shader, id_);
}

namespace {

// Shaders by what they were made from: the same text or bytecode is
// translated and compiled once while any shader made from it lives. The key
// starts with the source kind and precision, then the source itself.
class ShaderCache {
 public:
  template <class Make>
  ShaderPtr get(std::string key, Make make) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (auto it = shaders_.find(key); it != shaders_.end())
        if (ShaderPtr s = it->second.lock()) return s;
    }
    ShaderPtr s = make();  // compiles outside the lock; throws for bad sources, which are not kept
    // Two threads that miss the same key at once both compile; the later entry replaces the
    // earlier, and each caller keeps the shader it made.
    std::lock_guard<std::mutex> lock(mutex_);
    // Expired entries are swept only when the map reaches the threshold, which then moves to twice
    // the survivors: 50 left gives 100, while 20 left stays at 64.
    if (shaders_.size() >= sweepAt_) {
      std::erase_if(shaders_, [](const auto& e) { return e.second.expired(); });
      sweepAt_ = std::max<std::size_t>(64, shaders_.size() * 2);
    }
    shaders_[std::move(key)] = s;
    return s;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::weak_ptr<Shader>> shaders_;
  std::size_t sweepAt_ = 64;
};

ShaderCache& cache() {
  static ShaderCache c;
  return c;
}

std::string keyOf(char source, int kind, bool highPrecision, std::string_view body) {
  std::string key;
  key.reserve(body.size() + 3);
  key += source;
  key += static_cast<char>('0' + kind);
  key += highPrecision ? 'h' : 'm';
  key.append(body);
  return key;
}

}  // namespace

std::shared_ptr<Shader> Shader::fromAgal(Kind kind, std::string_view text, bool highPrecision) {
  return cache().get(keyOf('a', static_cast<int>(kind), highPrecision, text), [&] {
    agal::Glsl g = agal::toGlsl(agal::parse(kind, text), highPrecision);
    return std::shared_ptr<Shader>(new Shader(kind, std::move(g.source), &g.iface));
  });
}

std::shared_ptr<Shader> Shader::fromAgalBytecode(const std::uint8_t* data, std::size_t size, bool highPrecision) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The bytecode itself says which kind of shader it is, so the key carries a fixed 0 and the kind
  // comes from p.
  return cache().get(keyOf('b', 0, highPrecision, bytes), [&] {
    agal::Program p = agal::fromBytecode(data, size);
    agal::Glsl g = agal::toGlsl(p, highPrecision);
    return std::shared_ptr<Shader>(new Shader(p.kind, std::move(g.source), &g.iface));
  });
}

std::shared_ptr<Shader> Shader::fromGlsl(Kind kind, std::string source) {
  // The key copies the source before the lambda, which runs inside get, moves it away.
  return cache().get(keyOf('g', static_cast<int>(kind), false, source),
                     [&] { return std::shared_ptr<Shader>(new Shader(kind, std::move(source), nullptr)); });
}

}  // namespace nme::backend::gl
