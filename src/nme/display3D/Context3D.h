#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display3D/Enums.h"
#include "nme/display3D/IndexBuffer3D.h"
#include "nme/display3D/Program3D.h"
#include "nme/display3D/VertexBuffer3D.h"
#include "nme/display3D/textures/CubeTexture.h"
#include "nme/display3D/textures/Texture.h"
#include "nme/events/EventDispatcher.h"
#include "nme/geom/Matrix3D.h"
#include "nme/geom/Rectangle.h"

namespace nme::display {
class Stage3D;
}
namespace nme::backend::gl {
class GpuContext;
}

namespace nme::display3D {

// The GPU context of a Stage3D. Its state calls only record; draws and
// clears bring the GPU to that state, making no GL call for state already
// in place. Conventions: clip depth 0..1, clip y = +1 and texture v = 0 at
// row 0 (the top), clockwise triangles face front, scissor rectangles and
// read-backs count from the top-left corner.
class Context3D : public events::EventDispatcher {
  QN_OBJECT(Context3D)
 public:
  explicit Context3D(display::Stage3D* owner = nullptr);
  ~Context3D() override;

  // "Disposed" once disposed (by dispose or a lost device).
  std::string get_driverInfo() const;
  bool get_enableErrorChecking() const;
  bool set_enableErrorChecking(bool v);
  int get_backBufferWidth() const;
  int get_backBufferHeight() const;

  void configureBackBuffer(int width, int height, int antiAlias, bool enableDepthAndStencil = true);
  void clear(double red = 0, double green = 0, double blue = 0, double alpha = 1, double depth = 1,
             unsigned stencil = 0, int mask = Context3DClearMask::ALL);
  void present();
  // Frees every resource of the context; idempotent.
  void dispose();

  VertexBuffer3DPtr createVertexBuffer(int numVertices, int data32PerVertex);
  IndexBuffer3DPtr createIndexBuffer(int numIndices);
  textures::TexturePtr createTexture(int width, int height, Context3DTextureFormat format, bool optimizeForRenderToTexture);
  textures::CubeTexturePtr createCubeTexture(int size, Context3DTextureFormat format, bool optimizeForRenderToTexture);
  Program3DPtr createProgram();

  void setProgram(const Program3DPtr& program);
  // numRegisters −1 takes the vector's length ÷ 4.
  void setProgramConstantsFromVector(Context3DProgramType type, int firstRegister, const std::vector<double>& data,
                                     int numRegisters = -1);
  // rawData: the 16 column-major values of a matrix (Matrix3D.rawData).
  void setProgramConstantsFromMatrix(Context3DProgramType type, int firstRegister, const double* rawData,
                                     bool transposedMatrix = false);
  void setProgramConstantsFromMatrix(Context3DProgramType type, int firstRegister,
                                     const std::shared_ptr<geom::Matrix3D>& matrix, bool transposedMatrix = false);
  void setVertexBufferAt(int index, const VertexBuffer3DPtr& buffer, int bufferOffset = 0,
                         Context3DVertexBufferFormat format = Context3DVertexBufferFormat::FLOAT_4);
  void setTextureAt(int sampler, const textures::TextureBasePtr& texture);
  // Overrides the sampling flags of the program's tex lines until the next setProgram.
  void setSamplerStateAt(int sampler, Context3DWrapMode wrap, Context3DTextureFilter filter, Context3DMipFilter mipfilter);
  void setDepthTest(bool depthMask, Context3DCompareMode passCompareMode);
  void setBlendFactors(Context3DBlendFactor sourceFactor, Context3DBlendFactor destinationFactor);
  void setCulling(Context3DTriangleFace triangleFaceToCull);
  void setColorMask(bool red, bool green, bool blue, bool alpha);
  void setScissorRectangle(const geom::RectanglePtr& rectangle);
  void setRenderToTexture(const textures::TextureBasePtr& texture, bool enableDepthAndStencil = false, int antiAlias = 0,
                          int surfaceSelector = 0);
  void setRenderToBackBuffer();
  void drawTriangles(const IndexBuffer3DPtr& indexBuffer, int firstIndex = 0, int numTriangles = -1);
  // Copies the back buffer's top-left corner into the bitmap (as much as fits).
  void drawToBitmapData(const display::BitmapDataPtr& destination);

  // The platform calls the render method once a frame while it renders the GPU layer.
  void setRenderMethod(const rt::Dynamic& fn) { renderMethod_ = fn; }
  void removeRenderMethod() { renderMethod_ = rt::Dynamic(); }

  // ---- platform internals
  backend::gl::GpuContext& nmeRender() { return *render_; }
  display::Stage3D* nmeOwner() const { return owner_; }
  // Runs the render method, if any; an exception goes to the error handler.
  void nmeRunRenderMethod();

 private:
  std::unique_ptr<backend::gl::GpuContext> render_;
  display::Stage3D* owner_;
  rt::Dynamic renderMethod_;
  // Bound objects stay alive while bound.
  Program3DPtr program_;
  std::array<VertexBuffer3DPtr, 8> vertex_;
  std::array<textures::TextureBasePtr, 16> textures_;
  textures::TextureBasePtr target_;
};

using Context3DPtr = std::shared_ptr<Context3D>;

}  // namespace nme::display3D
