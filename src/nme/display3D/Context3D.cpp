/*
 * Implements the script-facing 3D context as a layer over a GpuContext, which does the actual
 * state setting and drawing. The GpuContext is given plain pointers, so this class keeps shared
 * pointers to the current program, vertex buffers, textures and render target beside them.
 * Presenting and disposing also tell Damage that the display changed. A stored render method is
 * run through nmeRunRenderMethod, and what it throws is reported there. The registration at the
 * end exposes the class to scripts and fills in the arguments they leave out.
 */
#include "nme/display3D/Context3D.h"

#include <cmath>

#include "nme/backend/Pixels.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/display/Damage.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace nme::display3D {
namespace {

// Index of the shader stage as the GpuContext's constant setters take it: 0 for VERTEX, 1 for
// anything else.
int stage(Context3DProgramType t) { return t == Context3DProgramType::VERTEX ? 0 : 1; }

}  // namespace

// render_ is made here and not reset anywhere in this file, not even by dispose, so the forwarding
// methods use it without a null test.
Context3D::Context3D(display::Stage3D* owner) : render_(std::make_unique<backend::gl::GpuContext>()), owner_(owner) {}

// Defined here because destroying the unique_ptr needs the complete GpuContext type, which this
// file includes.
Context3D::~Context3D() = default;

std::string Context3D::get_driverInfo() const { return render_->driverInfo(); }
bool Context3D::get_enableErrorChecking() const { return render_->enableErrorChecking; }
bool Context3D::set_enableErrorChecking(bool v) { return render_->enableErrorChecking = v; }
int Context3D::get_backBufferWidth() const { return render_->backBufferWidth(); }
int Context3D::get_backBufferHeight() const { return render_->backBufferHeight(); }

void Context3D::configureBackBuffer(int width, int height, int antiAlias, bool enableDepthAndStencil) {
  render_->configureBackBuffer(width, height, antiAlias, enableDepthAndStencil);
}

void Context3D::clear(double red, double green, double blue, double alpha, double depth, unsigned stencil, int mask) {
  render_->clear(red, green, blue, alpha, depth, stencil, mask);
}

void Context3D::present() {
  render_->present();
  // Told after the backend has presented, so the change is announced when the new frame is already
  // there for gpuLayers to pick up.
  display::Damage::displayChanged();
}

// The backend is disposed while the bound objects are still held, and only then are the references
// dropped, so its plain pointers stay good during the disposal. Letting go of the render method
// also releases whatever that function holds on to.
void Context3D::dispose() {
  render_->dispose();
  display::Damage::displayChanged();
  program_ = nullptr;
  vertex_ = {};
  textures_ = {};
  target_ = nullptr;
  renderMethod_ = rt::Dynamic();
}

VertexBuffer3DPtr Context3D::createVertexBuffer(int numVertices, int data32PerVertex) {
  return std::make_shared<VertexBuffer3D>(*this, numVertices, data32PerVertex);
}

IndexBuffer3DPtr Context3D::createIndexBuffer(int numIndices) { return std::make_shared<IndexBuffer3D>(*this, numIndices); }

// Compressed formats keep an empty texture: their uploads are ignored.
textures::TexturePtr Context3D::createTexture(int width, int height, Context3DTextureFormat, bool optimizeForRenderToTexture) {
  return std::make_shared<textures::Texture>(*this, width, height, optimizeForRenderToTexture);
}

textures::CubeTexturePtr Context3D::createCubeTexture(int size, Context3DTextureFormat, bool optimizeForRenderToTexture) {
  return std::make_shared<textures::CubeTexture>(*this, size, optimizeForRenderToTexture);
}

Program3DPtr Context3D::createProgram() { return std::make_shared<Program3D>(*this); }

void Context3D::setProgram(const Program3DPtr& program) {
  // A null program unbinds. The backend switches to the new pointer before program_ lets go of the
  // old one; the other way round, the old program could be freed while still bound. The comparison
  // only saves reference counting when the same program is set again.
  render_->setProgram(program ? &program->nmeProgram() : nullptr);
  if (program_ != program) program_ = program;
}

void Context3D::setProgramConstantsFromVector(Context3DProgramType type, int firstRegister, const std::vector<double>& data,
                                              int numRegisters) {
  // A negative count means every full register of four values. Ten values give n = 2, and the last
  // two are left out.
  int n = numRegisters < 0 ? static_cast<int>(data.size() / 4) : numRegisters;
  // An explicit count has to be covered by the data, as the backend only gets a bare pointer and a
  // count. Asking for 3 registers with ten values throws, since 12 are needed.
  if (static_cast<std::size_t>(n) * 4 > data.size())
    throw rt::Error(std::to_string(n) + " constant registers need " + std::to_string(n * 4) + " values, the vector has " +
                    std::to_string(data.size()));
  render_->setConstants(stage(type), firstRegister, data.data(), n);
}

void Context3D::setProgramConstantsFromMatrix(Context3DProgramType type, int firstRegister, const double* rawData,
                                              bool transposedMatrix) {
  // The length can't be checked through a bare pointer. The Matrix3D overload and the script
  // binding both make sure of 16 values before they call this; a new caller must do the same.
  if (!rawData) rt::throwNullReference();
  render_->setMatrixConstants(stage(type), firstRegister, rawData, transposedMatrix);
}

void Context3D::setProgramConstantsFromMatrix(Context3DProgramType type, int firstRegister,
                                              const std::shared_ptr<geom::Matrix3D>& matrix, bool transposedMatrix) {
  const std::vector<double>& raw = rt::deref(matrix).raw();
  if (raw.size() < 16) throw rt::Error("A matrix needs 16 values, not " + std::to_string(raw.size()));
  setProgramConstantsFromMatrix(type, firstRegister, raw.data(), transposedMatrix);
}

void Context3D::setVertexBufferAt(int index, const VertexBuffer3DPtr& buffer, int bufferOffset,
                                  Context3DVertexBufferFormat format) {
  // The same order as in setProgram: the backend gets its new pointer first, then the slot takes
  // over ownership and may release the previous buffer. A null buffer empties the slot.
  render_->setVertexBufferAt(index, buffer ? &buffer->nmeBuffer() : nullptr, bufferOffset, format);
  auto& slot = vertex_[static_cast<std::size_t>(index)];
  if (slot != buffer) slot = buffer;
}

void Context3D::setTextureAt(int sampler, const textures::TextureBasePtr& texture) {
  // Bind first, then swap the kept reference, as for vertex buffers. The slot keeps the texture
  // alive for as long as the sampler uses it, even if the script drops it.
  render_->setTextureAt(sampler, texture ? &texture->nmeTexture() : nullptr);
  auto& slot = textures_[static_cast<std::size_t>(sampler)];
  if (slot != texture) slot = texture;
}

void Context3D::setSamplerStateAt(int sampler, Context3DWrapMode wrap, Context3DTextureFilter filter,
                                  Context3DMipFilter mipfilter) {
  render_->setSamplerStateAt(sampler, wrap, filter, mipfilter);
}

void Context3D::setDepthTest(bool depthMask, Context3DCompareMode passCompareMode) {
  render_->setDepthTest(depthMask, passCompareMode);
}

void Context3D::setBlendFactors(Context3DBlendFactor sourceFactor, Context3DBlendFactor destinationFactor) {
  render_->setBlendFactors(sourceFactor, destinationFactor);
}

void Context3D::setCulling(Context3DTriangleFace triangleFaceToCull) { render_->setCulling(triangleFaceToCull); }

void Context3D::setColorMask(bool red, bool green, bool blue, bool alpha) { render_->setColorMask(red, green, blue, alpha); }

void Context3D::setScissorRectangle(const geom::RectanglePtr& r) {
  if (!r) {
    render_->setScissorRectangle(std::nullopt);
    return;
  }
  auto i = [](double v) { return static_cast<int>(std::lround(v)); };
  render_->setScissorRectangle(backend::gl::GpuContext::Rect{i(r->x), i(r->y), i(r->width), i(r->height)});
}

void Context3D::setRenderToTexture(const textures::TextureBasePtr& texture, bool enableDepthAndStencil, int antiAlias,
                                   int surfaceSelector) {
  render_->setRenderToTexture(texture ? &texture->nmeTexture() : nullptr, enableDepthAndStencil, antiAlias, surfaceSelector);
  // Holds the texture while it is the target. Another target, setRenderToBackBuffer or dispose
  // releases it, each after the backend has moved on.
  target_ = texture;
}

void Context3D::setRenderToBackBuffer() {
  render_->setRenderToBackBuffer();
  target_ = nullptr;
}

void Context3D::drawTriangles(const IndexBuffer3DPtr& indexBuffer, int firstIndex, int numTriangles) {
  render_->drawTriangles(rt::deref(indexBuffer).nmeBuffer(), firstIndex, numTriangles);
}

void Context3D::drawToBitmapData(const display::BitmapDataPtr& destination) {
  display::BitmapData& bmd = rt::deref(destination);
  std::vector<std::uint8_t> px = render_->readBackBuffer();
  // An empty read-back has to stop here, because the loop below takes the address of elements in
  // px.
  if (bmd.nmeDisposed() || px.empty()) return;
  backend::MutablePixelView pixels = bmd.nmePixels();
  // Only the area both have in common is copied. An 800x600 back buffer drawn into a 1024x512
  // bitmap fills 800x512, and the remaining columns keep their pixels.
  int w = std::min(pixels.width, render_->backBufferWidth()), h = std::min(pixels.height, render_->backBufferHeight());
  bool opaque = !bmd.get_transparent();
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = pixels.row(y);
    // The source stride comes from the full back buffer width, not from w; with a narrower bitmap,
    // using w would shear the picture.
    const std::uint8_t* src = &px[static_cast<std::size_t>(y) * render_->backBufferWidth() * 4];
    for (int x = 0; x < w; ++x, src += 4) {
      // The source bytes are red, green, blue, alpha, and the bitmap wants premultiplied ARGB
      // words. Bytes 255, 128, 0, 255 become 0xFFFF8000. An opaque bitmap ignores the alpha read
      // back and uses 255, so its colours aren't darkened by the multiplication.
      std::uint32_t a = opaque ? 255 : src[3];
      row[x] = backend::premultiply((a << 24) | (std::uint32_t(src[0]) << 16) | (std::uint32_t(src[1]) << 8) | src[2]);
    }
  }
  // The loop wrote straight into the pixel memory, so the bitmap is told once, after the last row.
  bmd.nmeChanged();
}

void Context3D::nmeRunRenderMethod() {
  // Does nothing without a callable method or once the context is disposed, so renderGpuLayers can
  // call it on each context without asking first.
  if (!renderMethod_.isFunction() || render_->disposed()) return;
  try {
    renderMethod_(rt::Dynamic());
  } catch (...) {
    // Whatever the method throws is handed to the dispatcher's error reporting here, rather than
    // left to unwind through the loop over the Stage3Ds.
    events::EventDispatcher::reportError(std::current_exception());
  }
}

namespace {

using rt::arg;
using rt::argAt;
using rt::argOr;

// An unchecked cast: it relies on being called only from the methods registered for this class
// below.
Context3D* self(rt::Object* o) { return static_cast<Context3D*>(o); }

// A Matrix3D (its rawData) or the list of 16 values itself.
std::vector<double> rawDataOf(const rt::Dynamic& m) {
  // Tested before the property lookup, so a missing matrix gives a null reference error.
  if (m.isNull()) rt::throwNullReference();
  std::vector<double> raw = rt::Conv<std::vector<double>>::from(m.isArray() ? m : m.get("rawData"));
  // Only too few values are refused; a longer list passes.
  if (raw.size() < 16) throw rt::Error("A matrix needs 16 values, not " + std::to_string(raw.size()));
  return raw;
}

}  // namespace

// Methods whose arguments can be left out go through methodFn, where argOr supplies the default.
// Those bound with method or prop go directly to the member function.
QN_REGISTER_CLASS(Context3D, "nme.display3D.Context3D", events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.prop("driverInfo", &Context3D::get_driverInfo);
  c.prop("enableErrorChecking", &Context3D::get_enableErrorChecking, &Context3D::set_enableErrorChecking);
  c.prop("backBufferWidth", &Context3D::get_backBufferWidth);
  c.prop("backBufferHeight", &Context3D::get_backBufferHeight);
  c.methodFn("configureBackBuffer", 4, [](rt::Object* o, rt::DynamicArgs a) {
    self(o)->configureBackBuffer(argOr(a, 0, 0), argOr(a, 1, 0), argOr(a, 2, 0), argOr(a, 3, true));
    return rt::Dynamic();
  });
  c.methodFn("clear", 7, [](rt::Object* o, rt::DynamicArgs a) {
    // A script call without arguments clears to opaque black with depth 1 and stencil 0, in all
    // the buffers the mask names.
    self(o)->clear(argOr(a, 0, 0.0), argOr(a, 1, 0.0), argOr(a, 2, 0.0), argOr(a, 3, 1.0), argOr(a, 4, 1.0),
                   argOr<unsigned>(a, 5, 0), argOr(a, 6, Context3DClearMask::ALL));
    return rt::Dynamic();
  });
  c.method("present", &Context3D::present);
  // Takes an argument for the script's sake but ignores it, as the C++ method has none.
  c.methodFn("dispose", 1, [](rt::Object* o, rt::DynamicArgs) {
    self(o)->dispose();
    return rt::Dynamic();
  });
  c.method("createVertexBuffer", &Context3D::createVertexBuffer);
  c.method("createIndexBuffer", &Context3D::createIndexBuffer);
  c.methodFn("createTexture", 5, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    return self(o)->createTexture(argOr(a, 0, 0), argOr(a, 1, 0), argAt<Context3DTextureFormat>(a, 2), argOr(a, 3, false));
  });
  c.methodFn("createCubeTexture", 4, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    return self(o)->createCubeTexture(argOr(a, 0, 0), argAt<Context3DTextureFormat>(a, 1), argOr(a, 2, false));
  });
  c.method("createProgram", &Context3D::createProgram);
  c.method("setProgram", &Context3D::setProgram);
  c.methodFn("setProgramConstantsFromVector", 4, [](rt::Object* o, rt::DynamicArgs a) {
    self(o)->setProgramConstantsFromVector(argAt<Context3DProgramType>(a, 0), argOr(a, 1, 0),
                                           argAt<std::vector<double>>(a, 2), argOr(a, 3, -1));
    return rt::Dynamic();
  });
  c.methodFn("setProgramConstantsFromMatrix", 4, [](rt::Object* o, rt::DynamicArgs a) {
    // A real Matrix3D takes the overload that reads its values in place. Other values go through
    // rawDataOf, which copies them out of a list or a rawData property.
    if (auto m = arg(a, 2).as<geom::Matrix3D>()) {
      self(o)->setProgramConstantsFromMatrix(argAt<Context3DProgramType>(a, 0), argOr(a, 1, 0), m, argOr(a, 3, false));
      return rt::Dynamic();
    }
    // The local vector owns the copy, so the pointer passed on stays valid for the whole call.
    std::vector<double> raw = rawDataOf(arg(a, 2));
    self(o)->setProgramConstantsFromMatrix(argAt<Context3DProgramType>(a, 0), argOr(a, 1, 0), raw.data(), argOr(a, 3, false));
    return rt::Dynamic();
  });
  c.methodFn("setVertexBufferAt", 4, [](rt::Object* o, rt::DynamicArgs a) {
    // Left out, the offset is 0 and the format four floats.
    self(o)->setVertexBufferAt(argOr(a, 0, 0), argAt<VertexBuffer3DPtr>(a, 1), argOr(a, 2, 0),
                               argOr(a, 3, Context3DVertexBufferFormat::FLOAT_4));
    return rt::Dynamic();
  });
  c.method("setTextureAt", &Context3D::setTextureAt);
  c.method("setSamplerStateAt", &Context3D::setSamplerStateAt);
  c.method("setDepthTest", &Context3D::setDepthTest);
  c.method("setBlendFactors", &Context3D::setBlendFactors);
  c.method("setCulling", &Context3D::setCulling);
  c.method("setColorMask", &Context3D::setColorMask);
  c.method("setScissorRectangle", &Context3D::setScissorRectangle);
  c.methodFn("setRenderToTexture", 4, [](rt::Object* o, rt::DynamicArgs a) {
    // By default the texture is drawn to without depth and stencil, without antialiasing and on
    // surface 0.
    self(o)->setRenderToTexture(argAt<textures::TextureBasePtr>(a, 0), argOr(a, 1, false), argOr(a, 2, 0), argOr(a, 3, 0));
    return rt::Dynamic();
  });
  c.method("setRenderToBackBuffer", &Context3D::setRenderToBackBuffer);
  c.methodFn("drawTriangles", 3, [](rt::Object* o, rt::DynamicArgs a) {
    self(o)->drawTriangles(argAt<IndexBuffer3DPtr>(a, 0), argOr(a, 1, 0), argOr(a, 2, -1));
    return rt::Dynamic();
  });
  c.method("drawToBitmapData", &Context3D::drawToBitmapData);
  c.methodFn("setRenderMethod", 1, [](rt::Object* o, rt::DynamicArgs a) {
    // The value isn't checked here; nmeRunRenderMethod tests that it is a function before calling
    // it.
    self(o)->setRenderMethod(arg(a, 0));
    return rt::Dynamic();
  });
  c.method("removeRenderMethod", &Context3D::removeRenderMethod);
}

}  // namespace nme::display3D
