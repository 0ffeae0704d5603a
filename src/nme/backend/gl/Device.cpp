/*
 * Creates one EGL display and GLES 3 context for the process and records its limits and
 * extensions. The thread that first reaches get() becomes the owner, and its makeCurrent calls
 * also carry out deletions queued by other threads. Each deletion first updates the GlState cache
 * where that cache tracks the object, so cached bindings keep matching the driver.
 */
#include "nme/backend/gl/Device.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "rt/Error.h"

namespace nme::backend::gl {
namespace {

// Matches whole words in a blank-separated list: looking for "ab" in "abc ab" rejects the first
// hit because "c" follows it, then accepts the second. A null list, which EGL returns when a query
// fails, counts as empty.
bool hasWord(const char* list, const char* word) {
  if (!list) return false;
  std::size_t n = std::strlen(word);
  for (const char* p = list; (p = std::strstr(p, word)); p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
  return false;
}

// Surfaceless Mesa first: it needs no X server and no GPU; then the default display.
EGLDisplay openDisplay() {
  // Querying without a display asks for client extensions, which can be read before any display is
  // initialised.
  const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (hasWord(clientExts, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
      EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      // A display that fails to initialise is not an error yet; control falls through to the
      // default one.
      if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    }
  }
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
  return EGL_NO_DISPLAY;
}


}  // namespace

Device::Device() : owner_(std::this_thread::get_id()) {
  EGLDisplay display = openDisplay();
  if (display == EGL_NO_DISPLAY) throw rt::Error("No EGL display for the GPU context");
  display_ = display;
  // The bound API decides what kind of context eglCreateContext makes, so this has to come first.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) throw rt::Error("EGL cannot bind OpenGL ES");
  const char* exts = eglQueryString(display, EGL_EXTENSIONS);
  EGLConfig config = nullptr;
  EGLint count = 0;
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
  // Finding no configuration is tolerated here, since a context can be made without one where
  // EGL_KHR_no_config_context exists.
  if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) config = nullptr;
  if (!config && !hasWord(exts, "EGL_KHR_no_config_context")) throw rt::Error("No EGL configuration for OpenGL ES 3");
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext ctx = eglCreateContext(display, config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
  if (ctx == EGL_NO_CONTEXT) throw rt::Error("EGL cannot create an OpenGL ES 3 context");
  context_ = ctx;
  // We always draw into framebuffer objects; a surface is only needed where
  // the driver cannot make a context current without one.
  EGLSurface surface = EGL_NO_SURFACE;
  if (!hasWord(exts, "EGL_KHR_surfaceless_context") && config) {
    const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
  }
  surface_ = surface;
  // If the pbuffer could not be made, surface is still EGL_NO_SURFACE and this call decides
  // whether the driver accepts that. All GL queries below depend on it having succeeded.
  if (!eglMakeCurrent(display, surface, surface, ctx)) throw rt::Error("EGL cannot make the GPU context current");

  rendererInfo_ = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " (" +
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ")";
  // GLES 3 lists extensions one by one; joining them with blanks gives the form hasWord searches.
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    extensions_ += reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    extensions_ += ' ';
  }
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits_.maxTextureSize);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limits_.maxRenderbufferSize);
  glGetIntegerv(GL_MAX_SAMPLES, &limits_.maxSamples);
  // Needs extensions_ filled by the loop above. Without the extension maxAnisotropy stays 0.
  if (hasExtension("GL_EXT_texture_filter_anisotropic"))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &limits_.maxAnisotropy);
  // One vertex array object for the life of the context: attribute arrays are
  // then plain cached state.
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  // Rows are packed without padding: a 3-byte row takes 3 bytes, where GL's default alignment of 4
  // would expect 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  state_.reset();
}

Device& Device::get() {
  // The static is initialised once even if threads race for it. If the constructor throws, it
  // stays uninitialised and the next call tries again.
  static Device* device = [] {
    auto* d = new Device();  // lives until the process ends; GL objects die with it
    return d;
  }();
  return *device;
}

Device& Device::current() {
  Device& d = get();
  d.makeCurrent();
  return d;
}

// Really creates the device and makes it current, so a true result leaves the context ready on
// this thread. A failure is not remembered.
bool Device::available() {
  try {
    current();
    return true;
  } catch (const rt::Error&) {
    return false;
  }
}

void Device::makeCurrent() {
  if (eglGetCurrentContext() != static_cast<EGLContext>(context_)) {
    if (!eglMakeCurrent(static_cast<EGLDisplay>(display_), static_cast<EGLSurface>(surface_),
                        static_cast<EGLSurface>(surface_), static_cast<EGLContext>(context_)))
      throw rt::Error("EGL cannot make the GPU context current");
  }
  // Deletions queued by other threads wait until this point, when the context they need is
  // current.
  if (!pending_.empty()) deletePending();
}

bool Device::hasExtension(const char* name) const { return hasWord(extensions_.c_str(), name); }

void Device::deleteObject(ObjectKind kind, std::uint32_t id) {
  if (id == 0) return;
  // GL calls work only where the context is current, so another thread just records the request
  // under the lock.
  if (std::this_thread::get_id() != owner_) {
    std::lock_guard lock(pendingMutex_);
    pending_.emplace_back(kind, id);
    return;
  }
  makeCurrent();
  deleteNow(kind, id);
}

void Device::deletePending() {
  // On any other thread the queue stays untouched for the owner.
  if (std::this_thread::get_id() != owner_) return;
  std::vector<std::pair<ObjectKind, std::uint32_t>> items;
  {
    std::lock_guard lock(pendingMutex_);
    // Swapping the list out keeps the lock short: the GL calls run after it is released, so
    // threads queueing more objects don't wait for the driver.
    items.swap(pending_);
  }
  for (auto [kind, id] : items) deleteNow(kind, id);
}

// Expects the context to be current. The cache forgets the id because GL may hand the same number
// out again: if buffer 7 were deleted but still cached as bound, a new buffer 7 would look bound
// already and its bind would be skipped. Renderbuffers and shaders have no cached binding to
// clear.
void Device::deleteNow(ObjectKind kind, std::uint32_t id) {
  GLuint name = id;
  switch (kind) {
    case ObjectKind::Buffer:
      state_.forgetBuffer(id);
      QN_GL(glDeleteBuffers, 1, &name);
      break;
    case ObjectKind::Texture:
      state_.forgetTexture(id);
      QN_GL(glDeleteTextures, 1, &name);
      break;
    case ObjectKind::Renderbuffer:
      QN_GL(glDeleteRenderbuffers, 1, &name);
      break;
    case ObjectKind::Framebuffer:
      state_.forgetFramebuffer(id);
      QN_GL(glDeleteFramebuffers, 1, &name);
      break;
    case ObjectKind::Program:
      state_.forgetProgram(id);
      QN_GL(glDeleteProgram, name);
      break;
    case ObjectKind::Shader:
      QN_GL(glDeleteShader, name);
      break;
    case ObjectKind::Sampler:
      state_.forgetSampler(id);
      QN_GL(glDeleteSamplers, 1, &name);
      break;
  }
}

}  // namespace nme::backend::gl
