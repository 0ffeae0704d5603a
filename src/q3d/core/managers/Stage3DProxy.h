#pragma once

#include <memory>
#include <string>

#include "nme/display/Stage3D.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/IndexBuffer3D.h"
#include "nme/display3D/VertexBuffer3D.h"
#include "nme/events/EventDispatcher.h"
#include "nme/geom/Rectangle.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"

namespace q3d::events {
class Stage3DEvent;
}

namespace q3d::core::managers {

class Stage3DManager;
class Mouse3DManager;
class Touch3DManager;

// One Stage3D slot and the GPU context the platform makes for it, as the
// engine draws through it: the back-buffer settings (applied again to every
// new context), render targets switched only on change, clear and present,
// the viewport with its change event, and counts of draw calls and live
// buffers. The proxy follows its context through creation, replacement
// and loss and announces each as a Stage3DEvent.
//
// A proxy made over a context alone (no Stage3D) serves drawing outside
// any stage, as the headless tests do.
class Stage3DProxy : public nme::events::EventDispatcher {
  QN_OBJECT(Stage3DProxy)
 public:
  static constexpr int SLOTS = STAGE3D_SLOTS;
  using Context3DPtr = nme::display3D::Context3DPtr;
  using TextureBasePtr = nme::display3D::textures::TextureBasePtr;

  // Only the Stage3D manager makes proxies of a stage's slots; the context
  // is requested at once and, with this platform, held when this returns.
  static constexpr int DEFAULT_STAGE3D_INDEX = 0;
  static constexpr bool DEFAULT_FORCE_SOFTWARE = false;
  static constexpr const char* DEFAULT_PROFILE = "baseline";

  Stage3DProxy(int stage3DIndex, const nme::display::Stage3DPtr& stage3D,
               const std::shared_ptr<Stage3DManager>& stage3DManager = nullptr,
               bool forceSoftware = DEFAULT_FORCE_SOFTWARE, std::string profile = DEFAULT_PROFILE);
  Stage3DProxy(int stage3DIndex = DEFAULT_STAGE3D_INDEX, Context3DPtr context = nullptr);
  ~Stage3DProxy() override;

  int get_stage3DIndex() const { return _stage3DIndex; }
  const nme::display::Stage3DPtr& get_stage3D() const { return _stage3D; }
  const Context3DPtr& get_context3D() const { return _context3D; }
  // A new context for a proxy without Stage3D (after a loss the old one is
  // gone); announced as created the first time, as recreated after that.
  void setContext3D(Context3DPtr context);
  const std::string& get_profile() const { return _profile; }
  std::string set_profile(const std::string& p) { return _profile = p; }
  rt::Dynamic get_driverInfo() const;
  bool get_usesSoftwareRendering() const { return _usesSoftwareRendering; }
  double get_x() const;
  double set_x(double value);
  double get_y() const;
  double set_y(double value);
  int get_width() const { return _backBufferWidth; }
  int set_width(int value);
  int get_height() const { return _backBufferHeight; }
  int set_height(int value);
  int get_antiAlias() const { return _antiAlias; }
  int set_antiAlias(int value);
  bool get_enableDepthAndStencil() const { return _enableDepthAndStencil; }
  bool set_enableDepthAndStencil(bool value);
  const TextureBasePtr& get_renderTarget() const { return _renderTarget; }
  int get_renderSurfaceSelector() const { return _renderSurfaceSelector; }
  const nme::geom::RectanglePtr& get_scissorRect() const { return _scissorRect; }
  // Needs a context ("Null Object Reference" after storing).
  nme::geom::RectanglePtr set_scissorRect(const nme::geom::RectanglePtr& rect);
  // The proxy's own rectangle; reading it lets the next change be announced.
  const nme::geom::RectanglePtr& get_viewPort();
  std::uint32_t get_color() const { return _color; }
  std::uint32_t set_color(std::uint32_t v) { return _color = v; }
  bool get_visible() const;
  bool set_visible(bool value);
  bool get_bufferClear() const { return _bufferClear; }
  bool set_bufferClear(bool v) { return _bufferClear = v; }
  const std::shared_ptr<Mouse3DManager>& get_mouse3DManager() const { return _mouse3DManager; }
  std::shared_ptr<Mouse3DManager> set_mouse3DManager(const std::shared_ptr<Mouse3DManager>& m) {
    return _mouse3DManager = m;
  }
  const std::shared_ptr<Touch3DManager>& get_touch3DManager() const { return _touch3DManager; }
  std::shared_ptr<Touch3DManager> set_touch3DManager(const std::shared_ptr<Touch3DManager>& m) {
    return _touch3DManager = m;
  }

  void configureBackBuffer(int backBufferWidth, int backBufferHeight, int antiAlias, bool enableDepthAndStencil);
  // Clears the back buffer to the proxy's colour, configuring it first
  // when a property changed it; quiet without a context.
  void clear();
  void clearDepthBuffer();
  // Presents the context, then fires the attached mouse manager's events.
  void present();
  // No platform call while target, surface and flag stay as they are.
  void setRenderTarget(const TextureBasePtr& target, bool enableDepthAndStencil = false, int surfaceSelector = 0);
  void setRenderCallback(const rt::Dynamic& func);
  // False when there is no context or the platform disposed it; in the
  // second case the proxy drops the context and announces it.
  bool recoverFromDisposal();
  // Frees the context and the slot; a second call fails.
  void dispose();
  bool get_disposed() const { return _stage3DIndex < 0; }

  nme::display3D::VertexBuffer3DPtr createVertexBuffer(int numVertices, int data32PerVertex);
  nme::display3D::IndexBuffer3DPtr createIndexBuffer(int numIndices);
  void drawTriangles(const nme::display3D::IndexBuffer3DPtr& indexBuffer, int firstIndex = 0, int numTriangles = -1);
  static void disposeVertexBuffer(const nme::display3D::VertexBuffer3DPtr& buffer);
  static void disposeIndexBuffer(const nme::display3D::IndexBuffer3DPtr& buffer);
  static void uploadVertexBufferFromVector(const nme::display3D::VertexBuffer3DPtr& buffer,
                                           const std::vector<double>& data, int startVertex, int numVertices);
  static void uploadIndexBufferFromVector(const nme::display3D::IndexBuffer3DPtr& buffer,
                                          const std::vector<std::uint32_t>& data, int startOffset, int count);

  // Draw calls since the view's frame began; live buffers of all proxies.
  static int drawTriangleCount;
  static int vertexBufferCount;
  static int indexBufferCount;
  static int _vbUploadCount;
  static int _ibUploadCount;

  bool forceSoftware = false;

 protected:
  void requestContext(bool forceSoftware, const std::string& profile);
  void onContext3DUpdate();
  void takeContext(Context3DPtr context);
  void notifyViewportUpdated();
  void freeContext3D();
  void announce(const char* type);
  nme::display::Stage3D& stage3D() const;

  int _stage3DIndex;
  nme::display::Stage3DPtr _stage3D;
  std::weak_ptr<Stage3DManager> _stage3DManager;
  Context3DPtr _context3D;
  bool _usesSoftwareRendering = false;
  std::string _profile = "baseline";
  int _backBufferWidth = 0, _backBufferHeight = 0;
  int _antiAlias = 0;
  bool _enableDepthAndStencil = true;
  bool _backBufferDirty = false;
  TextureBasePtr _renderTarget;
  int _renderSurfaceSelector = 0;
  nme::geom::RectanglePtr _scissorRect;
  std::uint32_t _color = 0;
  nme::geom::RectanglePtr _viewPort;
  bool _viewportDirty = false;
  std::shared_ptr<events::Stage3DEvent> _viewportUpdated;
  bool _bufferClear = false;
  bool _visible = true;
  std::shared_ptr<Mouse3DManager> _mouse3DManager;
  std::shared_ptr<Touch3DManager> _touch3DManager;
  rt::Dynamic _callbackMethod;
  rt::Dynamic _contextListener;
  bool _hadContext = false;
};

}  // namespace q3d::core::managers
