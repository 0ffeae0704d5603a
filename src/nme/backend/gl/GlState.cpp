/*
 * Shadows the GL context's bindings and fixed state, and calls the driver only when a requested
 * value differs from the cached one. This holds only while all changes to that state go through
 * here, or are followed by a matching reset. Values given for a disabled feature are neither sent
 * nor cached, so the cache describes what the driver really holds. The forget methods clear
 * bindings of deleted objects, and generation_ counts those events and resets.
 */
#include "nme/backend/gl/GlState.h"

namespace nme::backend::gl {

GlCallLog& glCallLog() {
  static GlCallLog log;
  return log;
}

void GlState::reset() {
  // Assigning a fresh GlState would also wipe the counter, so it is carried across and raised: 5
  // becomes 6, never back to its starting value.
  std::uint64_t g = generation_ + 1;
  *this = GlState();
  generation_ = g;
}

void GlState::bindFramebuffer(std::uint32_t fbo) {
  // GL_FRAMEBUFFER sets both the read and the draw binding, so both must match to skip. With read
  // 3 and draw 5, binding 3 still makes the call.
  if (fbo == read_ && fbo == draw_) return;
  read_ = draw_ = fbo;
  QN_GL(glBindFramebuffer, GL_FRAMEBUFFER, fbo);
}

void GlState::bindFramebuffers(std::uint32_t read, std::uint32_t draw) {
  if (read != read_) {
    read_ = read;
    QN_GL(glBindFramebuffer, GL_READ_FRAMEBUFFER, read);
  }
  if (draw != draw_) {
    draw_ = draw;
    QN_GL(glBindFramebuffer, GL_DRAW_FRAMEBUFFER, draw);
  }
}

void GlState::viewport(const Rect& r) {
  if (r == viewport_) return;
  viewport_ = r;
  QN_GL(glViewport, r.x, r.y, r.width, r.height);
}

void GlState::scissor(bool enabled, const Rect& r) {
  if (enabled != scissorEnabled_) {
    scissorEnabled_ = enabled;
    if (enabled)
      QN_GL(glEnable, GL_SCISSOR_TEST);
    else
      QN_GL(glDisable, GL_SCISSOR_TEST);
  }
  // A rectangle passed with scissoring off is ignored; the next enable compares against the last
  // one actually sent.
  if (enabled && !(r == scissor_)) {
    scissor_ = r;
    QN_GL(glScissor, r.x, r.y, r.width, r.height);
  }
}

void GlState::useProgram(std::uint32_t program) {
  if (program == program_) return;
  program_ = program;
  QN_GL(glUseProgram, program);
}

void GlState::bindArrayBuffer(std::uint32_t buffer) {
  if (buffer == arrayBuffer_) return;
  arrayBuffer_ = buffer;
  QN_GL(glBindBuffer, GL_ARRAY_BUFFER, buffer);
}

void GlState::bindElementBuffer(std::uint32_t buffer) {
  if (buffer == elementBuffer_) return;
  elementBuffer_ = buffer;
  QN_GL(glBindBuffer, GL_ELEMENT_ARRAY_BUFFER, buffer);
}

void GlState::activeTexture(int unit) {
  if (unit == activeUnit_) return;
  activeUnit_ = unit;
  QN_GL(glActiveTexture, static_cast<GLenum>(GL_TEXTURE0 + unit));
}

void GlState::bindTexture(int unit, std::uint32_t target, std::uint32_t texture) {
  // Each unit has separate 2D and cube map bindings, and any target other than the cube map uses
  // the 2D slot.
  auto& slot = target == GL_TEXTURE_CUBE_MAP ? texCube_[unit] : tex2D_[unit];
  // A hit returns without touching the active unit, so code that goes on to edit the bound texture
  // has to call activeTexture itself.
  if (slot == texture) return;
  // glBindTexture acts on the active unit, so the unit has to be selected first.
  activeTexture(unit);
  slot = texture;
  QN_GL(glBindTexture, target, texture);
}

void GlState::bindSampler(int unit, std::uint32_t sampler) {
  if (samplers_[unit] == sampler) return;
  samplers_[unit] = sampler;
  // Samplers are bound by unit number, so the active texture unit doesn't matter here.
  QN_GL(glBindSampler, static_cast<GLuint>(unit), sampler);
}

void GlState::attrib(int index, const Attrib& a) {
  Attrib& cur = attribs_[index];
  if (!a.enabled) {
    if (cur.enabled) {
      // Only the flag changes. The pointer settings survive in GL and in the cache, so enabling
      // the array again with the same layout costs one call.
      cur.enabled = false;
      QN_GL(glDisableVertexAttribArray, static_cast<GLuint>(index));
    }
    return;
  }
  if (!cur.enabled) {
    cur.enabled = true;
    QN_GL(glEnableVertexAttribArray, static_cast<GLuint>(index));
  }
  if (cur.buffer != a.buffer || cur.size != a.size || cur.type != a.type || cur.normalized != a.normalized ||
      cur.stride != a.stride || cur.offset != a.offset) {
    // glVertexAttribPointer records whichever buffer is bound to GL_ARRAY_BUFFER at that moment,
    // so the bind must come before it.
    bindArrayBuffer(a.buffer);
    cur = a;
    QN_GL(glVertexAttribPointer, static_cast<GLuint>(index), a.size, a.type,
          static_cast<GLboolean>(a.normalized ? GL_TRUE : GL_FALSE), a.stride, reinterpret_cast<const void*>(a.offset));
  }
}

void GlState::blend(bool enabled, std::uint32_t src, std::uint32_t dst) {
  if (enabled != blend_) {
    blend_ = enabled;
    if (enabled)
      QN_GL(glEnable, GL_BLEND);
    else
      QN_GL(glDisable, GL_BLEND);
  }
  // Factors wait until blending is on; a changed pair passed with it off is picked up by the next
  // enabled call.
  if (enabled && (src != blendSrc_ || dst != blendDst_)) {
    blendSrc_ = src;
    blendDst_ = dst;
    QN_GL(glBlendFunc, src, dst);
  }
}

void GlState::depth(bool test, std::uint32_t func, bool writeMask) {
  if (test != depthTest_) {
    depthTest_ = test;
    if (test)
      QN_GL(glEnable, GL_DEPTH_TEST);
    else
      QN_GL(glDisable, GL_DEPTH_TEST);
  }
  if (test && func != depthFunc_) {
    depthFunc_ = func;
    QN_GL(glDepthFunc, func);
  }
  // Checked even with the test off, because glClear also obeys the depth write mask.
  if (writeMask != depthMask_) {
    depthMask_ = writeMask;
    QN_GL(glDepthMask, static_cast<GLboolean>(writeMask ? GL_TRUE : GL_FALSE));
  }
}

void GlState::cull(bool enabled, std::uint32_t face) {
  if (enabled != cull_) {
    cull_ = enabled;
    if (enabled)
      QN_GL(glEnable, GL_CULL_FACE);
    else
      QN_GL(glDisable, GL_CULL_FACE);
  }
  if (enabled && face != cullFace_) {
    cullFace_ = face;
    QN_GL(glCullFace, face);
  }
}

void GlState::colorMask(bool r, bool g, bool b, bool a) {
  std::array<bool, 4> m{r, g, b, a};
  if (m == colorMask_) return;
  colorMask_ = m;
  QN_GL(glColorMask, static_cast<GLboolean>(r), static_cast<GLboolean>(g), static_cast<GLboolean>(b),
        static_cast<GLboolean>(a));
}

void GlState::stencilMask(std::uint32_t mask) {
  // Like the colour mask, this limits glClear as well as drawing.
  if (mask == stencilMask_) return;
  stencilMask_ = mask;
  QN_GL(glStencilMask, mask);
}

void GlState::clearColor(float r, float g, float b, float a) {
  std::array<float, 4> c{r, g, b, a};
  // Compares exactly, so the slightest difference in a component is sent.
  if (c == clearColor_) return;
  clearColor_ = c;
  QN_GL(glClearColor, r, g, b, a);
}

void GlState::clearDepth(float d) {
  if (d == clearDepth_) return;
  clearDepth_ = d;
  QN_GL(glClearDepthf, d);
}

void GlState::clearStencil(int s) {
  if (s == clearStencil_) return;
  clearStencil_ = s;
  QN_GL(glClearStencil, s);
}

// GL unbinds a deleted object from the current context; the cache follows.
void GlState::forgetBuffer(std::uint32_t id) {
  ++generation_;
  if (arrayBuffer_ == id) arrayBuffer_ = 0;
  if (elementBuffer_ == id) elementBuffer_ = 0;
  // Size 0 matches no valid attribute, so the next enabled attrib call specifies the pointer again
  // even if a new buffer reuses this id with the same layout.
  for (Attrib& a : attribs_)
    if (a.buffer == id) a.buffer = 0, a.size = 0;  // the array keeps pointing at nothing: re-specify on next use
}

void GlState::forgetTexture(std::uint32_t id) {
  ++generation_;
  // One texture may be bound on several units, so every slot is searched.
  for (auto& t : tex2D_)
    if (t == id) t = 0;
  for (auto& t : texCube_)
    if (t == id) t = 0;
}

void GlState::forgetFramebuffer(std::uint32_t id) {
  ++generation_;
  if (read_ == id) read_ = 0;
  if (draw_ == id) draw_ = 0;
}

// GL keeps the id of a program in use reserved until another is bound, so a new program cannot
// receive the cached number meanwhile.
void GlState::forgetProgram(std::uint32_t id) {
  // A program deleted while in use stays in use until another is bound, so the binding is still right.
  (void)id;
}

void GlState::forgetSampler(std::uint32_t id) {
  ++generation_;
  // A sampler can serve several units at once; each falls back to 0, where the texture's own
  // parameters apply.
  for (auto& s : samplers_)
    if (s == id) s = 0;
}

}  // namespace nme::backend::gl
