#pragma once

#include <array>
#include <cstdint>

#include "nme/backend/gl/GlCalls.h"

namespace nme::backend::gl {

// What the GL context holds, so that a setter given the value already set
// makes no GL call. Everything that changes GL state goes through here; an
// object deleted elsewhere is forgotten with forget*().
class GlState {
 public:
  static constexpr int MAX_ATTRIBS = 16;
  static constexpr int MAX_UNITS = 16;

  struct Attrib {
    bool enabled = false;
    std::uint32_t buffer = 0;
    int size = 0;
    std::uint32_t type = 0;
    bool normalized = false;
    int stride = 0;
    std::intptr_t offset = 0;
  };
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };

  void bindFramebuffer(std::uint32_t fbo);
  void bindFramebuffers(std::uint32_t read, std::uint32_t draw);
  void viewport(const Rect& r);
  void scissor(bool enabled, const Rect& r);
  void useProgram(std::uint32_t program);
  void bindArrayBuffer(std::uint32_t buffer);
  void bindElementBuffer(std::uint32_t buffer);
  void bindTexture(int unit, std::uint32_t target, std::uint32_t texture);
  // For uploads: binds on a unit the draws do not depend on being unchanged.
  // Counts as a change a draw must see: unit 15 is also sampler fs15.
  void bindTextureForUpload(std::uint32_t target, std::uint32_t texture) {
    ++generation_;
    bindTexture(MAX_UNITS - 1, target, texture);
  }
  void bindSampler(int unit, std::uint32_t sampler);
  void attrib(int index, const Attrib& a);  // a.enabled false disables the array
  void blend(bool enabled, std::uint32_t src, std::uint32_t dst);
  void depth(bool test, std::uint32_t func, bool writeMask);
  void cull(bool enabled, std::uint32_t face);
  void colorMask(bool r, bool g, bool b, bool a);
  void stencilMask(std::uint32_t mask);
  void clearColor(float r, float g, float b, float a);
  void clearDepth(float d);
  void clearStencil(int s);

  void forgetBuffer(std::uint32_t id);
  void forgetTexture(std::uint32_t id);
  void forgetFramebuffer(std::uint32_t id);
  void forgetProgram(std::uint32_t id);
  void forgetSampler(std::uint32_t id);

  std::uint32_t framebuffer() const { return draw_; }
  // Changes whenever the cache forgets something, so users that skip
  // re-applying state they set earlier know to apply it again.
  std::uint64_t generation() const { return generation_; }
  // The render context that drew last.
  const void* lastUser = nullptr;
  std::uint32_t program() const { return program_; }

  // The state a fresh GLES context starts with.
  void reset();

 private:
  void activeTexture(int unit);

  std::uint64_t generation_ = 1;
  std::uint32_t read_ = 0, draw_ = 0;
  Rect viewport_{-1, -1, -1, -1};
  bool scissorEnabled_ = false;
  Rect scissor_{-1, -1, -1, -1};
  std::uint32_t program_ = 0;
  std::uint32_t arrayBuffer_ = 0;
  std::uint32_t elementBuffer_ = 0;
  int activeUnit_ = 0;
  std::array<std::uint32_t, MAX_UNITS> tex2D_{};
  std::array<std::uint32_t, MAX_UNITS> texCube_{};
  std::array<std::uint32_t, MAX_UNITS> samplers_{};
  std::array<Attrib, MAX_ATTRIBS> attribs_{};
  bool blend_ = false;
  std::uint32_t blendSrc_ = GL_ONE, blendDst_ = GL_ZERO;
  bool depthTest_ = false;
  std::uint32_t depthFunc_ = GL_LESS;
  bool depthMask_ = true;
  bool cull_ = false;
  std::uint32_t cullFace_ = GL_BACK;
  std::array<bool, 4> colorMask_{true, true, true, true};
  std::uint32_t stencilMask_ = 0xFFFFFFFFu;
  std::array<float, 4> clearColor_{0, 0, 0, 0};
  float clearDepth_ = 1;
  int clearStencil_ = 0;
};

}  // namespace nme::backend::gl
