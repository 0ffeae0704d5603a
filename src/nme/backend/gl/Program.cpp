/*
 * Links a vertex and a fragment shader into a GL program and records its attribute mask, sampler
 * uses and constant locations. upload first looks for the pair in a table shared by the Program
 * objects; a hit copies the recorded data, a miss links, inspects and then stores the result.
 * Releasing or replacing a program gives up its use, and the GL object goes with the last one.
 * linkedMutex guards the table and its user counts.
 */
#include "nme/backend/gl/Program.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GpuContext.h"
#include "rt/Error.h"

namespace nme::backend::gl {
namespace {

// Linked GL programs of a context by the shaders they link (shaders are
// shared by their sources, so this is by the programs' bytes): programs
// uploading the same pair share one GL program, linked once. Sharing is
// safe for constants too: a draw uploads what changed since that program
// object's own last upload, and every upload writes current values.
struct Linked {
  // The key holds raw addresses; a freed shader's address could be taken by a new one, which would
  // then match this entry.
  ShaderPtr vertex, fragment;  // keep the key's shaders alive
  std::uint32_t id = 0;
  int users = 0;
  std::uint32_t attributes = 0;
  std::array<Program::SamplerUse, 16> samplers{};
  std::vector<int> locations[2];
};
using LinkKey = std::tuple<const GpuContext*, const Shader*, const Shader*>;

std::mutex linkedMutex;
// Never destroyed: programs still linked at exit die with the process, not with GL calls from static destructors.
std::map<LinkKey, Linked>& linkedPrograms() {
  static auto* m = new std::map<LinkKey, Linked>();
  return *m;
}

// Drops one use of the GL program `id`; the last use deletes it. The caller holds linkedMutex.
void dropLinkedLocked(std::uint32_t id) {
  auto& all = linkedPrograms();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->second.id == id) {
      if (--it->second.users == 0) {
        Device::get().deleteObject(Device::ObjectKind::Program, id);
        all.erase(it);
      }
      return;
    }
  Device::get().deleteObject(Device::ObjectKind::Program, id);
}

void dropLinked(std::uint32_t id) {
  std::lock_guard<std::mutex> lock(linkedMutex);
  dropLinkedLocked(id);
}

}  // namespace

Program::Program(GpuContext& ctx) : Resource(ctx, "program") {}

Program::~Program() {
  if (context()) release();
}

void Program::release() {
  if (id_) dropLinked(id_);
  id_ = 0;
  linked_ = false;
}

void Program::upload(const ShaderPtr& vertex, const ShaderPtr& fragment) {
  live();
  if (!vertex || !fragment) throw rt::Error("A program needs a vertex shader and a fragment shader");
  if (vertex->kind() != Shader::Kind::Vertex || fragment->kind() != Shader::Kind::Fragment)
    throw rt::Error("A program takes a vertex shader first and a fragment shader second");
  if (vertex->agalInterface() && fragment->agalInterface()) {
    // Bit i stands for varying i: fragment 0b101 against vertex 0b001 leaves 0b100, reported as
    // v2. Unless both shaders have an AGAL interface, the check is left to the GL linker.
    std::uint32_t missing = fragment->agalInterface()->varyings & ~vertex->agalInterface()->varyings;
    for (int i = 0; i < 32; ++i)
      if (missing & (1u << i))
        throw rt::Error("The fragment program reads v" + std::to_string(i) + ", which the vertex program never writes");
  }
  const LinkKey key{context(), vertex.get(), fragment.get()};
  {
    std::lock_guard<std::mutex> lock(linkedMutex);
    auto& all = linkedPrograms();
    if (auto it = all.find(key); it != all.end()) {
      Linked& l = it->second;
      // Uploading the same pair again keeps the count; a second increment would leave it above
      // zero after release, and the GL program would stay.
      if (l.id != id_) {
        ++l.users;
        // linkedMutex is already held and is not recursive, so dropLinked must not be used here.
        // Erasing the old entry leaves l valid, since std::map keeps references to its other
        // elements.
        if (id_) dropLinkedLocked(id_);
        id_ = l.id;
      }
      attributes_ = l.attributes;
      samplers_ = l.samplers;
      locations_[0] = l.locations[0];
      locations_[1] = l.locations[1];
      seen[0] = seen[1] = 0;
      linked_ = true;
      ++links_;
      return;
    }
  }
  // From here the previous program is given up, so a failed link leaves this object with no
  // program, not with the old one.
  linked_ = false;
  if (id_) dropLinked(id_);
  id_ = QN_GL(glCreateProgram);
  QN_GL(glAttachShader, id_, vertex->id());
  QN_GL(glAttachShader, id_, fragment->id());
  // Hand-written GLSL finds its attributes by name.
  for (int i = 0; i < 8; ++i) {
    // Bound locations take effect at the next link, so this comes before glLinkProgram; va3 gets
    // location 3.
    std::string name = "va" + std::to_string(i);
    QN_GL(glBindAttribLocation, id_, static_cast<GLuint>(i), name.c_str());
  }
  QN_GL(glLinkProgram, id_);
  QN_GL(glDetachShader, id_, vertex->id());
  QN_GL(glDetachShader, id_, fragment->id());
  GLint ok = GL_FALSE;
  QN_GL(glGetProgramiv, id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    QN_GL(glGetProgramiv, id_, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<std::size_t>(len > 0 ? len : 1), '\0');
    QN_GL(glGetProgramInfoLog, id_, len, nullptr, log.data());
    Device::get().deleteObject(Device::ObjectKind::Program, id_);
    id_ = 0;
    throw rt::Error("The vertex and fragment programs do not link: " + std::string(log.c_str()));
  }
  inspect(*fragment);
  seen[0] = seen[1] = 0;
  linked_ = true;
  ++links_;
  // Only a pair that linked gets an entry, so a failed one is tried afresh at its next upload.
  std::lock_guard<std::mutex> lock(linkedMutex);
  Linked& l = linkedPrograms()[key];
  l.vertex = vertex;
  l.fragment = fragment;
  l.id = id_;
  l.users = 1;
  l.attributes = attributes_;
  l.samplers = samplers_;
  l.locations[0] = locations_[0];
  l.locations[1] = locations_[1];
}

void Program::inspect(const Shader& fragment) {
  GlState& st = Device::get().state();
  // glUniform1i below writes to the program in use.
  st.useProgram(id_);
  locations_[0].clear();
  locations_[1].clear();
  samplers_ = {};
  attributes_ = 0;
  GLint count = 0;
  QN_GL(glGetProgramiv, id_, GL_ACTIVE_UNIFORMS, &count);
  char name[64];
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    QN_GL(glGetActiveUniform, id_, static_cast<GLuint>(i), static_cast<GLsizei>(sizeof name), nullptr, &size, &type, name);
    std::string n = name;
    // GL reports an array under its first element, as vc[0]; only the base name is compared.
    if (auto b = n.find('['); b != std::string::npos) n.resize(b);
    if ((n == "vc" || n == "fc") && type == GL_FLOAT_VEC4) {
      auto& locs = locations_[n == "vc" ? VERTEX : FRAGMENT];
      for (GLint k = 0; k < size; ++k) {
        std::string element = n + "[" + std::to_string(k) + "]";
        // Asked one by one because GL does not promise consecutive locations for array elements.
        // The position in the list is the register: index 2 holds vc[2].
        locs.push_back(QN_GL(glGetUniformLocation, id_, element.c_str()));
      }
    } else if (n.size() > 2 && n.compare(0, 2, "fs") == 0 && (type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE)) {
      int unit = std::atoi(n.c_str() + 2);
      if (unit < 0 || unit >= 16) continue;
      auto& s = samplers_[static_cast<std::size_t>(unit)];
      s.used = true;
      s.cube = type == GL_SAMPLER_CUBE;
      if (const auto* iface = fragment.agalInterface()) s.flags = iface->samplers[static_cast<std::size_t>(unit)].flags;
      // The unit is stored in the program object, so sharers inherit it; left unset, each sampler
      // would read unit 0.
      QN_GL(glUniform1i, QN_GL(glGetUniformLocation, id_, name), unit);
    }
  }
  QN_GL(glGetProgramiv, id_, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    QN_GL(glGetActiveAttrib, id_, static_cast<GLuint>(i), static_cast<GLsizei>(sizeof name), nullptr, &size, &type, name);
    GLint loc = QN_GL(glGetAttribLocation, id_, name);
    // Built-in inputs such as gl_VertexID have location -1 and are skipped; locations 0 and 2 give
    // 0b101.
    if (loc >= 0 && loc < 8) attributes_ |= 1u << loc;
  }
}

}  // namespace nme::backend::gl
