/*
 * Runs a 3D viewport from construction to disposal: it ties a scene, a camera and a renderer to a
 * Stage3DProxy and draws a frame per call of render. Setters store values and raise dirty flags;
 * render then works in a fixed order: back buffer, position, time, lens data, scene traversal into
 * the collector, colliders, depth passes, colour pass, present. The proxy and the render-texture
 * manager are obtained in onAddedToStage, so the view must reach the stage before its first frame.
 * Event listeners on the scene, camera and proxy raise the same flags when those objects change by
 * themselves.
 */
#include "q3d/containers/View3D.h"

#include <algorithm>

#include "nme/Lib.h"
#include "nme/display/Stage.h"
#include "nme/display3D/Context3D.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/managers/AGALProgram3DCache.h"
#include "q3d/core/managers/Mouse3DManager.h"
#include "q3d/core/managers/RTTBufferManager.h"
#include "q3d/core/managers/Stage3DManager.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/managers/Touch3DManager.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/render/DefaultRenderer.h"
#include "q3d/core/render/DepthRenderer.h"
#include "q3d/core/render/Filter3DRenderer.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/events/CameraEvent.h"
#include "q3d/events/Scene3DEvent.h"
#include "q3d/events/Stage3DEvent.h"
#include "q3d/filters/Filter3DBase.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::containers {

using core::managers::Stage3DProxy;
using nme::events::Event;
using nme::events::EventDispatcher;

namespace {
// Upper limit for width and for height, each on its own, while the proxy renders in software.
constexpr double SOFTWARE_MAX_SIZE = 2048;
}

View3D::View3D(Scene3DPtr scene, Camera3DPtr camera, RendererPtr renderer, bool forceSoftware, std::string profile,
               int contextIndex)
    : _localPos(std::make_shared<nme::geom::Point>()), _globalPos(std::make_shared<nme::geom::Point>()) {
  _profile = std::move(profile);
  // The listeners are made once and kept, because removing one later needs the same object that
  // was added. They must exist before the first listenToScene or listenToCamera call below.
  _partitionListener = EventDispatcher::makeListener([this](Event& e) { onScenePartitionChanged(rt::Dynamic()); });
  _lensListener = EventDispatcher::makeListener([this](Event&) { onLensChanged(rt::Dynamic()); });
  _viewportListener = EventDispatcher::makeListener([this](Event&) { onViewportUpdated(rt::Dynamic()); });
  _scene = scene ? std::move(scene) : Scene3D::create();
  listenToScene(true);
  _camera = camera ? std::move(camera) : std::make_shared<cameras::Camera3D>();
  _renderer = renderer ? std::move(renderer) : std::make_shared<core::render::DefaultRenderer>();
  _depthRenderer = std::make_shared<core::render::DepthRenderer>();
  _forceSoftware = forceSoftware;
  _contextIndex = contextIndex;
  // The collector comes from the renderer, so the two always match; set_renderer makes a new one
  // for the same reason.
  _entityCollector = rt::deref(_renderer).createEntityCollector();
  rt::deref(_entityCollector).set_camera(_camera);
  _scissorRect = std::make_shared<nme::geom::Rectangle>();
  initHitField();
  _mouse3DManager = std::make_shared<core::managers::Mouse3DManager>();
  // Passes a plain reference, since shared_from_this cannot be used until the constructor has
  // finished and a shared_ptr owns the view.
  rt::deref(_mouse3DManager).enableMouseListenersOn(*this);
  // The touch manager learns of the view once it is shared (on the stage,
  // or at the first frame).
  _touch3DManager = std::make_shared<core::managers::Touch3DManager>();
  rt::deref(_touch3DManager).enableTouchListenersOn(*this);
  addEventListener(
      Event::ADDED_TO_STAGE, [this](Event& e) { onAddedToStage(rt::Dynamic()); }, false, 0, true);
  addEventListener(
      Event::ADDED, [this](Event& e) {
        // "added" bubbles: only this view's own addition counts.
        if (e.target.get() == this) onAdded(rt::Dynamic());
      },
      false, 0, true);
  listenToCamera(true);
  // Needs both scene and camera in place. From here on the camera follows the scene's partition
  // through set_camera, set_scene and onScenePartitionChanged.
  rt::deref(_camera).set_partition(rt::deref(_scene).get_partition());
}

// The listeners capture a bare this, and the scene, camera or proxy may outlive the view, so they
// have to be removed here. After dispose the remembered objects are already null and these calls
// do nothing.
View3D::~View3D() {
  listenToScene(false);
  listenToCamera(false);
  listenToProxy(false);
}

// Detaches from the remembered object first and then attaches to the current _scene, so repeated
// calls with true leave one registration. The remembered pointer also keeps the old object alive
// until its listener is gone. listenToCamera and listenToProxy follow the same pattern.
void View3D::listenToScene(bool add) {
  if (_listenedScene) _listenedScene->removeEventListener(events::Scene3DEvent::PARTITION_CHANGED, _partitionListener);
  _listenedScene = add ? _scene : nullptr;
  if (_listenedScene) _listenedScene->addEventListener(events::Scene3DEvent::PARTITION_CHANGED, _partitionListener);
}

void View3D::listenToCamera(bool add) {
  if (_listenedCamera) _listenedCamera->removeEventListener(events::CameraEvent::LENS_CHANGED, _lensListener);
  _listenedCamera = add ? _camera : nullptr;
  if (_listenedCamera) _listenedCamera->addEventListener(events::CameraEvent::LENS_CHANGED, _lensListener);
}

void View3D::listenToProxy(bool add) {
  if (_listenedProxy) _listenedProxy->removeEventListener(events::Stage3DEvent::VIEWPORT_UPDATED, _viewportListener);
  _listenedProxy = add ? _stage3DProxy : nullptr;
  if (_listenedProxy) _listenedProxy->addEventListener(events::Stage3DEvent::VIEWPORT_UPDATED, _viewportListener);
}

// Builds the mouse target. Alpha 0 hides it but still lets it receive mouse events, which visible
// = false would prevent. The 100 by 100 rectangle gives the sprite a size, without which set_width
// and set_height would have nothing to scale.
void View3D::initHitField() {
  _hitField = std::make_shared<nme::display::Sprite>();
  _hitField->set_alpha(0);
  _hitField->doubleClickEnabled = true;
  _hitField->get_graphics()->beginFill(0x000000);
  _hitField->get_graphics()->drawRect(0, 0, 100, 100);
  addChild(_hitField);
}

// ---- properties

// A refused value (none, or not a camera, scene or renderer) raises the
// error before anything changes: the view keeps what it had.
View3D::Camera3DPtr View3D::set_camera(const Camera3DPtr& value) {
  auto& camera = rt::deref(value);
  auto& collector = rt::deref(_entityCollector);
  listenToCamera(false);
  _camera = value;
  collector.set_camera(value);
  if (_scene) camera.set_partition(rt::deref(_scene).get_partition());
  listenToCamera(true);
  // The new camera's lens has not received this view's scissor or viewport; the flags make the
  // next updateViewSizeData push both. The aspect ratio needs no flag, as it is set every frame.
  _scissorRectDirty = true;
  _viewportDirty = true;
  return value;
}

View3D::Scene3DPtr View3D::set_scene(const Scene3DPtr& value) {
  auto& scene = rt::deref(value);
  listenToScene(false);
  _scene = value;
  listenToScene(true);
  // The camera would otherwise stay in the previous scene's partition.
  if (_camera) _camera->set_partition(scene.get_partition());
  return value;
}

// Brings a newly assigned renderer up to date with values that the setters gave to the previous
// one. The colour is split into bytes and scaled to 0..1: 0xFF8000 gives red 255/255 = 1, green
// 128/255 = about 0.502 and blue 0.
void View3D::configureRenderer(core::render::RendererBase& r) {
  r.set_stage3DProxy(_stage3DProxy);
  r.set_antiAlias(_antiAlias);
  r.set_backgroundR(((_backgroundColor >> 16) & 0xff) / 255.0);
  r.set_backgroundG(((_backgroundColor >> 8) & 0xff) / 255.0);
  r.set_backgroundB((_backgroundColor & 0xff) / 255.0);
  r.set_backgroundAlpha(_backgroundAlpha);
  r.set_viewWidth(_width);
  r.set_viewHeight(_height);
}

// Everything that can be refused, including a view already disposed, is checked and the new
// collector is built before the old renderer is touched. Assigning the current renderer again does
// not dispose it, but still replaces the collector, so a pointer obtained earlier from
// get_entityCollector goes stale.
View3D::RendererPtr View3D::set_renderer(const RendererPtr& value) {
  auto& r = rt::deref(value);
  if (_disposed) rt::throwNullReference();
  auto collector = r.createEntityCollector();
  rt::deref(collector).set_camera(_camera);
  if (_renderer && _renderer != value) _renderer->dispose();
  _renderer = value;
  _entityCollector = collector;
  configureRenderer(r);
  _backBufferInvalid = true;
  return value;
}

// Replaces the proxy and passes it to both renderers, which keep their own reference. The raised
// flags make the next frame place the proxy and configure its back buffer.
View3D::ProxyPtr View3D::set_stage3DProxy(const ProxyPtr& value) {
  rt::deref(value);
  listenToProxy(false);
  _stage3DProxy = value;
  listenToProxy(true);
  rt::deref(_depthRenderer).set_stage3DProxy(value);
  rt::deref(_renderer).set_stage3DProxy(value);
  _globalPosDirty = true;
  _backBufferInvalid = true;
  return value;
}

// Without a filter renderer the answer is an empty list, not null.
View3D::FilterList View3D::get_filters3d() const {
  return _filter3DRenderer ? _filter3DRenderer->get_filters() : FilterList();
}

// The filter renderer exists only while there are filters: an empty list disposes it, the first
// non-empty list creates it, and a later one reuses it. render takes its presence as the sign to
// draw through a texture.
View3D::FilterList View3D::set_filters3d(const FilterList& value) {
  if (value.empty() && _filter3DRenderer) {
    rt::deref(_filter3DRenderer).dispose();
    _filter3DRenderer = nullptr;
  } else if (!value.empty() && !_filter3DRenderer) {
    _filter3DRenderer = std::make_shared<core::render::Filter3DRenderer>(_stage3DProxy);
  }
  if (_filter3DRenderer) {
    rt::deref(_filter3DRenderer).set_filters(value);
    // Decides whether render also draws the scene's depth into a texture for the filters.
    _requireDepthRender = rt::deref(_filter3DRenderer).get_requireDepthRender();
  } else {
    _requireDepthRender = false;
    // With no filters left nothing reads the depth texture, so it is freed.
    // renderSceneDepthToTexture creates it again on demand.
    if (_depthRender) {
      rt::deref(_depthRender).dispose();
      _depthRender = nullptr;
    }
  }
  return value;
}

textures::Texture2DBasePtr View3D::set_background(const textures::Texture2DBasePtr& value) {
  _background = value;
  rt::deref(_renderer).set_background(value);
  return value;
}

int View3D::set_backgroundColor(int value) {
  _backgroundColor = value;
  rt::deref(_renderer).set_backgroundR(((value >> 16) & 0xff) / 255.0);
  rt::deref(_renderer).set_backgroundG(((value >> 8) & 0xff) / 255.0);
  rt::deref(_renderer).set_backgroundB((value & 0xff) / 255.0);
  return value;
}

// Clamps to 0..1 and returns the value really stored: 1.5 is kept and returned as 1.
double View3D::set_backgroundAlpha(double value) {
  value = std::clamp(value, 0.0, 1.0);
  rt::deref(_renderer).set_backgroundAlpha(value);
  _backgroundAlpha = value;
  return value;
}

int View3D::set_antiAlias(int value) {
  _antiAlias = value;
  rt::deref(_renderer).set_antiAlias(value);
  // The sample setting is an argument of configureBackBuffer, so a change takes effect only once
  // the buffer is configured again.
  _backBufferInvalid = true;
  return value;
}

bool View3D::set_shareContext(bool value) {
  if (_shareContext == value) return value;
  _shareContext = value;
  // Sharing decides whether the position moves the proxy or the scissor rectangle, so
  // updateGlobalPos has to run again.
  _globalPosDirty = true;
  return value;
}

bool View3D::get_forceMouseMove() const { return rt::deref(_mouse3DManager).get_forceMouseMove(); }

// One switch drives both mouse and touch; get_forceMouseMove reads it back from the mouse manager
// alone.
bool View3D::set_forceMouseMove(bool value) {
  rt::deref(_mouse3DManager).set_forceMouseMove(value);
  rt::deref(_touch3DManager).set_forceTouchMove(value);
  return value;
}

core::pick::IPickerPtr View3D::get_mousePicker() const { return rt::deref(_mouse3DManager).get_mousePicker(); }

core::pick::IPickerPtr View3D::set_mousePicker(const core::pick::IPickerPtr& value) {
  return rt::deref(_mouse3DManager).set_mousePicker(value);
}

core::pick::IPickerPtr View3D::get_touchPicker() const { return rt::deref(_touch3DManager).get_touchPicker(); }

core::pick::IPickerPtr View3D::set_touchPicker(const core::pick::IPickerPtr& value) {
  return rt::deref(_touch3DManager).set_touchPicker(value);
}

// In software mode the value is capped before the comparison, so asking for 3000 on a view already
// 2048 wide returns 2048 and changes nothing. The cap needs a proxy; a size set earlier is capped
// later by updateBackBuffer. set_height mirrors this method, and both must keep the hit field,
// lens, renderer, scissor and render-texture sizes in step.
double View3D::set_width(double value) {
  if (_stage3DProxy && _stage3DProxy->get_usesSoftwareRendering() && value > SOFTWARE_MAX_SIZE)
    value = SOFTWARE_MAX_SIZE;
  if (value == _width) return value;
  // Texture sizes are whole pixels, so the fraction is cut off: 640.9 becomes 640. The view itself
  // keeps the exact value.
  if (_rttBufferManager) _rttBufferManager->set_viewWidth(static_cast<int>(value));
  _hitField->set_width(value);
  _width = value;
  _aspectRatio = _width / _height;
  rt::deref(_camera).get_lens()->set_aspectRatio(_aspectRatio);
  // The depth texture is sized by the render-texture manager, so it is created anew before its
  // next use.
  _depthTextureInvalid = true;
  rt::deref(_renderer).set_viewWidth(value);
  _scissorRect->width = value;
  _backBufferInvalid = true;
  _scissorRectDirty = true;
  return value;
}

double View3D::set_height(double value) {
  if (_stage3DProxy && _stage3DProxy->get_usesSoftwareRendering() && value > SOFTWARE_MAX_SIZE)
    value = SOFTWARE_MAX_SIZE;
  if (value == _height) return value;
  if (_rttBufferManager) _rttBufferManager->set_viewHeight(static_cast<int>(value));
  _hitField->set_height(value);
  _height = value;
  _aspectRatio = _width / _height;
  rt::deref(_camera).get_lens()->set_aspectRatio(_aspectRatio);
  _depthTextureInvalid = true;
  rt::deref(_renderer).set_viewHeight(value);
  _scissorRect->height = value;
  _backBufferInvalid = true;
  _scissorRectDirty = true;
  return value;
}

// _localPos holds the position in the parent's space and _globalPos the one on the stage. Without
// a parent the two are taken as equal; onAdded computes the global one again once there is a
// parent.
double View3D::set_x(double value) {
  if (get_x() == value) return value;
  Sprite::set_x(value);
  _localPos->x = get_x();
  auto parent = get_parent();
  _globalPos->x = parent ? parent->localToGlobal(_localPos)->x : value;
  _globalPosDirty = true;
  return value;
}

double View3D::set_y(double value) {
  if (get_y() == value) return value;
  Sprite::set_y(value);
  _localPos->y = get_y();
  auto parent = get_parent();
  _globalPos->y = parent ? parent->localToGlobal(_localPos)->y : value;
  _globalPosDirty = true;
  return value;
}

bool View3D::set_visible(bool value) {
  Sprite::set_visible(value);
  // A shared proxy keeps its visibility, since hiding it would also hide whatever else draws into
  // it.
  if (_stage3DProxy && !_shareContext) _stage3DProxy->set_visible(value);
  return value;
}

// Returns 0 after dispose, when the collector is gone.
int View3D::get_renderedFacesCount() const { return _entityCollector ? _entityCollector->get_numTriangles() : 0; }

// ---- the frame

void View3D::render() {
  // The counter is a static of Stage3DProxy, so each view's render restarts it for all views.
  Stage3DProxy::drawTriangleCount = 0;
  auto& proxy = rt::deref(_stage3DProxy);
  // With no context the frame is skipped, and the flag ensures that the back buffer is configured
  // once a context is there again. A failed recovery below is handled alike.
  if (!proxy.get_context3D()) {
    _backBufferInvalid = true;
    return;
  }
  if (!proxy.recoverFromDisposal()) {
    _backBufferInvalid = true;
    return;
  }
  if (_backBufferInvalid) updateBackBuffer();
  // Views sharing a context also share its depth buffer. Clearing it lets a layered view draw over
  // earlier ones instead of being hidden by their depth values.
  if (_shareContext && _layeredView) proxy.clearDepthBuffer();
  if (!_parentIsStage) {
    // Through the parent's matrix rather than localToGlobal: this runs every
    // frame and must not allocate.
    double x = _localPos->x, y = _localPos->y;
    // An ancestor can move without this view's set_x or set_y being called, so the position is
    // computed each frame and compared. A view placed directly on the stage skips this, as its own
    // setters catch every move.
    rt::deref(get_parent()).nmeGlobalMatrix().apply(x, y);
    if (x != _globalPos->x || y != _globalPos->y) {
      _globalPos->x = x;
      _globalPos->y = y;
      _globalPosDirty = true;
    }
  }
  // Must come before updateViewSizeData: it raises _scissorRectDirty, which is consumed there in
  // the same frame.
  if (_globalPosDirty) updateGlobalPos();
  updateTime();
  updateViewSizeData();
  auto& collector = *_entityCollector;
  // Emptied before the traversal, so that the collector holds just what this frame finds.
  collector.clear();
  rt::deref(_scene).traversePartitions(&collector);
  auto self = selfPtr();
  if (!_touchViewSet) {
    rt::deref(_touch3DManager).set_view(self);
    _touchViewSet = true;
  }
  // Comes after the traversal, so the view given to the manager carries this frame's collector.
  rt::deref(_mouse3DManager).updateCollider(self);
  rt::deref(_touch3DManager).updateCollider();
  // Runs before the colour pass because the filter renderer takes _depthRender as an input further
  // down.
  if (_requireDepthRender) renderSceneDepthToTexture(collector);
  if (_depthPrepass) renderDepthPrepass(collector);
  // After a pre-pass the target already holds the depth that the colour pass is to test against;
  // clearing it would throw that work away.
  rt::deref(_renderer).set_clearOnRender(!_depthPrepass);
  // With filters the scene is drawn into the filter renderer's input texture, and the filter
  // renderer then produces the image from it. Otherwise the scene goes straight to the back
  // buffer, limited to the scissor rectangle when the context is shared.
  if (_filter3DRenderer && proxy.get_context3D()) {
    rt::deref(_renderer).render(collector, rt::deref(_filter3DRenderer).getMainInputTexture(_stage3DProxy),
                      rt::deref(_rttBufferManager).get_renderToTextureRect());
    rt::deref(_filter3DRenderer).render(_stage3DProxy, get_camera(), _depthRender);
  } else {
    rt::deref(_renderer).set_shareContext(_shareContext);
    if (_shareContext) rt::deref(_renderer).render(collector, nullptr, _scissorRect);
    else rt::deref(_renderer).render(collector);
  }
  // In a shared context presenting here would show the buffer before the other views have drawn,
  // so neither present nor the event dispatch is done by this view.
  if (!_shareContext) {
    proxy.present();
    rt::deref(_mouse3DManager).fireMouseEvents();
    rt::deref(_touch3DManager).fireTouchEvents();
  }
  collector.cleanUp();
  proxy.set_bufferClear(false);
}

void View3D::updateBackBuffer() {
  // Leaves _backBufferInvalid raised, so the buffer is still configured once there is a context
  // that is not shared.
  if (!_stage3DProxy || !_stage3DProxy->get_context3D() || _shareContext) return;
  if (_width > 0 && _height > 0) {
    if (rt::deref(_stage3DProxy).get_usesSoftwareRendering()) {
      // Through the setters, so that the aspect ratio, the render-texture
      // sizes and the scissor rectangle follow the cap.
      if (_width > SOFTWARE_MAX_SIZE) set_width(SOFTWARE_MAX_SIZE);
      if (_height > SOFTWARE_MAX_SIZE) set_height(SOFTWARE_MAX_SIZE);
    }
    rt::deref(_stage3DProxy).configureBackBuffer(static_cast<int>(_width), static_cast<int>(_height), _antiAlias, true);
    // Lowered last, because the setters that apply the cap raise it again.
    _backBufferInvalid = false;
  } else {
    // A view without a usable size takes the stage's. Nothing is configured in this call; the flag
    // stays up and the next frame does it with the new size.
    auto& stage = rt::deref(get_stage());
    set_width(stage.get_stageWidth());
    set_height(stage.get_stageHeight());
  }
}

// Unshared, the proxy itself moves to the view's position and the scissor starts at 0, 0. Shared,
// the proxy stays and the scissor takes the offset: a view at (150, 80) over a proxy at (100, 50)
// gets the origin (50, 30).
void View3D::updateGlobalPos() {
  _globalPosDirty = false;
  // The flag is already down here, but nothing is lost: both set_stage3DProxy and onAddedToStage
  // raise it when they bring a proxy.
  if (!_stage3DProxy) return;
  if (_shareContext) {
    _scissorRect->x = _globalPos->x - rt::deref(_stage3DProxy).get_x();
    _scissorRect->y = _globalPos->y - rt::deref(_stage3DProxy).get_y();
  } else {
    _scissorRect->x = 0;
    _scissorRect->y = 0;
    rt::deref(_stage3DProxy).set_x(_globalPos->x);
    rt::deref(_stage3DProxy).set_y(_globalPos->y);
  }
  _scissorRectDirty = true;
}

// Keeps the milliseconds between two frames. If the first frame runs at 500 and the second at 516,
// _deltaTime is 0 and then 16.
void View3D::updateTime() {
  const int t = nme::Lib::getTimer();
  // The first frame has no delta; a clock that reads 0 then is no
  // reason to give the second frame none either.
  if (!_timeStarted) {
    _time = t;
    _timeStarted = true;
  }
  _deltaTime = t - _time;
  _time = t;
}

void View3D::updateViewSizeData() {
  auto& lens = rt::deref(rt::deref(_camera).get_lens());
  lens.set_aspectRatio(_aspectRatio);
  if (_scissorRectDirty) {
    // Lowered before the push, so a flag raised again while the lens is updating survives to the
    // next frame. The viewport flag is handled the same way.
    _scissorRectDirty = false;
    lens.updateScissorRect(_scissorRect->x, _scissorRect->y, _scissorRect->width, _scissorRect->height);
  }
  if (_viewportDirty) {
    _viewportDirty = false;
    const auto& vp = rt::deref(rt::deref(_stage3DProxy).get_viewPort());
    lens.updateViewport(vp.x, vp.y, vp.width, vp.height);
  }
  // When drawing into a texture, the renderer needs the ratios of the manager's texture; for the
  // back buffer they are 1. Both are written every frame because filters can come and go between
  // frames.
  if (_filter3DRenderer || rt::deref(_renderer).get_renderToTexture()) {
    rt::deref(_renderer).set_textureRatioX(rt::deref(_rttBufferManager).get_textureRatioX());
    rt::deref(_renderer).set_textureRatioY(rt::deref(_rttBufferManager).get_textureRatioY());
  } else {
    rt::deref(_renderer).set_textureRatioX(1);
    rt::deref(_renderer).set_textureRatioY(1);
  }
}

// Creates the texture on first use, after a size change or after set_filters3d has dropped it,
// then draws depth into it. Needs the render-texture manager from onAddedToStage.
void View3D::renderSceneDepthToTexture(core::traverse::EntityCollector& entityCollector) {
  if (_depthTextureInvalid || !_depthRender) initDepthTexture(rt::deref(_stage3DProxy).get_context3D());
  rt::deref(_depthRenderer).set_textureRatioX(rt::deref(_rttBufferManager).get_textureRatioX());
  rt::deref(_depthRenderer).set_textureRatioY(rt::deref(_rttBufferManager).get_textureRatioY());
  rt::deref(_depthRenderer).render(entityCollector, _depthRender);
}

void View3D::initDepthTexture(const nme::display3D::Context3DPtr& context) {
  _depthTextureInvalid = false;
  // The old GPU texture is released explicitly before its pointer is overwritten.
  if (_depthRender) _depthRender->dispose();
  // The last argument asks for a texture optimised as a render target.
  _depthRender = rt::deref(context).createTexture(rt::deref(_rttBufferManager).get_textureWidth(),
                                                  rt::deref(_rttBufferManager).get_textureHeight(),
                                                  nme::display3D::Context3DTextureFormat::BGRA, true);
}

// Fills the depth buffer ahead of the colour pass, so it must use the same target as that pass:
// the filter input texture with filters, the back buffer without.
void View3D::renderDepthPrepass(core::traverse::EntityCollector& entityCollector) {
  rt::deref(_depthRenderer).set_disableColor(true);
  if (_filter3DRenderer) {
    rt::deref(_depthRenderer).set_textureRatioX(rt::deref(_rttBufferManager).get_textureRatioX());
    rt::deref(_depthRenderer).set_textureRatioY(rt::deref(_rttBufferManager).get_textureRatioY());
    rt::deref(_depthRenderer).render(entityCollector, rt::deref(_filter3DRenderer).getMainInputTexture(_stage3DProxy),
                           rt::deref(_rttBufferManager).get_renderToTextureRect());
  } else {
    // Without filters the colour pass draws into the back buffer (a
    // renderer that renders to textures of its own is refused), and so
    // does the pre-pass.
    rt::deref(_depthRenderer).set_textureRatioX(1);
    rt::deref(_depthRenderer).set_textureRatioY(1);
    rt::deref(_depthRenderer).render(entityCollector);
  }
  // The same depth renderer also writes depth as colour in renderSceneDepthToTexture, which would
  // produce nothing with colour left disabled.
  rt::deref(_depthRenderer).set_disableColor(false);
}

// ---- stage and engine events

void View3D::onAddedToStage(const rt::Dynamic&) {
  // The setup is done once; a view removed and added again keeps its proxy and managers.
  if (_addedToStage) return;
  _addedToStage = true;
  auto stage = get_stage();
  // A proxy assigned beforehand is kept. Otherwise index -1 takes a free slot and any other index
  // asks for that particular one.
  if (!_stage3DProxy) {
    auto manager = core::managers::Stage3DManager::getInstance(stage);
    _stage3DProxy = _contextIndex == -1 ? manager->getFreeStage3DProxy(_forceSoftware, _profile)
                                        : manager->getStage3DProxy(_contextIndex, _forceSoftware, _profile);
    // The member was assigned directly, without set_stage3DProxy, so the listener has to be
    // attached here.
    listenToProxy(true);
    if (!_callbackMethod.isNull()) rt::deref(_stage3DProxy).setRenderCallback(_callbackMethod);
  }
  _globalPosDirty = true;
  // Fetched for the chosen proxy, so it must follow the block above.
  _rttBufferManager = core::managers::RTTBufferManager::getInstance(_stage3DProxy);
  rt::deref(_depthRenderer).set_stage3DProxy(_stage3DProxy);
  rt::deref(_renderer).set_stage3DProxy(_stage3DProxy);
  // A size set before this point could not reach the manager, which did not exist, and setting the
  // same size again would return early; hence the direct call. A size of 0 becomes the stage's
  // through the setter, which also informs the manager.
  if (_width != 0) rt::deref(_rttBufferManager).set_viewWidth(static_cast<int>(_width));
  else set_width(stage->get_stageWidth());
  if (_height != 0) rt::deref(_rttBufferManager).set_viewHeight(static_cast<int>(_height));
  else set_height(stage->get_stageHeight());
  rt::deref(_touch3DManager).set_view(selfPtr());
  _touchViewSet = true;
  if (_shareContext) rt::deref(_mouse3DManager).addViewLayer(selfPtr());
}

void View3D::onAdded(const rt::Dynamic&) {
  auto parent = get_parent();
  // Off the stage get_stage gives null, which never equals an existing parent, so the result is
  // false. The cast makes both sides DisplayObject pointers for the comparison.
  _parentIsStage = parent && parent.get() == static_cast<nme::display::DisplayObject*>(get_stage().get());
  _globalPos = rt::deref(parent).localToGlobal(_localPos);
  _globalPosDirty = true;
}

// When the proxy moves under a shared context, the view's offset within it changes although the
// view has not moved, so the scissor origin is computed again.
void View3D::onViewportUpdated(const rt::Dynamic&) {
  if (_shareContext) {
    _scissorRect->x = _globalPos->x - rt::deref(_stage3DProxy).get_x();
    _scissorRect->y = _globalPos->y - rt::deref(_stage3DProxy).get_y();
    _scissorRectDirty = true;
  }
  _viewportDirty = true;
}

// A replaced lens knows neither rectangle, so both are pushed at the next frame.
void View3D::onLensChanged(const rt::Dynamic&) {
  _scissorRectDirty = true;
  _viewportDirty = true;
}

void View3D::onScenePartitionChanged(const rt::Dynamic&) {
  if (_camera) _camera->set_partition(rt::deref(_scene).get_partition());
}

// ---- coordinates

nme::geom::Vector3DPtr View3D::project(const nme::geom::Vector3DPtr& point3d) {
  auto v = rt::deref(_camera).project(point3d);
  v->x = (v->x + 1) * _width * 0.5;
  v->y = (v->y + 1) * _height * 0.5;
  return v;
}

// Reverses the mapping of project: in a view 800 wide, sX = 600 becomes (1200 - 800) / 800 = 0.5.
// getRay uses the same formula.
nme::geom::Vector3DPtr View3D::unproject(double sX, double sY, double sZ) {
  return rt::deref(_camera).unproject((sX * 2 - _width) / _width, (sY * 2 - _height) / _height, sZ);
}

nme::geom::Vector3DPtr View3D::getRay(double sX, double sY, double sZ) {
  return rt::deref(_camera).getRay((sX * 2 - _width) / _width, (sY * 2 - _height) / _height, sZ);
}

void View3D::setRenderCallback(const rt::Dynamic& func) {
  if (_stage3DProxy) _stage3DProxy->setRenderCallback(func);
  // Kept even without a proxy, so that onAddedToStage can hand it over when it obtains one.
  _callbackMethod = func;
}

// ---- disposal

void View3D::dispose() {
  if (_disposed) return;
  // Set before any work, so a nested call made during the teardown returns at once.
  _disposed = true;
  // Holds the view alive to the end of the method, as removeChild below may drop the last other
  // reference.
  auto self = selfPtr();
  if (_stage3DProxy) {
    listenToProxy(false);
    // A shared proxy is left running for the other views that draw into it.
    if (!_shareContext) rt::deref(_stage3DProxy).dispose();
  }
  rt::deref(_renderer).dispose();
  if (_depthRender) _depthRender->dispose();
  if (_filter3DRenderer) _filter3DRenderer->dispose();
  if (_rttBufferManager) _rttBufferManager->dispose();
  // Listeners come off while the managers still exist; the pointers are cleared further down.
  rt::deref(_mouse3DManager).disableMouseListeners(self);
  rt::deref(_mouse3DManager).dispose();
  rt::deref(_touch3DManager).disableTouchListeners(self);
  rt::deref(_touch3DManager).dispose();
  // The view disposes the texture given to set_background, so a caller must not go on using it
  // elsewhere.
  if (_background) _background->dispose();
  // What the lists still point at goes with the scene's children, each
  // once: the collector only lets go of its items.
  rt::deref(_entityCollector).clear(true);
  while (rt::deref(_scene).get_numChildren() > 0) rt::deref(_scene).getChildAt(0)->disposeWithChildren();
  // The scene and camera pointers stay set after disposal; only the listeners are detached.
  listenToScene(false);
  listenToCamera(false);
  _rttBufferManager = nullptr;
  _depthRender = nullptr;
  _filter3DRenderer = nullptr;
  // With the proxy null, a later call of render raises the null reference error instead of
  // drawing.
  _stage3DProxy = nullptr;
  _depthRenderer = nullptr;
  _renderer = nullptr;
  _touch3DManager = nullptr;
  _mouse3DManager = nullptr;
  _entityCollector = nullptr;
  if (auto parent = get_parent()) parent->removeChild(self);
  // Compiled programs are likewise left in place when the context is shared.
  if (!_shareContext) core::managers::AGALProgram3DCache::disposeCache();
}

// Exposes the class by name to dynamic code. Properties with a setter go through the C++ one, so a
// dynamic assignment raises the same flags as a native call; those with a getter alone are
// read-only.
QN_REGISTER_CLASS(View3D, "q3d.containers.View3D", nme::display::Sprite) {
  using T = View3D;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        // The last three arguments fall back on the defaults declared in the class when they are
        // not given.
        return std::make_shared<T>(rt::arg(a, 0).as<Scene3D>(), rt::arg(a, 1).as<cameras::Camera3D>(),
                                   rt::arg(a, 2).as<core::render::RendererBase>(), rt::argOr(a, 3, T::DEFAULT_FORCE_SOFTWARE),
                                   rt::argOr<std::string>(a, 4, T::DEFAULT_PROFILE),
                                   rt::argOr(a, 5, T::DEFAULT_CONTEXT_INDEX));
      },
      6);
  c.prop("camera", &T::get_camera, &T::set_camera);
  c.prop("scene", &T::get_scene, &T::set_scene);
  c.prop("renderer", &T::get_renderer, &T::set_renderer);
  c.prop("stage3DProxy", &T::get_stage3DProxy, &T::set_stage3DProxy);
  c.prop("filters3d", &T::get_filters3d, &T::set_filters3d);
  c.prop("background", &T::get_background, &T::set_background);
  c.prop("backgroundColor", &T::get_backgroundColor, &T::set_backgroundColor);
  c.prop("backgroundAlpha", &T::get_backgroundAlpha, &T::set_backgroundAlpha);
  c.prop("antiAlias", &T::get_antiAlias, &T::set_antiAlias);
  c.prop("shareContext", &T::get_shareContext, &T::set_shareContext);
  c.prop("layeredView", &T::get_layeredView, &T::set_layeredView);
  c.prop("depthPrepass", &T::get_depthPrepass, &T::set_depthPrepass);
  c.prop("forceMouseMove", &T::get_forceMouseMove, &T::set_forceMouseMove);
  c.prop("mousePicker", &T::get_mousePicker, &T::set_mousePicker);
  c.prop("touchPicker", &T::get_touchPicker, &T::set_touchPicker);
  c.prop("width", &T::get_width, &T::set_width);
  c.prop("height", &T::get_height, &T::set_height);
  c.prop("x", &T::get_x, &T::set_x);
  c.prop("y", &T::get_y, &T::set_y);
  c.prop("visible", &T::get_visible, &T::set_visible);
  c.prop("deltaTime", &T::get_deltaTime);
  c.prop("renderedFacesCount", &T::get_renderedFacesCount);
  c.prop("entityCollector", &T::get_entityCollector);
  c.prop("profile", &T::get_profile);
  c.prop("contextIndex", &T::get_contextIndex);
  c.prop("disposed", &T::get_disposed);
  // These members are registered as plain fields: writing one runs no setter, so nothing that
  // depends on it is updated along with it.
  c.field("_globalPosDirty", &T::_globalPosDirty);
  c.field("_backBufferInvalid", &T::_backBufferInvalid);
  c.field("_scissorRectDirty", &T::_scissorRectDirty);
  c.field("_viewportDirty", &T::_viewportDirty);
  c.field("_depthTextureInvalid", &T::_depthTextureInvalid);
  c.field("_scissorRect", &T::_scissorRect, rt::notNull);
  c.field("_parentIsStage", &T::_parentIsStage);
  c.field("_requireDepthRender", &T::_requireDepthRender);
  c.method("render", &T::render);
  c.method("project", &T::project);
  c.method("unproject", &T::unproject);
  c.method("getRay", &T::getRay);
  c.method("setRenderCallback", &T::setRenderCallback);
  c.method("dispose", &T::dispose);
  c.method("updateBackBuffer", &T::updateBackBuffer);
  c.method("updateGlobalPos", &T::updateGlobalPos);
  c.method("updateTime", &T::updateTime);
  c.method("updateViewSizeData", &T::updateViewSizeData);
  // Has a getter only. Replacing the proxy goes through "stage3DProxy", whose setter also moves
  // the viewport listener and informs the renderers.
  c.prop("_stage3DProxy", [](const View3D* o) -> const auto& { return o->_stage3DProxy; });
}

}  // namespace q3d::containers
