/*
 * Stands between one Stage3D slot and its Context3D, holding the view rectangle, back buffer
 * settings, render target and render callback. Construction listens for the slot's context event
 * and then requests a context; onContext3DUpdate hands the result to takeContext, which applies
 * the kept settings and announces it. Size and quality setters only record a change and mark it
 * pending, and clear() applies it before clearing. A proxy can also wrap a bare context with no
 * slot, replaced through setContext3D. The counters are static, so all proxies share them.
 * dispose() returns the slot to the manager before the context is freed.
 */
#include "q3d/core/managers/Stage3DProxy.h"

#include "nme/Lib.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "nme/display/Stage3D.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/textures/TextureBase.h"
#include "nme/geom/Rectangle.h"
#include "nme/errors/Error.h"
#include "nme/events/Event.h"
#include "q3d/core/managers/Mouse3DManager.h"
#include "q3d/core/managers/Stage3DManager.h"
#include "q3d/core/managers/Touch3DManager.h"
#include "q3d/debug/Debug.h"
#include "q3d/events/Stage3DEvent.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::managers {

using events::Stage3DEvent;

// Counts calls to drawTriangles, not triangles, and starts again at zero whenever a proxy is made
// for a slot.
int Stage3DProxy::drawTriangleCount = 0;
// Matches the number of live buffers only while each one is created and disposed through the
// proxy's own methods.
int Stage3DProxy::vertexBufferCount = 0;
int Stage3DProxy::indexBufferCount = 0;
int Stage3DProxy::_vbUploadCount = 0;
int Stage3DProxy::_ibUploadCount = 0;

// The live-buffer counts are not reset here: buffers of other proxies
// stay alive, and their disposal would drive the counts below zero.
Stage3DProxy::Stage3DProxy(int stage3DIndex, const nme::display::Stage3DPtr& stage3D,
                           const std::shared_ptr<Stage3DManager>& stage3DManager,
                           bool forceSoftware, std::string profile)
    : forceSoftware(forceSoftware),
      _stage3DIndex(stage3DIndex),
      _stage3D(stage3D),
      _stage3DManager(stage3DManager),
      _profile(std::move(profile)),
      _viewPort(std::make_shared<nme::geom::Rectangle>()) {
  drawTriangleCount = 0;
  auto& s3d = rt::deref(stage3D);
  s3d.x = 0;
  s3d.y = 0;
  s3d.visible = true;
  // The listener captures a bare this, so it must be removed before the proxy goes; both dispose()
  // and the destructor see to that.
  _contextListener = EventDispatcher::makeListener([this](nme::events::Event&) { onContext3DUpdate(); });
  // Registered before the request below, so a context that arrives at once is not missed. The high
  // priority lets the proxy take the context before listeners of lower priority run.
  s3d.addEventListener(nme::events::Event::CONTEXT3D_CREATE, _contextListener, false, 1000);
  requestContext(forceSoftware, _profile);
}

// Wraps a context that already exists, taking the view size from its back buffer. The context may
// be null and be supplied later through setContext3D. Nothing is announced here, as no one can be
// listening yet.
Stage3DProxy::Stage3DProxy(int stage3DIndex, Context3DPtr context)
    : _stage3DIndex(stage3DIndex), _viewPort(std::make_shared<nme::geom::Rectangle>()) {
  if (stage3DIndex < 0 || stage3DIndex >= SLOTS) throw rt::Error("Stage3D index out of range: " + std::to_string(stage3DIndex));
  if (context) {
    _backBufferWidth = context->get_backBufferWidth();
    _backBufferHeight = context->get_backBufferHeight();
    _viewPort->width = _backBufferWidth;
    _viewPort->height = _backBufferHeight;
    _context3D = std::move(context);
    // Makes the next setContext3D count as a re-creation.
    _hadContext = true;
  }
}

// After dispose() the slot pointer is null, so the listener is not removed a second time.
Stage3DProxy::~Stage3DProxy() {
  if (_stage3D) _stage3D->removeEventListener(nme::events::Event::CONTEXT3D_CREATE, _contextListener);
}

nme::display::Stage3D& Stage3DProxy::stage3D() const { return rt::deref(_stage3D); }

void Stage3DProxy::announce(const char* type) { dispatchEvent(std::make_shared<Stage3DEvent>(type)); }

void Stage3DProxy::requestContext(bool software, const std::string& profile) {
  // The flag is sticky: once software rendering has been requested, a later request without it
  // leaves the flag true.
  if (!_usesSoftwareRendering) _usesSoftwareRendering = software;
  _profile = profile;
  stage3D().requestContext3D(software ? nme::display3D::Context3DRenderMode::SOFTWARE
                                      : nme::display3D::Context3DRenderMode::AUTO);
}

void Stage3DProxy::onContext3DUpdate() {
  auto context = stage3D().nmeContext3D();
  // takeContext uses the context without a check, so a missing one has to be stopped here.
  if (!context) nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Rendering context lost!"));
  takeContext(std::move(context));
}

// Installs a context that came from the slot. The announcement comes last, so listeners find the
// back buffer, target state and callback already set up.
void Stage3DProxy::takeContext(Context3DPtr context) {
  // Looks at the context held right now. After freeContext3D or recoverFromDisposal has dropped
  // it, the next one is announced as created, not re-created.
  const bool had = _context3D != nullptr;
  _context3D = std::move(context);
  _context3D->set_enableErrorChecking(debug::Debug::active);
  // With either dimension still zero the back buffer is left alone, and a size set later reaches
  // it through clear().
  if (_backBufferWidth > 0 && _backBufferHeight > 0)
    _context3D->configureBackBuffer(_backBufferWidth, _backBufferHeight, _antiAlias, _enableDepthAndStencil);
  // The new context has its own state: nothing of the old target holds.
  _renderTarget = nullptr;
  _renderSurfaceSelector = 0;
  // A render method belongs to its context, so the kept callback has to be installed again on the
  // new one.
  setRenderCallback(_callbackMethod);
  announce(had ? Stage3DEvent::CONTEXT3D_RECREATED : Stage3DEvent::CONTEXT3D_CREATED);
}

// Swaps the context of a proxy directly. Unlike takeContext it configures no back buffer and
// installs no callback. Passing null drops the context without an event, and _hadContext survives
// that: on a proxy made empty, the sequence context, null, context announces created and then
// re-created.
void Stage3DProxy::setContext3D(Context3DPtr context) {
  if (!context) {
    _context3D.reset();
    return;
  }
  const bool hadOne = _hadContext;
  _hadContext = true;
  _context3D = std::move(context);
  _renderTarget = nullptr;
  _renderSurfaceSelector = 0;
  announce(hadOne ? Stage3DEvent::CONTEXT3D_RECREATED : Stage3DEvent::CONTEXT3D_CREATED);
}

// Yields a null Dynamic while there is no context.
rt::Dynamic Stage3DProxy::get_driverInfo() const {
  return _context3D ? rt::Dynamic(_context3D->get_driverInfo()) : rt::Dynamic();
}

// A proxy made for a bare context (no Stage3D) keeps its place itself.
double Stage3DProxy::get_x() const { return _stage3D ? _stage3D->x : _viewPort->x; }
double Stage3DProxy::get_y() const { return _stage3D ? _stage3D->y : _viewPort->y; }

double Stage3DProxy::set_x(double value) {
  // The comparison is with the proxy's own rectangle, not the slot: if the slot was moved
  // directly, setting the value the proxy already holds does nothing.
  if (value == _viewPort->x) return value;
  _viewPort->x = value;
  if (_stage3D) _stage3D->x = value;
  notifyViewportUpdated();
  return value;
}

double Stage3DProxy::set_y(double value) {
  if (value == _viewPort->y) return value;
  _viewPort->y = value;
  if (_stage3D) _stage3D->y = value;
  notifyViewportUpdated();
  return value;
}

// Leaves the context untouched. Setting width 800 and then height 600 leads to a single
// configureBackBuffer(800, 600) at the next clear().
int Stage3DProxy::set_width(int value) {
  if (value == _viewPort->width) return value;
  _backBufferWidth = value;
  _viewPort->width = value;
  _backBufferDirty = true;
  notifyViewportUpdated();
  return value;
}

int Stage3DProxy::set_height(int value) {
  if (value == _viewPort->height) return value;
  _backBufferHeight = value;
  _viewPort->height = value;
  _backBufferDirty = true;
  notifyViewportUpdated();
  return value;
}

// There is no check for an equal value, so even an unchanged setting causes a reconfiguration at
// the next clear().
int Stage3DProxy::set_antiAlias(int value) {
  _antiAlias = value;
  _backBufferDirty = true;
  return value;
}

// The field is shared with setRenderTarget, which overwrites it with the flag passed for the
// target.
bool Stage3DProxy::set_enableDepthAndStencil(bool value) {
  _enableDepthAndStencil = value;
  _backBufferDirty = true;
  return value;
}

nme::geom::RectanglePtr Stage3DProxy::set_scissorRect(const nme::geom::RectanglePtr& rect) {
  _scissorRect = rect;
  // Goes to the context at once instead of waiting for clear(), so a context must be present.
  rt::deref(_context3D).setScissorRectangle(rect);
  return rect;
}

// Reading the rectangle also re-arms the viewport event. Someone who keeps the pointer and never
// calls this again hears of the first change only, though the rectangle itself keeps changing.
const nme::geom::RectanglePtr& Stage3DProxy::get_viewPort() {
  _viewportDirty = false;
  return _viewPort;
}

// A proxy without a slot answers from its own flag, which the setter keeps up to date in both
// cases.
bool Stage3DProxy::get_visible() const { return _stage3D ? _stage3D->visible : _visible; }
bool Stage3DProxy::set_visible(bool value) {
  if (_stage3D) _stage3D->visible = value;
  return _visible = value;
}

// Applies the settings immediately if there is a context; otherwise they are kept for takeContext.
void Stage3DProxy::configureBackBuffer(int width, int height, int antiAlias, bool enableDepthAndStencil) {
  const int oldWidth = _backBufferWidth, oldHeight = _backBufferHeight;
  _backBufferWidth = width;
  _viewPort->width = width;
  _backBufferHeight = height;
  _viewPort->height = height;
  // Called from clear() with the stored size, the values are equal and no event goes out.
  if (width != oldWidth || height != oldHeight) notifyViewportUpdated();
  _antiAlias = antiAlias;
  _enableDepthAndStencil = enableDepthAndStencil;
  if (_context3D) _context3D->configureBackBuffer(width, height, antiAlias, enableDepthAndStencil);
}

void Stage3DProxy::clear() {
  // Returning before the pending flag is looked at keeps a change waiting until there is a context
  // to receive it.
  if (!_context3D) return;
  // The reconfiguration has to precede the clear, so that the clear falls on the buffer that will
  // be drawn to.
  if (_backBufferDirty) {
    configureBackBuffer(_backBufferWidth, _backBufferHeight, _antiAlias, _enableDepthAndStencil);
    _backBufferDirty = false;
  }
  // The colour is packed with alpha in the top byte, but clear() takes alpha last. 0xFF336699
  // gives red 51/255 = 0.2, green 0.4, blue 0.6 and alpha 1.
  _context3D->clear(((_color >> 16) & 0xFF) / 255.0, ((_color >> 8) & 0xFF) / 255.0, (_color & 0xFF) / 255.0,
                    ((_color >> 24) & 0xFF) / 255.0);
  _bufferClear = true;
}

void Stage3DProxy::clearDepthBuffer() {
  if (!_context3D) return;
  // The mask limits the clear to depth, so the colour and stencil arguments have no effect; depth
  // 1 is the far end of the range.
  _context3D->clear(0, 0, 0, 1, 1, 0, nme::display3D::Context3DClearMask::DEPTH);
}

void Stage3DProxy::present() {
  if (!_context3D) return;
  _context3D->present();
  // Mouse events fire after the frame is presented, so whatever their handlers change shows up in
  // a later frame.
  if (_mouse3DManager) _mouse3DManager->fireMouseEvents();
}

// Directs drawing to a texture, or to the back buffer when target is null. A repeated call with
// the same target, surface and depth flag costs nothing; a difference in any one of them switches
// again.
void Stage3DProxy::setRenderTarget(const TextureBasePtr& target, bool enableDepthAndStencil, int surfaceSelector) {
  if (target == _renderTarget && surfaceSelector == _renderSurfaceSelector &&
      enableDepthAndStencil == _enableDepthAndStencil)
    return;
  _renderTarget = target;
  _renderSurfaceSelector = surfaceSelector;
  _enableDepthAndStencil = enableDepthAndStencil;
  auto& context = rt::deref(_context3D);
  if (target) {
    context.setRenderToTexture(target, enableDepthAndStencil, _antiAlias, surfaceSelector);
  } else {
    context.setRenderToBackBuffer();
    // The back buffer is configured again because the depth flag stored above may differ from the
    // one it had.
    if (_backBufferWidth > 0 && _backBufferHeight > 0)
      context.configureBackBuffer(_backBufferWidth, _backBufferHeight, _antiAlias, _enableDepthAndStencil);
  }
}

// Installs func as the context's render method, or just removes the old one if func is not a
// function. Without a context the callback is only remembered, and takeContext installs it later.
void Stage3DProxy::setRenderCallback(const rt::Dynamic& func) {
  if (_context3D) {
    if (_stage3D) {
      auto* stage = _stage3D->nmeStage();
      auto current = nme::Lib::get_current();
      // The stages are compared only when both are known; a slot not yet on a stage passes.
      if (stage && current && current->get_stage() && stage != current->get_stage().get())
        throw rt::Error("Q3D currently works only on main window stage");
    }
    if (!_callbackMethod.isNull()) _context3D->removeRenderMethod();
    if (func.isFunction()) {
      // func is captured by value because the parameter is a reference, and from takeContext it
      // refers to _callbackMethod itself. The argument the context passes is dropped and the
      // callback gets null instead.
      _context3D->setRenderMethod(rt::makeFunction([func](rt::DynamicArgs) { return func(rt::Dynamic()); }, 1));
    }
  }
  _callbackMethod = func;
}

// Sends at most one event until get_viewPort is called again. Several changes in a row, such as x,
// y and width, thus reach listeners once.
void Stage3DProxy::notifyViewportUpdated() {
  if (_viewportDirty) return;
  // Set before dispatching, so a listener that resizes the proxy without reading viewPort does not
  // set off a nested event. It is set without listeners too: one added afterwards hears nothing
  // until viewPort has been read.
  _viewportDirty = true;
  if (!hasEventListener(Stage3DEvent::VIEWPORT_UPDATED)) return;
  _viewportUpdated = std::make_shared<Stage3DEvent>(Stage3DEvent::VIEWPORT_UPDATED);
  dispatchEvent(_viewportUpdated);
}

// Tells whether there is a usable context. One found disposed is dropped first and announced
// afterwards, so listeners already see the proxy without a context.
bool Stage3DProxy::recoverFromDisposal() {
  if (!_context3D) return false;
  // Asked of the GPU layer directly: the driver text would be a new string
  // every frame.
  if (_context3D->nmeRender().disposed()) {
    _context3D = nullptr;
    announce(Stage3DEvent::CONTEXT3D_DISPOSED);
    return false;
  }
  return true;
}

// Here the event goes out while the disposed context is still held, in contrast to
// recoverFromDisposal. Without a context nothing is announced.
void Stage3DProxy::freeContext3D() {
  if (_context3D) {
    _context3D->dispose();
    announce(Stage3DEvent::CONTEXT3D_DISPOSED);
  }
  _context3D = nullptr;
}

// An index of -1 marks a disposed proxy, so a second call raises a null reference. The caller
// should hold its own reference, because the manager gives up the one in its slot during this
// call.
void Stage3DProxy::dispose() {
  if (_stage3DIndex < 0) rt::throwNullReference();
  // Must run while the index is still valid, since the manager uses it to find the slot. The
  // locked pointer keeps the manager alive while it removes itself from the map.
  if (auto manager = _stage3DManager.lock()) manager->removeStage3DProxy(this);
  if (_stage3D) _stage3D->removeEventListener(nme::events::Event::CONTEXT3D_CREATE, _contextListener);
  freeContext3D();
  _stage3D = nullptr;
  _stage3DManager.reset();
  _stage3DIndex = -1;
}

// The size is numVertices times data32PerVertex 32-bit values: 4 vertices of 5 values hold 20.
nme::display3D::VertexBuffer3DPtr Stage3DProxy::createVertexBuffer(int numVertices, int data32PerVertex) {
  ++vertexBufferCount;
  return rt::deref(_context3D).createVertexBuffer(numVertices, data32PerVertex);
}

nme::display3D::IndexBuffer3DPtr Stage3DProxy::createIndexBuffer(int numIndices) {
  ++indexBufferCount;
  return rt::deref(_context3D).createIndexBuffer(numIndices);
}

void Stage3DProxy::drawTriangles(const nme::display3D::IndexBuffer3DPtr& indexBuffer, int firstIndex, int numTriangles) {
  ++drawTriangleCount;
  rt::deref(_context3D).drawTriangles(indexBuffer, firstIndex, numTriangles);
}

// Each call takes one off the shared count, so call it once per buffer.
void Stage3DProxy::disposeVertexBuffer(const nme::display3D::VertexBuffer3DPtr& buffer) {
  rt::deref(buffer).dispose();
  --vertexBufferCount;
}

void Stage3DProxy::disposeIndexBuffer(const nme::display3D::IndexBuffer3DPtr& buffer) {
  rt::deref(buffer).dispose();
  --indexBufferCount;
}

// Start and count are in vertices, not in single numbers of data.
void Stage3DProxy::uploadVertexBufferFromVector(const nme::display3D::VertexBuffer3DPtr& buffer,
                                                const std::vector<double>& data, int startVertex, int numVertices) {
  rt::deref(buffer).uploadFromVector(data, startVertex, numVertices);
  ++_vbUploadCount;
}

// Start and count are in indices, three to a triangle.
void Stage3DProxy::uploadIndexBufferFromVector(const nme::display3D::IndexBuffer3DPtr& buffer,
                                               const std::vector<std::uint32_t>& data, int startOffset, int count) {
  rt::deref(buffer).uploadFromVector(data, startOffset, count);
  ++_ibUploadCount;
}

QN_REGISTER_CLASS(Stage3DProxy, "q3d.core.managers.Stage3DProxy", nme::events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Stage3DProxy;
  // The second argument decides the kind of proxy: a Stage3D gives one that requests its own
  // context, while anything else gives a bare proxy that waits for setContext3D.
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        if (auto s3d = rt::arg(a, 1).as<nme::display::Stage3D>())
          return std::make_shared<T>(rt::argOr(a, 0, T::DEFAULT_STAGE3D_INDEX), s3d, rt::arg(a, 2).as<Stage3DManager>(),
                                     rt::argOr(a, 3, T::DEFAULT_FORCE_SOFTWARE),
                                     rt::argOr<std::string>(a, 4, T::DEFAULT_PROFILE));
        return std::make_shared<T>(rt::argOr(a, 0, T::DEFAULT_STAGE3D_INDEX), T::Context3DPtr());
      },
      5);
  // Properties given only a getter cannot be written by name.
  c.prop("stage3DIndex", &T::get_stage3DIndex);
  c.prop("stage3D", &T::get_stage3D);
  c.prop("context3D", &T::get_context3D);
  c.prop("profile", &T::get_profile);
  c.prop("driverInfo", &T::get_driverInfo);
  c.prop("usesSoftwareRendering", &T::get_usesSoftwareRendering);
  c.prop("x", &T::get_x, &T::set_x);
  c.prop("y", &T::get_y, &T::set_y);
  c.prop("width", &T::get_width, &T::set_width);
  c.prop("height", &T::get_height, &T::set_height);
  c.prop("antiAlias", &T::get_antiAlias, &T::set_antiAlias);
  c.prop("enableDepthAndStencil", &T::get_enableDepthAndStencil, &T::set_enableDepthAndStencil);
  c.prop("renderTarget", &T::get_renderTarget);
  c.prop("renderSurfaceSelector", &T::get_renderSurfaceSelector);
  c.prop("scissorRect", &T::get_scissorRect, &T::set_scissorRect);
  c.prop("viewPort", &T::get_viewPort);
  c.prop("color", &T::get_color, &T::set_color);
  c.prop("visible", &T::get_visible, &T::set_visible);
  c.prop("bufferClear", &T::get_bufferClear, &T::set_bufferClear);
  c.prop("mouse3DManager", &T::get_mouse3DManager, &T::set_mouse3DManager);
  c.prop("touch3DManager", &T::get_touch3DManager, &T::set_touch3DManager);
  c.field("forceSoftware", &T::forceSoftware);
  c.method("configureBackBuffer", &T::configureBackBuffer);
  c.method("clear", &T::clear);
  c.method("clearDepthBuffer", &T::clearDepthBuffer);
  c.method("present", &T::present);
  c.methodFn("setRenderTarget", 3, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<T*>(o)->setRenderTarget(rt::argAt<T::TextureBasePtr>(a, 0), rt::argOr(a, 1, false), rt::argOr(a, 2, 0));
    return rt::Dynamic();
  });
  c.method("setRenderCallback", &T::setRenderCallback);
  c.method("recoverFromDisposal", &T::recoverFromDisposal);
  c.method("dispose", &T::dispose);
  c.method("createVertexBuffer", &T::createVertexBuffer);
  c.method("createIndexBuffer", &T::createIndexBuffer);
  // Left out, the triangle count is -1, which asks the context to draw all triangles from
  // firstIndex on.
  c.methodFn("drawTriangles", 3, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<T*>(o)->drawTriangles(rt::argAt<nme::display3D::IndexBuffer3DPtr>(a, 0), rt::argOr(a, 1, 0),
                                      rt::argOr(a, 2, -1));
    return rt::Dynamic();
  });
  c.staticMethod("disposeVertexBuffer", &T::disposeVertexBuffer);
  c.staticMethod("disposeIndexBuffer", &T::disposeIndexBuffer);
  c.staticMethod("uploadVertexBufferFromVector", &T::uploadVertexBufferFromVector);
  c.staticMethod("uploadIndexBufferFromVector", &T::uploadIndexBufferFromVector);
  c.staticField("drawTriangleCount", &T::drawTriangleCount);
  c.staticField("vertexBufferCount", &T::vertexBufferCount);
  c.staticField("indexBufferCount", &T::indexBufferCount);
  c.staticField("_vbUploadCount", &T::_vbUploadCount);
  c.staticField("_ibUploadCount", &T::_ibUploadCount);
  // The proxy's own state and steps, reached by name (read-only).
  struct Reach : T {
    using T::_antiAlias;
    using T::_backBufferDirty;
    using T::_backBufferHeight;
    using T::_backBufferWidth;
    using T::_bufferClear;
    using T::_callbackMethod;
    using T::_color;
    using T::_context3D;
    using T::_enableDepthAndStencil;
    using T::_mouse3DManager;
    using T::_profile;
    using T::_renderSurfaceSelector;
    using T::_renderTarget;
    using T::_scissorRect;
    using T::_stage3D;
    using T::_stage3DIndex;
    using T::_touch3DManager;
    using T::_usesSoftwareRendering;
    using T::_viewPort;
    using T::_viewportDirty;
    using T::_viewportUpdated;
    using T::_stage3DManager;
    using T::requestContext;
    using T::onContext3DUpdate;
    using T::notifyViewportUpdated;
    using T::freeContext3D;
  };
  // Reach only opens the names to this function. A member pointer formed through it still has the
  // type of a T member, so it works on a plain proxy and no Reach object is ever made.
  c.prop("_antiAlias", [](T* o) { return o->*&Reach::_antiAlias; });
  c.prop("_backBufferDirty", [](T* o) { return o->*&Reach::_backBufferDirty; });
  c.prop("_backBufferHeight", [](T* o) { return o->*&Reach::_backBufferHeight; });
  c.prop("_backBufferWidth", [](T* o) { return o->*&Reach::_backBufferWidth; });
  c.prop("_bufferClear", [](T* o) { return o->*&Reach::_bufferClear; });
  c.prop("_callbackMethod", [](T* o) { return o->*&Reach::_callbackMethod; });
  c.prop("_color", [](T* o) { return o->*&Reach::_color; });
  c.prop("_context3D", [](T* o) { return o->*&Reach::_context3D; });
  c.prop("_enableDepthAndStencil", [](T* o) { return o->*&Reach::_enableDepthAndStencil; });
  c.prop("_mouse3DManager", [](T* o) { return o->*&Reach::_mouse3DManager; });
  c.prop("_profile", [](T* o) { return o->*&Reach::_profile; });
  c.prop("_renderSurfaceSelector", [](T* o) { return o->*&Reach::_renderSurfaceSelector; });
  c.prop("_renderTarget", [](T* o) { return o->*&Reach::_renderTarget; });
  c.prop("_scissorRect", [](T* o) { return o->*&Reach::_scissorRect; });
  c.prop("_stage3D", [](T* o) { return o->*&Reach::_stage3D; });
  c.prop("_stage3DIndex", [](T* o) { return o->*&Reach::_stage3DIndex; });
  c.prop("_touch3DManager", [](T* o) { return o->*&Reach::_touch3DManager; });
  c.prop("_usesSoftwareRendering", [](T* o) { return o->*&Reach::_usesSoftwareRendering; });
  c.prop("_viewPort", [](T* o) { return o->*&Reach::_viewPort; });
  c.prop("_viewportDirty", [](T* o) { return o->*&Reach::_viewportDirty; });
  c.prop("_viewportUpdated", [](T* o) { return o->*&Reach::_viewportUpdated; });
  // Held weakly, so this reads as null once the manager is gone or the proxy has been disposed.
  c.prop("_stage3DManager", [](T* o) { return (o->*&Reach::_stage3DManager).lock(); });
  // Unlike the properties above, these steps change the proxy when called by name.
  c.method("requestContext", &Reach::requestContext);
  c.method("onContext3DUpdate", &Reach::onContext3DUpdate);
  c.method("notifyViewportUpdated", &Reach::notifyViewportUpdated);
  c.method("freeContext3D", &Reach::freeContext3D);
}

}  // namespace q3d::core::managers
