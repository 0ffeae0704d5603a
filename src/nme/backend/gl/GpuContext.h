#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nme/backend/gl/GlState.h"
#include "nme/backend/gl/GpuEnums.h"

namespace nme::backend::gl {

class Resource;
class Buffer;
class GpuTexture;
class Program;

// The state and drawing of one Stage3D-style context over the shared GL
// device. Setters only record what the context wants; draws and clears bring
// GL to it through the state cache, so repeated state costs no GL call.
//
// Conventions, the same for the back buffer and render textures:
// - clip y = +1 is row 0, the top of the image; texture v = 0 is row 0 too;
// - clip depth runs 0 (near) to 1 (far);
// - triangles that run clockwise on screen are front faces;
// - scissor rectangles and read-backs count rows from the top.
class GpuContext {
 public:
  using CompareMode = gl::CompareMode;
  using Face = gl::TriangleFace;
  using BlendFactor = gl::BlendFactor;
  using VertexFormat = gl::VertexFormat;
  using WrapMode = gl::WrapMode;
  using Filter = gl::TextureFilter;
  using MipFilter = gl::MipFilter;
  using Rect = GlState::Rect;

  static constexpr int VERTEX_CONSTANTS = 250;
  static constexpr int FRAGMENT_CONSTANTS = 64;
  static constexpr int ATTRIBUTES = 8;
  static constexpr int SAMPLERS = 16;

  GpuContext();
  GpuContext(const GpuContext&) = delete;
  GpuContext& operator=(const GpuContext&) = delete;
  ~GpuContext();

  // Frees every GL object of the context; later calls throw, except dispose.
  void dispose();
  bool disposed() const { return disposed_; }
  std::string driverInfo() const;
  bool enableErrorChecking = false;

  void configureBackBuffer(int width, int height, int antiAlias, bool depthAndStencil);
  int backBufferWidth() const { return bbWidth_; }
  int backBufferHeight() const { return bbHeight_; }
  void clear(double r, double g, double b, double a, double depth, unsigned stencil, int mask);
  // Shows the back buffer: the compositor takes the presented frame from here.
  void present();

  void setProgram(Program* p);
  void setConstants(int stage, int firstRegister, const float* data, int numRegisters);
  void setConstants(int stage, int firstRegister, const double* data, int numRegisters);
  // rawData is column-major; transposed uploads rows, as m44 reads them.
  void setMatrixConstants(int stage, int firstRegister, const double raw[16], bool transposed);
  void setVertexBufferAt(int index, Buffer* buffer, int offset, VertexFormat format);
  void setTextureAt(int sampler, GpuTexture* texture);
  // Overrides the program's sampler flags until the next setProgram.
  void setSamplerStateAt(int sampler, WrapMode wrap, Filter filter, MipFilter mip);
  void setDepthTest(bool depthMask, CompareMode mode);
  void setBlendFactors(BlendFactor source, BlendFactor destination);
  void setCulling(Face face);
  void setColorMask(bool r, bool g, bool b, bool a);
  void setScissorRectangle(std::optional<Rect> rect);
  void setRenderToTexture(GpuTexture* texture, bool depthAndStencil, int antiAlias, int surface);
  void setRenderToBackBuffer();
  void drawTriangles(Buffer& indexBuffer, int firstIndex, int numTriangles);

  // The back buffer's pixels as unpremultiplied R, G, B, A bytes, top row first.
  std::vector<std::uint8_t> readBackBuffer();
  // The last presented frame as opaque 0xFFRRGGBB words, top row first (empty before any present).
  const std::vector<std::uint32_t>& presentedFrame();
  int presentedWidth() const { return frontWidth_; }
  int presentedHeight() const { return frontHeight_; }
  std::uint64_t presentCount() const { return presents_; }

  // The render method the platform calls each frame.
  std::function<void()> renderMethod;

  // ---- used by the resources
  void checkLive() const;
  void makeCurrent() const;
  void adopt(Resource* r) { resources_.push_back(r); }
  // GPU objects made by this context and not yet disposed.
  std::size_t liveResources() const { return resources_.size(); }
  void orphan(Resource* r);
  void unbind(Resource* r);

 private:
  struct VertexBinding {
    Buffer* buffer = nullptr;
    int offset = 0;
    VertexFormat format = VertexFormat::FLOAT_4;
  };
  struct SamplerOverride {
    bool set = false;
    WrapMode wrap = WrapMode::CLAMP;
    Filter filter = Filter::NEAREST;
    MipFilter mip = MipFilter::MIPNONE;
    bool operator==(const SamplerOverride&) const = default;
  };
  struct BackBuffer {
    std::uint32_t fbo = 0, color = 0, depth = 0;
  };

  bool bindTarget(int& width, int& height);
  // Another context, or this one outside a draw, changed GL state a draw relies on.
  void touchState();
  void applyRenderState();
  void applyStreams(Program& p);
  void applySamplers(Program& p);
  void applyConstants(Program& p, int stage);
  void checkConstants(int stage, int firstRegister, int numRegisters) const;
  template <class T>
  void storeConstants(int stage, int firstRegister, const T* data, int numRegisters);
  // Keeps samplerDiffers_ in step with sampler s's override.
  void noteSamplerState(int s);
  std::uint32_t samplerObject(int wrap, int filter, int mip);
  std::uint32_t depthBuffer(int width, int height);
  void makeBuffer(BackBuffer& b, int width, int height, int samples, bool depth);
  void freeBuffer(BackBuffer& b);
  void readPixels(std::uint32_t fbo, int width, int height, std::uint8_t* out);
  void checkErrors(const char* what);

  bool disposed_ = false;
  std::vector<Resource*> resources_;

  int bbWidth_ = 0, bbHeight_ = 0, bbSamples_ = 0;
  bool bbDepth_ = false;
  BackBuffer back_, resolve_, front_;
  int frontWidth_ = 0, frontHeight_ = 0;
  std::uint64_t presents_ = 0, frontRead_ = 0;
  std::vector<std::uint32_t> frontPixels_;

  Program* program_ = nullptr;
  std::array<VertexBinding, ATTRIBUTES> vertex_{};
  std::array<GpuTexture*, SAMPLERS> textures_{};
  std::array<SamplerOverride, SAMPLERS> samplerState_{};
  std::array<SamplerOverride, SAMPLERS> appliedSamplerState_{};
  std::uint32_t overridden_ = 0;      // samplers with an override since the last setProgram
  std::uint32_t samplerDiffers_ = 0;  // samplers whose override differs from the one applied
  bool depthMask_ = true;
  CompareMode depthMode_ = CompareMode::LESS;
  BlendFactor blendSrc_ = BlendFactor::ONE, blendDst_ = BlendFactor::ZERO;
  Face culling_ = Face::NONE;
  std::array<bool, 4> colorMask_{true, true, true, true};
  bool scissor_ = false;
  Rect scissorRect_;
  GpuTexture* target_ = nullptr;
  int targetFace_ = 0;
  bool targetDepth_ = false;

  // What changed since this context's last draw; everything counts as
  // changed when another context drew or the GL cache forgot an object.
  bool stateDirty_ = true, streamsDirty_ = true, samplersDirty_ = true;
  std::uint64_t seenGeneration_ = 0;
  std::uint64_t appliedLinks_ = 0;
  std::uint32_t streamVertices_ = 0;  // fewest vertices among the streams the program reads

  std::vector<float> constants_[2];
  std::vector<std::uint64_t> stamps_[2];
  std::uint64_t version_[2] = {0, 0};

  std::map<int, std::uint32_t> samplerObjects_;
  std::map<std::pair<int, int>, std::uint32_t> depthBuffers_;
};

}  // namespace nme::backend::gl
