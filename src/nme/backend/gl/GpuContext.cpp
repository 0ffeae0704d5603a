/*
 * Keeps the rendering state its callers set and turns it into GL calls when something is drawn.
 * Setters check their arguments, record the value and raise a dirty flag; drawTriangles() then
 * applies the flagged groups, together with the constants that changed. GL calls mostly pass
 * through the Device's GlState, which several contexts can share, so its last user and generation
 * decide whether the groups applied earlier still stand. A frame starts with clear() or a target
 * switch, which makes the GL context current for the draws after it, and present() copies the back
 * buffer to a front buffer that presentedFrame() reads on demand.
 */
#include "nme/backend/gl/GpuContext.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "nme/backend/gl/Buffer.h"
#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GpuTexture.h"
#include "nme/backend/gl/Program.h"
#include "rt/Error.h"

namespace nme::backend::gl {
namespace {

// The table is indexed by the enum's value and has no bounds check of its own; setDepthTest()
// refuses anything outside 0 to 7 before it can get here.
GLenum compareFunc(GpuContext::CompareMode m) {
  static const GLenum funcs[] = {GL_ALWAYS, GL_EQUAL, GL_GREATER, GL_GEQUAL, GL_LESS, GL_LEQUAL, GL_NEVER, GL_NOTEQUAL};
  return funcs[static_cast<int>(m)];
}

// NONE also ends up as GL_BACK, but applyRenderState() passes it with culling disabled.
GLenum cullFace(GpuContext::Face f) {
  switch (f) {
    case GpuContext::Face::FRONT: return GL_FRONT;
    case GpuContext::Face::FRONT_AND_BACK: return GL_FRONT_AND_BACK;
    default: return GL_BACK;
  }
}

// The enum values are GL's own numbers, handed to GL by a plain cast: 0 and 1 are GL_ZERO and
// GL_ONE, and 0x300 to 0x307 run from GL_SRC_COLOR to GL_ONE_MINUS_DST_COLOR.
bool validBlendFactor(int f) { return f == 0 || f == 1 || (f >= 0x300 && f <= 0x307); }

float unit(double v) { return static_cast<float>(v < 0 ? 0 : v > 1 ? 1 : v); }

[[noreturn]] void fail(const std::string& why) { throw rt::Error(why); }

}  // namespace

GpuContext::GpuContext() {
  Device::current();
  // Four floats a register, but one stamp a register. All values start at zero, which is also what
  // GL gives the uniforms of a newly linked program.
  constants_[0].assign(VERTEX_CONSTANTS * 4, 0.0f);
  constants_[1].assign(FRAGMENT_CONSTANTS * 4, 0.0f);
  stamps_[0].assign(VERTEX_CONSTANTS, 0);
  stamps_[1].assign(FRAGMENT_CONSTANTS, 0);
}

GpuContext::~GpuContext() { dispose(); }

// Can be called repeatedly, and the destructor relies on that. The GL context is made current
// first because everything below deletes GL objects.
void GpuContext::dispose() {
  if (disposed_) return;
  makeCurrent();
  std::vector<Resource*> all;
  // The list is emptied before the loop, so a detach that leads back to orphan() finds nothing to
  // erase and cannot disturb the walk.
  all.swap(resources_);
  for (Resource* r : all) r->detach();
  freeBuffer(back_);
  freeBuffer(resolve_);
  freeBuffer(front_);
  Device& d = Device::get();
  for (auto& [key, id] : samplerObjects_) d.deleteObject(Device::ObjectKind::Sampler, id);
  for (auto& [key, id] : depthBuffers_) d.deleteObject(Device::ObjectKind::Renderbuffer, id);
  samplerObjects_.clear();
  depthBuffers_.clear();
  program_ = nullptr;
  vertex_ = {};
  textures_ = {};
  target_ = nullptr;
  bbWidth_ = bbHeight_ = 0;
  frontPixels_.clear();
  frontWidth_ = frontHeight_ = 0;
  renderMethod = nullptr;
  disposed_ = true;
}

std::string GpuContext::driverInfo() const { return disposed_ ? "Disposed" : Device::get().rendererInfo(); }

void GpuContext::checkLive() const {
  if (disposed_) fail("The Context3D has been disposed");
}

void GpuContext::makeCurrent() const { Device::current(); }

void GpuContext::touchState() {
  // Callers have changed bindings, masks or the scissor for their own work, so GL no longer
  // matches the recorded render state and the next draw has to apply it again.
  stateDirty_ = true;
  Device::get().state().lastUser = this;
}

// Takes a resource off the list that dispose() detaches. One that is not listed is ignored.
void GpuContext::orphan(Resource* r) {
  auto it = std::find(resources_.begin(), resources_.end(), r);
  if (it != resources_.end()) resources_.erase(it);
}

// Clears every slot that holds r, since a buffer or texture may be set at several indices. A later
// draw that needs the slot then fails with a message instead of following a stale pointer; if r
// was the render target, drawing goes back to the back buffer.
void GpuContext::unbind(Resource* r) {
  stateDirty_ = streamsDirty_ = samplersDirty_ = true;
  if (program_ == r) program_ = nullptr;
  for (auto& v : vertex_)
    if (v.buffer == r) v = VertexBinding();
  for (auto& t : textures_)
    if (t == r) t = nullptr;
  if (target_ == r) target_ = nullptr;
}

void GpuContext::freeBuffer(BackBuffer& b) {
  Device& d = Device::get();
  d.deleteObject(Device::ObjectKind::Framebuffer, b.fbo);
  d.deleteObject(Device::ObjectKind::Renderbuffer, b.color);
  d.deleteObject(Device::ObjectKind::Renderbuffer, b.depth);
  // Forgetting the ids matters because GL may hand out a deleted name again, and a second
  // freeBuffer() would then delete someone else's object.
  b = BackBuffer();
}

// Builds a framebuffer with colour and, if asked, a combined depth and stencil attachment. Both
// get the same sample count, without which the framebuffer would be incomplete; 0 means ordinary
// single-sampled storage.
void GpuContext::makeBuffer(BackBuffer& b, int width, int height, int samples, bool depth) {
  GlState& st = Device::get().state();
  GLuint fbo = 0, color = 0, ds = 0;
  QN_GL(glGenFramebuffers, 1, &fbo);
  st.bindFramebuffer(fbo);
  QN_GL(glGenRenderbuffers, 1, &color);
  QN_GL(glBindRenderbuffer, GL_RENDERBUFFER, color);
  QN_GL(glRenderbufferStorageMultisample, GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  QN_GL(glFramebufferRenderbuffer, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  if (depth) {
    QN_GL(glGenRenderbuffers, 1, &ds);
    QN_GL(glBindRenderbuffer, GL_RENDERBUFFER, ds);
    QN_GL(glRenderbufferStorageMultisample, GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    QN_GL(glFramebufferRenderbuffer, GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, ds);
  }
  // Stored before the completeness check so that freeBuffer() can release all the objects if the
  // check fails.
  b = BackBuffer{fbo, color, ds};
  if (QN_GL(glCheckFramebufferStatus, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    freeBuffer(b);
    fail("The back buffer of " + std::to_string(width) + " x " + std::to_string(height) + " cannot be made");
  }
}

// Replaces the back buffer and the buffers that go with it, or does nothing if size, samples and
// depth are unchanged. The arguments are checked before anything is freed, so a refused size
// leaves the old buffers in place.
void GpuContext::configureBackBuffer(int width, int height, int antiAlias, bool depthAndStencil) {
  checkLive();
  makeCurrent();
  int maxSize = Device::get().limits().maxRenderbufferSize;
  if (width < 0 || height < 0 || width > maxSize || height > maxSize)
    fail("Back buffer size " + std::to_string(width) + " x " + std::to_string(height) + " is not within 0 to " +
         std::to_string(maxSize));
  // Requests of 0 and 1 both mean no multisampling, and larger ones are capped: 16 with a device
  // limit of 4 gives 4. A cap of 1 is turned into 0 by the next line.
  int samples = antiAlias <= 1 ? 0 : std::min(antiAlias, Device::get().limits().maxSamples);
  if (samples == 1) samples = 0;
  // A zero in either dimension counts as no back buffer at all, so both become zero and the
  // comparison below sees one single form of it.
  if (width == 0 || height == 0) width = height = 0;
  if (width == bbWidth_ && height == bbHeight_ && samples == bbSamples_ && depthAndStencil == bbDepth_) return;
  freeBuffer(back_);
  freeBuffer(resolve_);
  freeBuffer(front_);
  // The size stays 0 until all the new buffers exist. If makeBuffer() throws, the context counts
  // as unconfigured, and draws and clears to the back buffer return early.
  bbWidth_ = bbHeight_ = 0;
  touchState();
  if (width == 0) return;
  makeBuffer(back_, width, height, samples, depthAndStencil);
  // Multisampled storage cannot be read directly, so readBackBuffer() needs a single-sampled
  // buffer to resolve into.
  if (samples) makeBuffer(resolve_, width, height, 0, false);
  makeBuffer(front_, width, height, 0, false);
  bbWidth_ = width;
  bbHeight_ = height;
  bbSamples_ = samples;
  bbDepth_ = depthAndStencil;
  // New storage holds anything; start from transparent black and the far plane.
  GpuTexture* target = target_;
  // clear() works on the current target, so a texture target is set aside to reach the back buffer
  // and put back afterwards. The size and depth fields above must already be set, since clear()
  // reads them.
  target_ = nullptr;
  clear(0, 0, 0, 0, 1, 0, ClearMask::ALL);
  target_ = target;
}

// Textures drawn with depth share one buffer per size, created on first use and kept until
// dispose(). Two 512 x 512 targets therefore see each other's depth and stencil unless a clear
// comes between them.
std::uint32_t GpuContext::depthBuffer(int width, int height) {
  auto key = std::make_pair(width, height);
  if (auto it = depthBuffers_.find(key); it != depthBuffers_.end()) return it->second;
  GLuint rb = 0;
  QN_GL(glGenRenderbuffers, 1, &rb);
  QN_GL(glBindRenderbuffer, GL_RENDERBUFFER, rb);
  QN_GL(glRenderbufferStorage, GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  depthBuffers_[key] = rb;
  return rb;
}

// Binds the texture target or the back buffer, with a viewport over all of it and the recorded
// scissor. Returns false, leaving width and height untouched, when no back buffer is configured.
bool GpuContext::bindTarget(int& width, int& height) {
  GlState& st = Device::get().state();
  if (target_) {
    width = target_->width();
    height = target_->height();
    std::uint32_t fbo = target_->framebuffer(targetFace_, targetDepth_ ? depthBuffer(width, height) : 0);
    st.bindFramebuffer(fbo);
  } else {
    if (bbWidth_ == 0) return false;  // nothing configured: nothing to draw into
    width = bbWidth_;
    height = bbHeight_;
    st.bindFramebuffer(back_.fbo);
  }
  st.viewport({0, 0, width, height});
  // The rectangle is passed without flipping y, because row 0 of a render target is the top of the
  // image.
  st.scissor(scissor_, scissorRect_);
  return true;
}

void GpuContext::clear(double r, double g, double b, double a, double depth, unsigned stencil, int mask) {
  checkLive();
  makeCurrent();
  int width = 0, height = 0;
  if (!bindTarget(width, height)) return;
  GlState& st = Device::get().state();
  // A target without depth and stencil drops those bits. If no bits remain, glClear is not called
  // at all.
  bool hasDepth = target_ ? targetDepth_ : bbDepth_;
  GLbitfield bits = 0;
  // A clear writes every channel whatever the masks say; only the scissor limits it.
  if (mask & ClearMask::COLOR) {
    st.colorMask(true, true, true, true);
    st.clearColor(unit(r), unit(g), unit(b), unit(a));
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (hasDepth && (mask & ClearMask::DEPTH)) {
    // glClear obeys the depth write mask, so writing is switched on whatever setDepthTest()
    // recorded. The colour and stencil masks are opened for the same reason.
    st.depth(true, compareFunc(depthMode_), true);
    st.clearDepth(unit(depth));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (hasDepth && (mask & ClearMask::STENCIL)) {
    st.stencilMask(0xFFFFFFFFu);
    st.clearStencil(static_cast<int>(stencil & 0xFF));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  // The masks now differ from the recorded ones, so the next draw must set them again.
  touchState();
  if (bits) QN_GL(glClear, bits);
  if (enableErrorChecking) checkErrors("clear");
}

// Copies the back buffer to the front buffer, which also resolves multisampling; GL allows that
// only between rectangles of equal size and position. The back buffer keeps its contents, and no
// pixels reach the CPU until presentedFrame() is called.
void GpuContext::present() {
  checkLive();
  if (bbWidth_ == 0) return;
  makeCurrent();
  GlState& st = Device::get().state();
  st.scissor(false, scissorRect_);  // blits obey the scissor test
  st.bindFramebuffers(back_.fbo, front_.fbo);
  QN_GL(glBlitFramebuffer, 0, 0, bbWidth_, bbHeight_, 0, 0, bbWidth_, bbHeight_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  frontWidth_ = bbWidth_;
  frontHeight_ = bbHeight_;
  // Tells presentedFrame() that the pixels it last read are out of date.
  ++presents_;
  touchState();
}

// Reads RGBA bytes into out, which must hold width * height * 4 of them. Each row is a multiple of
// four bytes long, so GL's default pack alignment adds no padding. The framebuffer must be
// single-sampled.
void GpuContext::readPixels(std::uint32_t fbo, int width, int height, std::uint8_t* out) {
  touchState();
  Device::get().state().bindFramebuffer(fbo);
  QN_GL(glReadPixels, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

// Returns the back buffer's RGBA bytes with their alpha, even while a texture is the render
// target. Without a configured back buffer the result is empty.
std::vector<std::uint8_t> GpuContext::readBackBuffer() {
  checkLive();
  makeCurrent();
  std::vector<std::uint8_t> px(static_cast<std::size_t>(bbWidth_) * bbHeight_ * 4);
  if (bbWidth_ == 0) return px;
  std::uint32_t fbo = back_.fbo;
  if (bbSamples_) {
    GlState& st = Device::get().state();
    touchState();
    // A blit obeys the scissor test, so with it left on only part of the image would be resolved.
    st.scissor(false, scissorRect_);
    st.bindFramebuffers(back_.fbo, resolve_.fbo);
    QN_GL(glBlitFramebuffer, 0, 0, bbWidth_, bbHeight_, 0, 0, bbWidth_, bbHeight_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    fbo = resolve_.fbo;
  }
  readPixels(fbo, bbWidth_, bbHeight_, px.data());
  return px;
}

// Reads the front buffer at most once per present() and returns the stored pixels otherwise. The
// reference is to a member, so the contents change with the next read and are emptied by
// dispose().
const std::vector<std::uint32_t>& GpuContext::presentedFrame() {
  if (disposed_ || presents_ == frontRead_) return frontPixels_;
  makeCurrent();
  const std::size_t n = static_cast<std::size_t>(frontWidth_) * frontHeight_;
  frontPixels_.resize(n);
  // One device a process: whether it reads BGRA is asked once.
  static const bool readsBgra = Device::get().hasExtension("GL_EXT_read_format_bgra");
  if (readsBgra) {
    // Read as the window's words are laid out; only the alpha is set.
    touchState();
    Device::get().state().bindFramebuffer(front_.fbo);
    QN_GL(glReadPixels, 0, 0, frontWidth_, frontHeight_, GL_BGRA_EXT, GL_UNSIGNED_BYTE, frontPixels_.data());
    // On a little-endian machine the bytes B, G, R, A form the word 0xAARRGGBB, so only the alpha
    // has to be forced to opaque.
    for (std::uint32_t& p : frontPixels_) p |= 0xFF000000u;
  } else {
    // GL has one thread, so one buffer serves every context.
    static std::vector<std::uint8_t> rgba;
    rgba.resize(n * 4);
    readPixels(front_.fbo, frontWidth_, frontHeight_, rgba.data());
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* p = &rgba[i * 4];
      // Packs the same word by hand: the bytes 0x10, 0x20, 0x30 become 0xFF102030, whatever alpha
      // was read.
      frontPixels_[i] = 0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
  }
  frontRead_ = presents_;
  return frontPixels_;
}

// Accepts null, which leaves no program to draw with. Sampler overrides last only until the next
// call, even one with the same program.
void GpuContext::setProgram(Program* p) {
  checkLive();
  if (p && p->context() != this) fail("The program belongs to another Context3D");
  if (p != program_) streamsDirty_ = samplersDirty_ = true;
  program_ = p;
  // Only the overrides set since the last program are cleared.
  for (std::uint32_t set = overridden_; set; set &= set - 1) {
    // countr_zero finds the lowest set bit and the loop step removes it, so a mask of binary 1010
    // visits samplers 1 and 3.
    int s = std::countr_zero(set);
    samplerState_[static_cast<std::size_t>(s)] = SamplerOverride();
    noteSamplerState(s);
  }
  overridden_ = 0;
}

// Compares the recorded override with the one last applied. A sampler that is reset and then given
// the same override again ends with its bit clear and costs nothing at the next draw.
void GpuContext::noteSamplerState(int s) {
  std::uint32_t bit = 1u << s;
  if (samplerState_[static_cast<std::size_t>(s)] == appliedSamplerState_[static_cast<std::size_t>(s)])
    samplerDiffers_ &= ~bit;
  else
    samplerDiffers_ |= bit;
}

void GpuContext::checkConstants(int stage, int firstRegister, int numRegisters) const {
  checkLive();
  int limit = stage == Program::VERTEX ? VERTEX_CONSTANTS : FRAGMENT_CONSTANTS;
  // Subtracting from the limit avoids the overflow that adding two large arguments could cause;
  // firstRegister is known not to be negative by then. The message adds in long long for the same
  // reason.
  if (firstRegister < 0 || numRegisters < 0 || numRegisters > limit - firstRegister)
    fail(std::string(stage == Program::VERTEX ? "Vertex" : "Fragment") + " constants " + std::to_string(firstRegister) +
         " to " + std::to_string(static_cast<long long>(firstRegister) + numRegisters - 1) + " are not within 0 to " +
         std::to_string(limit - 1));
}

// Only the registers whose values differ are stamped: a draw uploads the
// span of what changed since its program last drew.
template <class T>
void GpuContext::storeConstants(int stage, int firstRegister, const T* data, int numRegisters) {
  float* dst = constants_[stage].data() + firstRegister * 4;
  std::uint64_t* stamps = stamps_[stage].data() + firstRegister;
  // The new version is prepared here but stored only if a register really changed, so setting
  // equal values leaves applyConstants() nothing to do.
  std::uint64_t v = version_[stage] + 1;
  bool changed = false;
  for (int r = 0; r < numRegisters; ++r, dst += 4, data += 4) {
    float f[4] = {static_cast<float>(data[0]), static_cast<float>(data[1]), static_cast<float>(data[2]),
                  static_cast<float>(data[3])};
    // Compares after the conversion to float, so doubles that round to the same float count as
    // equal. The test is on bits: a NaN matches itself, while 0.0 and -0.0 differ.
    if (std::memcmp(dst, f, sizeof f) == 0) continue;
    std::memcpy(dst, f, sizeof f);
    stamps[r] = v;
    changed = true;
  }
  if (changed) version_[stage] = v;
}

void GpuContext::setConstants(int stage, int firstRegister, const float* data, int numRegisters) {
  checkConstants(stage, firstRegister, numRegisters);
  storeConstants(stage, firstRegister, data, numRegisters);
}

void GpuContext::setConstants(int stage, int firstRegister, const double* data, int numRegisters) {
  checkConstants(stage, firstRegister, numRegisters);
  storeConstants(stage, firstRegister, data, numRegisters);
}

// Fills four registers, one per row of m. With transposed set, rows and columns change places, so
// raw[12], raw[13] and raw[14] become the fourth component of the first three registers.
void GpuContext::setMatrixConstants(int stage, int firstRegister, const double raw[16], bool transposed) {
  float m[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r * 4 + c] = static_cast<float>(transposed ? raw[c * 4 + r] : raw[r * 4 + c]);
  setConstants(stage, firstRegister, m, 4);
}

// Uploads one span reaching from the first to the last register stamped after the version this
// program has seen. If registers 2 and 5 changed, it sends 2 to 5. Registers beyond the program's
// own array are left out, and the program must be in use, since glUniform4fv writes to the current
// one.
void GpuContext::applyConstants(Program& p, int stage) {
  if (p.seen[stage] == version_[stage]) return;
  int n = p.constants(static_cast<Program::Stage>(stage));
  const auto& stamps = stamps_[stage];
  int lo = 0, hi = n - 1;
  while (lo < n && stamps[static_cast<std::size_t>(lo)] <= p.seen[stage]) ++lo;
  while (hi >= lo && stamps[static_cast<std::size_t>(hi)] <= p.seen[stage]) --hi;
  if (lo <= hi)
    QN_GL(glUniform4fv, p.location(static_cast<Program::Stage>(stage), lo), hi - lo + 1,
          constants_[stage].data() + lo * 4);
  p.seen[stage] = version_[stage];
}

void GpuContext::setVertexBufferAt(int index, Buffer* buffer, int offset, VertexFormat format) {
  checkLive();
  if (index < 0 || index >= ATTRIBUTES) fail("Vertex attribute " + std::to_string(index) + " is not within 0 to 7");
  if (!buffer) {
    // Clearing a slot that is already empty changes nothing, so the streams are not marked.
    if (vertex_[static_cast<std::size_t>(index)].buffer) streamsDirty_ = true;
    vertex_[static_cast<std::size_t>(index)] = VertexBinding();
    return;
  }
  if (buffer->context() != this) fail("The vertex buffer belongs to another Context3D or was disposed");
  if (buffer->isIndex()) fail("An index buffer cannot feed a vertex attribute");
  // Offsets and sizes count 32-bit values. BYTES_4 packs four bytes into one of them; the other
  // formats' enum values are their float counts. Three floats at offset 2 just fit a vertex of 5
  // values.
  int floats = format == VertexFormat::BYTES_4 ? 1 : static_cast<int>(format);
  if (offset < 0 || floats > buffer->data32PerVertex() - offset)
    fail("Vertex attribute " + std::to_string(index) + " at offset " + std::to_string(offset) +
         " does not fit a vertex of " + std::to_string(buffer->data32PerVertex()) + " values");
  VertexBinding& v = vertex_[static_cast<std::size_t>(index)];
  if (v.buffer != buffer || v.offset != offset || v.format != format) {
    v = VertexBinding{buffer, offset, format};
    streamsDirty_ = true;
  }
}

// A null texture empties the slot. Whether the texture's kind suits the program is checked in
// applySamplers(), because the program may be set later than the texture.
void GpuContext::setTextureAt(int sampler, GpuTexture* texture) {
  checkLive();
  if (sampler < 0 || sampler >= SAMPLERS) fail("Sampler " + std::to_string(sampler) + " is not within 0 to 15");
  if (texture && texture->context() != this) fail("The texture belongs to another Context3D or was disposed");
  GpuTexture*& slot = textures_[static_cast<std::size_t>(sampler)];
  if (slot != texture) {
    slot = texture;
    samplersDirty_ = true;
  }
}

void GpuContext::setSamplerStateAt(int sampler, WrapMode wrap, Filter filter, MipFilter mip) {
  checkLive();
  if (sampler < 0 || sampler >= SAMPLERS) fail("Sampler " + std::to_string(sampler) + " is not within 0 to 15");
  samplerState_[static_cast<std::size_t>(sampler)] = SamplerOverride{true, wrap, filter, mip};
  // Remembered so that setProgram() resets exactly the samplers that were overridden.
  overridden_ |= 1u << sampler;
  noteSamplerState(sampler);
}

void GpuContext::setDepthTest(bool depthMask, CompareMode mode) {
  checkLive();
  int m = static_cast<int>(mode);
  // An enum can hold any number cast to it, and compareFunc() indexes a table with this one.
  if (m < 0 || m > 7) fail("Unknown compare mode " + std::to_string(m));
  if (depthMask != depthMask_ || mode != depthMode_) stateDirty_ = true;
  depthMask_ = depthMask;
  depthMode_ = mode;
}

void GpuContext::setBlendFactors(BlendFactor source, BlendFactor destination) {
  checkLive();
  if (!validBlendFactor(static_cast<int>(source))) fail("Unknown blend factor " + std::to_string(static_cast<int>(source)));
  if (!validBlendFactor(static_cast<int>(destination)))
    fail("Unknown blend factor " + std::to_string(static_cast<int>(destination)));
  if (source != blendSrc_ || destination != blendDst_) stateDirty_ = true;
  blendSrc_ = source;
  blendDst_ = destination;
}

void GpuContext::setCulling(Face face) {
  checkLive();
  int f = static_cast<int>(face);
  if (f < 0 || f > 3) fail("Unknown triangle face " + std::to_string(f));
  if (face != culling_) stateDirty_ = true;
  culling_ = face;
}

void GpuContext::setColorMask(bool r, bool g, bool b, bool a) {
  checkLive();
  std::array<bool, 4> m{r, g, b, a};
  if (m != colorMask_) stateDirty_ = true;
  colorMask_ = m;
}

// Without a rectangle the test is turned off and the old rectangle kept, so switching it off twice
// is not seen as a change. Negative sizes become 0, because glScissor rejects them.
void GpuContext::setScissorRectangle(std::optional<Rect> rect) {
  checkLive();
  Rect r = rect ? Rect{rect->x, rect->y, std::max(0, rect->width), std::max(0, rect->height)} : scissorRect_;
  if (rect.has_value() != scissor_ || !(r == scissorRect_)) stateDirty_ = true;
  scissor_ = rect.has_value();
  scissorRect_ = r;
}

void GpuContext::setRenderToTexture(GpuTexture* texture, bool depthAndStencil, int antiAlias, int surface) {
  checkLive();
  if (!texture) {
    setRenderToBackBuffer();
    return;
  }
  if (texture->context() != this) fail("The texture belongs to another Context3D or was disposed");
  makeCurrent();
  // A cube texture has faces 0 to 5; a 2D texture has only surface 0.
  if (surface < 0 || surface >= (texture->cube() ? 6 : 1))
    fail("Surface " + std::to_string(surface) + " does not exist on this texture");
  target_ = texture;
  targetFace_ = surface;
  targetDepth_ = depthAndStencil;
  // The samplers are marked as well, because applySamplers() refuses a texture that is also the
  // target, and that answer can change with the target.
  stateDirty_ = samplersDirty_ = true;
}

void GpuContext::setRenderToBackBuffer() {
  checkLive();
  makeCurrent();
  target_ = nullptr;
  stateDirty_ = samplersDirty_ = true;
}

// Returns the sampler object for this combination, made on first use and kept until dispose().
std::uint32_t GpuContext::samplerObject(int wrap, int filter, int mip) {
  // One decimal digit for each setting, so 1, 2, 1 becomes 121. The key is unique as long as
  // filter and mip stay below 10.
  int key = wrap * 100 + filter * 10 + mip;
  if (auto it = samplerObjects_.find(key); it != samplerObjects_.end()) return it->second;
  GLuint s = 0;
  QN_GL(glGenSamplers, 1, &s);
  bool linear = filter >= 1;
  static const GLenum minFilters[2][3] = {{GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR},
                                          {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}};
  QN_GL(glSamplerParameteri, s, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilters[linear][std::clamp(mip, 0, 2)]));
  QN_GL(glSamplerParameteri, s, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  GLint w = wrap == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  QN_GL(glSamplerParameteri, s, GL_TEXTURE_WRAP_S, w);
  QN_GL(glSamplerParameteri, s, GL_TEXTURE_WRAP_T, w);
  float maxAniso = Device::get().limits().maxAnisotropy;
  // Filters from 2 up ask for anisotropy in powers of two, 2 for filter 2 and 4 for filter 3,
  // capped by the device. Filter 1 is plain linear.
  if (filter >= 2 && maxAniso > 0)
    QN_GL(glSamplerParameterf, s, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(maxAniso, static_cast<float>(1 << (filter - 1))));
  samplerObjects_[key] = s;
  return s;
}

// Sets the target, blending, depth, culling and colour mask from the recorded values. The result
// of bindTarget() can be ignored, since drawTriangles() has already returned if there is nothing
// to draw into.
void GpuContext::applyRenderState() {
  int width = 0, height = 0;
  bindTarget(width, height);
  GlState& st = Device::get().state();
  // ONE and ZERO replace the destination with the source, which is the same as not blending.
  bool blend = !(blendSrc_ == BlendFactor::ONE && blendDst_ == BlendFactor::ZERO);
  st.blend(blend, static_cast<std::uint32_t>(blendSrc_), static_cast<std::uint32_t>(blendDst_));
  st.depth(target_ ? targetDepth_ : bbDepth_, compareFunc(depthMode_), depthMask_);
  st.cull(culling_ != Face::NONE, cullFace(culling_));
  st.colorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
  stateDirty_ = false;
}

void GpuContext::applyStreams(Program& p) {
  GlState& st = Device::get().state();
  std::uint32_t used = p.attributes();
  // Becomes the smallest vertex count among the buffers in use, the limit for indices in
  // drawTriangles(). A program that reads no attributes keeps the maximum value.
  streamVertices_ = 0xFFFFFFFFu;
  for (int i = 0; i < ATTRIBUTES; ++i) {
    if (!(used & (1u << i))) {
      // A default Attrib is disabled, which keeps an array of an earlier program from staying
      // enabled.
      st.attrib(i, GlState::Attrib());
      continue;
    }
    const VertexBinding& v = vertex_[static_cast<std::size_t>(i)];
    if (!v.buffer)
      fail("The program reads va" + std::to_string(i) + " but no vertex buffer is set at index " + std::to_string(i));
    streamVertices_ = std::min(streamVertices_, static_cast<std::uint32_t>(v.buffer->count()));
    GlState::Attrib a;
    a.enabled = true;
    a.buffer = v.buffer->id();
    bool bytes = v.format == VertexFormat::BYTES_4;
    a.size = bytes ? 4 : static_cast<int>(v.format);
    a.type = bytes ? GL_UNSIGNED_BYTE : GL_FLOAT;
    // Normalised bytes reach the shader as 0 to 1, so 255 reads as 1.0.
    a.normalized = bytes;
    // GL wants bytes: a vertex of 5 values has a stride of 20, and an offset of 3 becomes 12.
    a.stride = v.buffer->data32PerVertex() * 4;
    a.offset = v.offset * 4;
    st.attrib(i, a);
  }
  // Lowered only at the end, so a draw that fails above leaves the flag up and the next one checks
  // again.
  streamsDirty_ = false;
}

void GpuContext::applySamplers(Program& p) {
  GlState& st = Device::get().state();
  const auto& samplers = p.samplers();
  for (int s = 0; s < SAMPLERS; ++s) {
    const Program::SamplerUse& use = samplers[static_cast<std::size_t>(s)];
    if (!use.used) continue;
    GpuTexture* t = textures_[static_cast<std::size_t>(s)];
    if (!t) fail("The program samples fs" + std::to_string(s) + " but no texture is set there");
    if (t->cube() != use.cube)
      fail("fs" + std::to_string(s) + " is sampled as a " + (use.cube ? "cube" : "2D") + " texture but holds a " +
           (t->cube() ? "cube" : "2D") + " texture");
    // Sampling the texture being drawn into is undefined in GL.
    if (t == target_) fail("The texture at fs" + std::to_string(s) + " is also the render target");
    st.bindTexture(s, t->target(), t->id());
    const SamplerOverride& o = samplerState_[static_cast<std::size_t>(s)];
    // An override replaces all the flags of the program's tex instruction, not single ones.
    std::uint32_t so = o.set ? samplerObject(static_cast<int>(o.wrap), static_cast<int>(o.filter), static_cast<int>(o.mip))
                             : samplerObject(use.flags.wrap, use.flags.filter, use.flags.mip);
    st.bindSampler(s, so);
  }
  // From here on noteSamplerState() compares against this copy. It covers unused samplers too, so
  // no difference bit remains set.
  appliedSamplerState_ = samplerState_;
  samplerDiffers_ = 0;
  samplersDirty_ = false;
}

// Checks the arguments, brings GL up to date with the recorded state and draws. The order matters:
// the program is in use before its constants are uploaded, and the streams are applied before the
// indices are compared with their vertex count.
void GpuContext::drawTriangles(Buffer& ib, int firstIndex, int numTriangles) {
  checkLive();
  // No EGL check here (it costs more than the rest of a draw): a frame's draws
  // follow its clear or target switch, which made the context current, and
  // other GL code on this thread runs between frames.
  if (ib.context() != this) fail("The index buffer belongs to another Context3D or was disposed");
  if (!ib.isIndex()) fail("drawTriangles needs an index buffer");
  if (!program_ || !program_->linked()) fail("drawTriangles needs a program: set an uploaded program first");
  // A negative count means all triangles from firstIndex on: 12 indices from index 3 give 3. The
  // range test divides rather than multiplies, so a huge count cannot overflow.
  int count = numTriangles < 0 ? (ib.count() - firstIndex) / 3 : numTriangles;
  if (firstIndex < 0 || firstIndex > ib.count() || count < 0 || count > (ib.count() - firstIndex) / 3)
    fail(std::to_string(count) + " triangles from index " + std::to_string(firstIndex) + " do not fit an index buffer of " +
         std::to_string(ib.count()));
  if (count == 0) return;
  if (!target_ && bbWidth_ == 0) return;  // nothing configured: nothing to draw into
  GlState& st = Device::get().state();
  // The generation also moves when an object is forgotten or a texture is bound for upload, either
  // of which can undo a binding applied earlier.
  if (st.lastUser != this || st.generation() != seenGeneration_) {
    stateDirty_ = streamsDirty_ = samplersDirty_ = true;
    st.lastUser = this;
    seenGeneration_ = st.generation();
  }
  Program& p = *program_;
  // A changed link count can mean other attributes and samplers, so both groups are applied again
  // even though the Program pointer is the same.
  if (p.links() != appliedLinks_) {
    streamsDirty_ = samplersDirty_ = true;
    appliedLinks_ = p.links();
  }
  if (stateDirty_) applyRenderState();
  st.useProgram(p.id());
  applyConstants(p, Program::VERTEX);
  applyConstants(p, Program::FRAGMENT);
  if (streamsDirty_) applyStreams(p);
  std::uint32_t maxIndex = ib.maxIndex(firstIndex, count * 3);
  // Valid indices run from 0 to the vertex count minus 1, so equality already fails. The loop runs
  // just for the message, to name the buffer that is too short.
  if (maxIndex >= streamVertices_) {
    for (int i = 0; i < ATTRIBUTES; ++i) {
      const VertexBinding& v = vertex_[static_cast<std::size_t>(i)];
      if ((p.attributes() & (1u << i)) && maxIndex >= static_cast<std::uint32_t>(v.buffer->count()))
        fail("Index " + std::to_string(maxIndex) + " is past the " + std::to_string(v.buffer->count()) +
             " vertices of the buffer at va" + std::to_string(i));
    }
  }
  // The program resets the overrides and the engine sets them again each time: what counts is
  // whether they differ from the applied ones, tracked per sampler as they are set.
  if (samplersDirty_ || samplerDiffers_) applySamplers(p);
  // The applied groups stay valid only if nothing above made GL forget an object.
  seenGeneration_ = st.generation();
  st.bindElementBuffer(ib.id());
  // With an element buffer bound, the last argument is a byte offset rather than a pointer.
  // Indices are 32-bit, so firstIndex 6 starts at byte 24.
  QN_GL(glDrawElements, GL_TRIANGLES, count * 3, GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<std::intptr_t>(firstIndex) * 4));
  if (enableErrorChecking) checkErrors("drawTriangles");
}

void GpuContext::checkErrors(const char* what) {
  GLenum e = QN_GL(glGetError);
  if (e == GL_NO_ERROR) return;
  // GL may hold several error flags. The rest are drained so that they are not blamed on the next
  // checked call; only the first is reported.
  while (QN_GL(glGetError) != GL_NO_ERROR) {
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04X", e);
  fail(std::string(what) + " failed: GL error " + hex);
}

}  // namespace nme::backend::gl
