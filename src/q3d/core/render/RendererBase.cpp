/*
 * Runs the fixed sequence of a frame and leaves the drawing itself to subclasses. render prepares
 * the view projection and calls executeRender, which sorts, sets and clears the target, paints the
 * background and calls the draw override, then puts shared state back. The context is never
 * created here: it is taken from the proxy, and the proxy's events refresh it when it is created
 * or recreated. A proxy must therefore be set before anything can be drawn, and dispose lets go of
 * it.
 */
#include "q3d/core/render/RendererBase.h"

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/render/BackgroundImageRenderer.h"
#include "q3d/core/sort/RenderableMergeSort.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/events/Stage3DEvent.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::render {

using nme::display3D::Context3DCompareMode;
using Stage3DEvent = events::Stage3DEvent;

RendererBase::RendererBase(bool renderToTexture)
    : _renderableSorter(std::make_shared<sort::RenderableMergeSort>()),
      _renderToTexture(renderToTexture),
      _rttViewProjectionMatrix(std::make_shared<nme::geom::Matrix3D>()) {
  // Only false is accepted. Throwing here means the destructor does not run, which is harmless
  // because no listener has been added yet.
  if (renderToTexture) throw rt::Error("Renderers cannot render to a texture of their own");
  // One listener object is made for the renderer's lifetime, so that adding and removing always
  // refer to the same one. It captures this, hence the removal in the destructor.
  _contextListener = nme::events::EventDispatcher::makeListener([this](nme::events::Event&) { onContextUpdate(); });
}

// The proxy may outlive a renderer that was never disposed.
RendererBase::~RendererBase() { listenTo(_stage3DProxy, false); }

traverse::EntityCollectorPtr RendererBase::createEntityCollector() {
  return std::make_shared<traverse::EntityCollector>();
}

void RendererBase::render(traverse::EntityCollector& entityCollector, const TextureBasePtr& target,
                          const RectanglePtr& scissorRect, int surfaceSelector) {
  // Without a proxy or context the frame is skipped quietly, whereas executeRender called directly
  // throws.
  if (!_stage3DProxy || !_context) return;
  // Copied first, so the scaling below does not alter the camera's own matrix.
  _rttViewProjectionMatrix->copyFrom(rt::deref(entityCollector.get_camera()).get_viewProjection());
  // The scale acts on clip space, after projection. With a ratio of 0.5 a point at the right edge,
  // x = w, lands at x = 0.5w, so the image fills only part of a larger texture; z is unchanged.
  _rttViewProjectionMatrix->appendScale(_textureRatioX, _textureRatioY, 1);
  executeRender(entityCollector, target, scissorRect, surfaceSelector);
  // Slots 0 to 7 are emptied so that the next program does not meet streams or textures it does
  // not use.
  for (int i = 0; i < 8; ++i) {
    _context->setVertexBufferAt(i, nullptr);
    _context->setTextureAt(i, nullptr);
  }
}

void RendererBase::executeRender(traverse::EntityCollector& entityCollector, const TextureBasePtr& target,
                                 const RectanglePtr& scissorRect, int surfaceSelector) {
  // Called by name before the view gave the renderer its proxy, there is
  // nothing to draw into.
  if (!_stage3DProxy || !_context) throw rt::Error("The renderer has no Stage3D context yet");
  // Comes before the target is set, since such a pass would choose a target of its own.
  if (_renderToTexture) executeRenderToTexturePass(entityCollector);
  _renderTarget = target;
  _renderTargetSurface = surfaceSelector;
  // Must precede draw, because subclasses group neighbouring items by material. Without a sorter
  // the collector's order stands.
  if (_renderableSorter) _renderableSorter->sort(entityCollector);
  _stage3DProxy->setRenderTarget(target, true, surfaceSelector);
  // A texture target is cleared even when the context is shared. The back buffer is cleared only
  // when it is not shared, as it may already hold another's drawing. Depth is reset to 1, the
  // farthest value, and stencil to 0.
  if ((target || !_shareContext) && _clearOnRender)
    _context->clear(_backgroundR, _backgroundG, _backgroundB, _backgroundAlpha, 1, 0);
  // The background image must neither fail the depth test nor write depth that would hide the
  // scene drawn after it.
  _context->setDepthTest(false, Context3DCompareMode::ALWAYS);
  _stage3DProxy->set_scissorRect(scissorRect);
  if (_backgroundImageRenderer) _backgroundImageRenderer->render();
  draw(entityCollector, target);
  // draw may have changed the depth state, so writes are turned off again for whatever follows.
  _context->setDepthTest(false, Context3DCompareMode::LESS_EQUAL);
  // The pixels are read after drawing, while the frame is still in the buffer. With a shared
  // context the request stays pending and is not dropped.
  if (!_shareContext && _snapshotRequired && _snapshotBitmapData) {
    _context->drawToBitmapData(_snapshotBitmapData);
    _snapshotRequired = false;
  }
  _stage3DProxy->set_scissorRect(nullptr);
}

// Concrete renderers override this; reaching the base version is an error.
void RendererBase::draw(traverse::EntityCollector&, const TextureBasePtr&) { errors::AbstractMethodError::raise(); }

void RendererBase::executeRenderToTexturePass(traverse::EntityCollector&) { errors::AbstractMethodError::raise(); }

// Only records the request, which executeRender fulfils at the end of a later frame. Two calls
// before that frame leave just the second bitmap to be filled.
void RendererBase::queueSnapshot(const nme::display::BitmapDataPtr& bitmapData) {
  _snapshotRequired = true;
  _snapshotBitmapData = bitmapData;
}

// Accepts a null proxy and does nothing, so the destructor and set_stage3DProxy can call it
// without checking.
void RendererBase::listenTo(const managers::Stage3DProxyPtr& proxy, bool add) {
  if (!proxy) return;
  for (const char* type : {Stage3DEvent::CONTEXT3D_CREATED, Stage3DEvent::CONTEXT3D_RECREATED}) {
    if (add) proxy->addEventListener(type, _contextListener);
    else proxy->removeEventListener(type, _contextListener);
  }
}

managers::Stage3DProxyPtr RendererBase::set_stage3DProxy(const managers::Stage3DProxyPtr& value) {
  // Setting the same proxy again must not add the listeners a second time.
  if (value == _stage3DProxy) return value;
  // A replaced proxy stops being heard: its later contexts are not ours.
  listenTo(_stage3DProxy, false);
  _stage3DProxy = value;
  // Clearing the context along with the proxy makes render return early from now on.
  if (!value) {
    _context = nullptr;
    return value;
  }
  listenTo(value, true);
  if (_backgroundImageRenderer) _backgroundImageRenderer->set_stage3DProxy(value);
  // A proxy may not have its context yet; in that case the created event delivers it through
  // onContextUpdate.
  if (value->get_context3D()) _context = value->get_context3D();
  return value;
}

void RendererBase::onContextUpdate() { _context = _stage3DProxy ? _stage3DProxy->get_context3D() : nullptr; }

// Keeps the image renderer in step with the texture: a new texture reuses an existing renderer,
// null disposes of it, and the first texture creates one.
textures::Texture2DBasePtr RendererBase::set_background(const textures::Texture2DBasePtr& value) {
  if (_backgroundImageRenderer) {
    if (value) {
      _background = value;
      _backgroundImageRenderer->set_texture(value);
      return value;
    }
    _backgroundImageRenderer->dispose();
    _backgroundImageRenderer = nullptr;
  }
  if (value) {
    // The proxy may still be null here; set_stage3DProxy passes it on when it arrives.
    _backgroundImageRenderer = std::make_shared<BackgroundImageRenderer>(_stage3DProxy);
    _background = value;
    _backgroundImageRenderer->set_texture(value);
  } else {
    _background = nullptr;
  }
  return value;
}

void RendererBase::dispose() {
  // Going through the setter removes the listeners and drops the context. It is virtual, so a
  // subclass's override runs as well. The destructor then finds a null proxy and has nothing to
  // remove.
  set_stage3DProxy(nullptr);
  if (_backgroundImageRenderer) {
    _backgroundImageRenderer->dispose();
    _backgroundImageRenderer = nullptr;
  }
}

QN_REGISTER_CLASS(RendererBase, "q3d.core.render.RendererBase", rt::Object) {
  // The renderer's state is unguarded and tied to one rendering context.
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = RendererBase;
  c.ctor<bool>(rt::declared);
  c.prop("viewWidth", &T::get_viewWidth, &T::set_viewWidth);
  c.prop("viewHeight", &T::get_viewHeight, &T::set_viewHeight);
  c.prop("renderToTexture", &T::get_renderToTexture);
  // The sorter is held by a type that has to be cast to rt::Object before it can be handed out; a
  // sorter that is not one comes out as null.
  c.propFn(
      "renderableSorter",
      [](rt::Object* o) { return rt::Dynamic::fromObject(std::dynamic_pointer_cast<rt::Object>(static_cast<T*>(o)->get_renderableSorter())); },
      [](rt::Object* o, const rt::Dynamic& v) {
        // By name, the value is read as a RenderableMergeSort, so that is the kind of sorter that
        // can be set this way.
        static_cast<T*>(o)->set_renderableSorter(v.as<sort::RenderableMergeSort>());
        return v;
      });
  c.prop("clearOnRender", &T::get_clearOnRender, &T::set_clearOnRender);
  c.prop("backgroundR", &T::get_backgroundR, &T::set_backgroundR);
  c.prop("backgroundG", &T::get_backgroundG, &T::set_backgroundG);
  c.prop("backgroundB", &T::get_backgroundB, &T::set_backgroundB);
  c.prop("stage3DProxy", &T::get_stage3DProxy, &T::set_stage3DProxy);
  c.prop("shareContext", &T::get_shareContext, &T::set_shareContext);
  c.prop("backgroundAlpha", &T::get_backgroundAlpha, &T::set_backgroundAlpha);
  c.prop("background", &T::get_background, &T::set_background);
  c.prop("backgroundImageRenderer", &T::get_backgroundImageRenderer);
  c.prop("antiAlias", &T::get_antiAlias, &T::set_antiAlias);
  c.prop("textureRatioX", &T::get_textureRatioX, &T::set_textureRatioX);
  c.prop("textureRatioY", &T::get_textureRatioY, &T::set_textureRatioY);
  c.method("createEntityCollector", &T::createEntityCollector);
  // Written by hand because render takes the collector by reference while the caller passes a
  // shared pointer. The surface may be omitted and is then 0.
  c.methodFn("render", 4, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<T*>(o)->render(rt::deref(rt::argAt<traverse::EntityCollectorPtr>(a, 0)),
                               rt::argAt<T::TextureBasePtr>(a, 1), rt::argAt<T::RectanglePtr>(a, 2), rt::argOr(a, 3, 0));
    return rt::Dynamic();
  });
  c.method("queueSnapshot", &T::queueSnapshot);
  c.method("dispose", &T::dispose);
  // The underscored names have a getter and no setter, so they can be read by name but not
  // assigned.
  c.prop("_antiAlias", [](const RendererBase* o) -> const auto& { return o->_antiAlias; });
  c.prop("_background", [](const RendererBase* o) -> const auto& { return o->_background; });
  c.prop("_backgroundAlpha", [](const RendererBase* o) -> const auto& { return o->_backgroundAlpha; });
  c.prop("_backgroundImageRenderer", [](const RendererBase* o) -> const auto& { return o->_backgroundImageRenderer; });
  c.prop("_backgroundR", [](const RendererBase* o) -> const auto& { return o->_backgroundR; });
  c.prop("_clearOnRender", [](const RendererBase* o) -> const auto& { return o->_clearOnRender; });
  c.prop("_renderTarget", [](const RendererBase* o) -> const auto& { return o->_renderTarget; });
  c.prop("_renderTargetSurface", [](const RendererBase* o) -> const auto& { return o->_renderTargetSurface; });
  c.prop("_renderToTexture", [](const RendererBase* o) -> const auto& { return o->_renderToTexture; });
  c.prop("_rttViewProjectionMatrix", [](const RendererBase* o) -> const auto& { return o->_rttViewProjectionMatrix; });
  c.prop("_shareContext", [](const RendererBase* o) -> const auto& { return o->_shareContext; });
  c.prop("_snapshotBitmapData", [](const RendererBase* o) -> const auto& { return o->_snapshotBitmapData; });
  c.prop("_snapshotRequired", [](const RendererBase* o) -> const auto& { return o->_snapshotRequired; });
  c.prop("_textureRatioX", [](const RendererBase* o) -> const auto& { return o->_textureRatioX; });
  c.prop("_viewWidth", [](const RendererBase* o) -> const auto& { return o->_viewWidth; });
  // Members the subclasses use, reachable by name too.
  struct Reach : RendererBase {
    using RendererBase::onContextUpdate;
  };
  // The using-declaration in Reach makes the member accessible, yet the pointer still has the type
  // of a RendererBase member, so it works on every renderer and no Reach object is needed.
  c.method("onContextUpdate", &Reach::onContextUpdate);
  rt::bindMethod(c, "executeRender", &T::executeRender);
  rt::bindMethod(c, "executeRenderToTexturePass", &T::executeRenderToTexturePass);
  struct ReachContext : T {
    using T::onContextUpdate;
  };
  c.prop("_backgroundG", &T::get_backgroundG);
  c.prop("_backgroundB", &T::get_backgroundB);
  c.prop("_textureRatioY", &T::get_textureRatioY);
  c.prop("_viewHeight", &T::get_viewHeight);
  // Uses the same cast as the public property, but without a setter.
  c.propFn("_renderableSorter", [](rt::Object* o) {
    return rt::Dynamic::fromObject(std::dynamic_pointer_cast<rt::Object>(static_cast<T*>(o)->get_renderableSorter()));
  });
}

}  // namespace q3d::core::render
