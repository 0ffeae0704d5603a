#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nme/backend/gl/GlState.h"

namespace nme::backend::gl {

struct Limits {
  int maxTextureSize = 4096;
  int maxRenderbufferSize = 4096;
  int maxSamples = 0;
  float maxAnisotropy = 0;  // 0 without the anisotropic filtering extension
};

// The one GLES 3 context of the process, on EGL. Headless it is surfaceless
// (Mesa renders in software); every Context3D draws into framebuffers of its
// own inside it, so shaders compile without knowing which context uses them.
// GL is touched only from the thread that created the device.
class Device {
 public:
  // Creates the device on first use; throws when no GLES 3 context can be made.
  static Device& get();
  // The device with its context current on this thread.
  static Device& current();
  static bool available();

  // Makes the device's context current on this thread. Asking EGL costs about
  // a tenth of a microsecond, so a draw asks once.
  void makeCurrent();
  GlState& state() { return state_; }
  const Limits& limits() const { return limits_; }
  const std::string& rendererInfo() const { return rendererInfo_; }
  bool hasExtension(const char* name) const;

  // Deletes a GL object now on the GL thread, or later when called from another one.
  enum class ObjectKind { Buffer, Texture, Renderbuffer, Framebuffer, Program, Shader, Sampler };
  void deleteObject(ObjectKind kind, std::uint32_t id);

 private:
  Device();
  void deletePending();
  void deleteNow(ObjectKind kind, std::uint32_t id);

  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  std::thread::id owner_;
  GlState state_;
  Limits limits_;
  std::string rendererInfo_;
  std::string extensions_;
  std::mutex pendingMutex_;
  std::vector<std::pair<ObjectKind, std::uint32_t>> pending_;
};

}  // namespace nme::backend::gl
