#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nme/display/Sprite.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/textures/Texture.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "nme/geom/Vector3D.h"
#include "q3d/core/managers/IInputView.h"

namespace q3d::filters {
class Filter3DBase;
using Filter3DBasePtr = std::shared_ptr<Filter3DBase>;
}
namespace q3d::textures {
class Texture2DBase;
using Texture2DBasePtr = std::shared_ptr<Texture2DBase>;
}

namespace q3d::cameras {
class Camera3D;
}
namespace q3d::core::managers {
class Mouse3DManager;
class Touch3DManager;
class Stage3DProxy;
class RTTBufferManager;
}  // namespace q3d::core::managers
namespace q3d::core::pick {
class IPicker;
using IPickerPtr = std::shared_ptr<IPicker>;
}  // namespace q3d::core::pick
namespace q3d::core::render {
class RendererBase;
class DepthRenderer;
class Filter3DRenderer;
}  // namespace q3d::core::render
namespace q3d::core::traverse {
class EntityCollector;
}

namespace q3d::containers {

class Scene3D;

// A sprite that shows a 3D scene through a camera. It borrows one GPU
// context slot (a Stage3DProxy) when it first reaches the stage, and draws
// one frame of its scene per call of render: the image goes to that slot,
// composited under the 2D display list, while the sprite itself holds only
// a transparent hit area for the mouse. Setters only raise flags; the frame
// pushes sizes, position, scissor and viewport to the GPU context and the
// lens once, when a flag is up.
//
// The view owns its renderers, its collector, its input managers and (once
// on the stage, unless it shares the context) its proxy; dispose releases
// all of them and the scene's children. A second dispose does nothing.
class View3D : public nme::display::Sprite, public core::managers::IInputView {
  QN_OBJECT(View3D)
 public:
  static constexpr const char* DEFAULT_PROFILE = "baseline";
  static constexpr bool DEFAULT_FORCE_SOFTWARE = false;
  static constexpr int DEFAULT_CONTEXT_INDEX = -1;  // the first free slot
  using Scene3DPtr = std::shared_ptr<Scene3D>;
  using Camera3DPtr = std::shared_ptr<cameras::Camera3D>;
  using RendererPtr = std::shared_ptr<core::render::RendererBase>;
  using ProxyPtr = std::shared_ptr<core::managers::Stage3DProxy>;
  using TexturePtr = nme::display3D::textures::TexturePtr;
  using FilterList = std::vector<filters::Filter3DBasePtr>;

  explicit View3D(Scene3DPtr scene = nullptr, Camera3DPtr camera = nullptr, RendererPtr renderer = nullptr,
                  bool forceSoftware = DEFAULT_FORCE_SOFTWARE, std::string profile = DEFAULT_PROFILE,
                  int contextIndex = DEFAULT_CONTEXT_INDEX);
  ~View3D() override;

  const Camera3DPtr& get_camera() const override { return _camera; }
  virtual Camera3DPtr set_camera(const Camera3DPtr& value);
  // Draws one frame; none while the GPU context is missing. Needs a proxy
  // ("Null Object Reference" before the view reached the stage).
  virtual void render();

  const Scene3DPtr& get_scene() const { return _scene; }
  Scene3DPtr set_scene(const Scene3DPtr& value);
  const RendererPtr& get_renderer() const { return _renderer; }
  RendererPtr set_renderer(const RendererPtr& value);
  const ProxyPtr& get_stage3DProxy() const override { return _stage3DProxy; }
  ProxyPtr set_stage3DProxy(const ProxyPtr& value);
  FilterList get_filters3d() const;
  FilterList set_filters3d(const FilterList& value);
  const textures::Texture2DBasePtr& get_background() const { return _background; }
  textures::Texture2DBasePtr set_background(const textures::Texture2DBasePtr& value);
  int get_backgroundColor() const { return _backgroundColor; }
  int set_backgroundColor(int value);
  double get_backgroundAlpha() const { return _backgroundAlpha; }
  double set_backgroundAlpha(double value);
  int get_antiAlias() const { return _antiAlias; }
  int set_antiAlias(int value);
  bool get_shareContext() const override { return _shareContext; }
  bool set_shareContext(bool value);
  bool get_layeredView() const override { return _layeredView; }
  bool set_layeredView(bool value) { return _layeredView = value; }
  bool get_depthPrepass() const { return _depthPrepass; }
  bool set_depthPrepass(bool value) { return _depthPrepass = value; }
  bool get_forceMouseMove() const;
  bool set_forceMouseMove(bool value);
  core::pick::IPickerPtr get_mousePicker() const;
  core::pick::IPickerPtr set_mousePicker(const core::pick::IPickerPtr& value);
  core::pick::IPickerPtr get_touchPicker() const;
  core::pick::IPickerPtr set_touchPicker(const core::pick::IPickerPtr& value);
  double get_width() override { return _width; }
  double set_width(double value) override;
  double get_height() override { return _height; }
  double set_height(double value) override;
  // Hide the display object's: the view also tracks its stage position.
  double set_x(double value);
  double set_y(double value);
  bool set_visible(bool value);
  int get_deltaTime() const { return _deltaTime; }
  int get_renderedFacesCount() const;
  const std::shared_ptr<core::traverse::EntityCollector>& get_entityCollector() const override {
    return _entityCollector;
  }
  const std::shared_ptr<core::render::DepthRenderer>& get_depthRenderer() const { return _depthRenderer; }
  const std::string& get_profile() const { return _profile; }
  int get_contextIndex() const { return _contextIndex; }
  bool get_forceSoftware() const { return _forceSoftware; }
  const std::shared_ptr<core::managers::Mouse3DManager>& get_mouse3DManager() const { return _mouse3DManager; }
  const std::shared_ptr<core::managers::Touch3DManager>& get_touch3DManager() const { return _touch3DManager; }
  const std::shared_ptr<core::render::Filter3DRenderer>& get_filter3DRenderer() const { return _filter3DRenderer; }
  const TexturePtr& get_depthRender() const { return _depthRender; }
  bool get_disposed() const { return _disposed; }
  nme::display::DisplayObject& displayObject() override { return *this; }

  // Scene point to view pixels (x, y); z and w as the camera gives them.
  nme::geom::Vector3DPtr project(const nme::geom::Vector3DPtr& point3d);
  // View pixels and a depth to a scene point. Like getRay it normalises by
  // the view's own size (not the back buffer's, which a shared context
  // makes larger than the view).
  nme::geom::Vector3DPtr unproject(double sX, double sY, double sZ) override;
  nme::geom::Vector3DPtr getRay(double sX, double sY, double sZ);
  void setRenderCallback(const rt::Dynamic& func);
  virtual void dispose();

  // Frame steps, also used by the stereo view.
  void updateBackBuffer();
  void updateGlobalPos();
  void updateTime();
  void updateViewSizeData();
  void renderSceneDepthToTexture(core::traverse::EntityCollector& entityCollector);
  void renderDepthPrepass(core::traverse::EntityCollector& entityCollector);
  void initDepthTexture(const nme::display3D::Context3DPtr& context);
  void initHitField();

  void onAddedToStage(const rt::Dynamic& event);
  void onAdded(const rt::Dynamic& event);
  void onViewportUpdated(const rt::Dynamic& event);
  void onLensChanged(const rt::Dynamic& event);
  void onScenePartitionChanged(const rt::Dynamic& event);

  double _width = 0;
  double _height = 0;
  nme::geom::PointPtr _localPos;
  nme::geom::PointPtr _globalPos;
  bool _globalPosDirty = false;
  Scene3DPtr _scene;
  Camera3DPtr _camera;
  std::shared_ptr<core::traverse::EntityCollector> _entityCollector;
  double _aspectRatio = 0;
  int _time = 0;
  int _deltaTime = 0;
  int _backgroundColor = 0;
  double _backgroundAlpha = 1;
  std::shared_ptr<core::managers::Mouse3DManager> _mouse3DManager;
  std::shared_ptr<core::managers::Touch3DManager> _touch3DManager;
  RendererPtr _renderer;
  std::shared_ptr<core::render::DepthRenderer> _depthRenderer;
  bool _addedToStage = false;
  bool _forceSoftware = false;
  std::shared_ptr<core::render::Filter3DRenderer> _filter3DRenderer;
  bool _requireDepthRender = false;
  TexturePtr _depthRender;
  bool _depthTextureInvalid = true;
  nme::display::SpritePtr _hitField;
  bool _parentIsStage = false;
  textures::Texture2DBasePtr _background;
  ProxyPtr _stage3DProxy;
  bool _backBufferInvalid = true;
  int _antiAlias = 0;
  std::shared_ptr<core::managers::RTTBufferManager> _rttBufferManager;
  bool _shareContext = false;
  nme::geom::RectanglePtr _scissorRect;
  bool _scissorRectDirty = true;
  bool _viewportDirty = true;
  bool _depthPrepass = false;
  std::string _profile;
  bool _layeredView = false;
  rt::Dynamic _callbackMethod;
  int _contextIndex = -1;

 protected:
  std::shared_ptr<View3D> selfPtr() { return std::static_pointer_cast<View3D>(shared_from_this()); }
  // Hands the renderer the proxy, sizes and background settings.
  void configureRenderer(core::render::RendererBase& renderer);

 private:
  void listenToScene(bool add);
  void listenToCamera(bool add);
  void listenToProxy(bool add);
  bool _disposed = false;
  bool _touchViewSet = false;
  bool _timeStarted = false;
  // The objects listened to, so that a replacement stops the right one.
  Scene3DPtr _listenedScene;
  Camera3DPtr _listenedCamera;
  ProxyPtr _listenedProxy;
  rt::Dynamic _partitionListener, _lensListener, _viewportListener;
};

using View3DPtr = std::shared_ptr<View3D>;

}  // namespace q3d::containers
