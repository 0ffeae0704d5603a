/*
 * Provides the two quads used to draw a view into a power-of-two texture and to bring that image
 * back to the screen. The size setters work out the texture size and the centred rectangle the
 * view occupies in it, mark the buffers stale and announce a resize. The GPU work waits until a
 * getter finds the stale flag set and calls updateRTTBuffers. One manager is kept per proxy in a
 * static map until dispose takes it out.
 */
#include "q3d/core/managers/RTTBufferManager.h"

#include <algorithm>
#include <cmath>

#include "nme/errors/Error.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::managers {

namespace {
[[noreturn]] void fail(const char* message) {
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>(message));
}

// The smaller of a ratio and 1; NaN stays NaN.
double capRatio(double r) { return r > 1 ? 1 : r; }
}  // namespace

// A function-local static, so the map exists by the first call, whatever the order in which other
// statics are set up. The key is the bare proxy address.
std::map<const Stage3DProxy*, std::shared_ptr<RTTBufferManager>>& RTTBufferManager::instances() {
  static std::map<const Stage3DProxy*, std::shared_ptr<RTTBufferManager>> map;
  return map;
}

std::shared_ptr<RTTBufferManager> RTTBufferManager::getInstance(const Stage3DProxyPtr& stage3DProxy) {
  if (!stage3DProxy) fail("stage3DProxy key cannot be null!");
  auto& map = instances();
  auto it = map.find(stage3DProxy.get());
  if (it != map.end()) return it->second;
  auto manager = std::make_shared<RTTBufferManager>(std::make_shared<SingletonEnforcer>(), stage3DProxy);
  map.emplace(stage3DProxy.get(), manager);
  return manager;
}

RTTBufferManager::RTTBufferManager(const std::shared_ptr<SingletonEnforcer>& token, const Stage3DProxyPtr& stage3DProxy) {
  // The constructor has to be public for make_shared, so the token marks calls that come through
  // getInstance.
  if (!token) fail("No cheating the multiton!");
  _renderToTextureRect = std::make_shared<nme::geom::Rectangle>();
  _stage3DProxy = stage3DProxy;
}

RTTBufferManager::~RTTBufferManager() = default;

// Setting the current value again neither invalidates the buffers nor sends an event.
int RTTBufferManager::set_viewWidth(int value) {
  if (value == _viewWidth) return value;
  _viewWidth = value;
  _buffersInvalid = true;
  _textureWidth = tools::utils::TextureUtils::getBestPowerOf2(value);
  if (_textureWidth > _viewWidth) {
    // Centres the view in the larger texture, on a whole pixel. A width of 800 in a 1024 texture
    // starts at 112; with 801 the half of 223 is cut from 111.5 to 111. If the texture is no wider
    // than the view, the rectangle covers all of it.
    _renderToTextureRect->x = std::trunc((_textureWidth - _viewWidth) * 0.5);
    _renderToTextureRect->width = _viewWidth;
  } else {
    _renderToTextureRect->x = 0;
    _renderToTextureRect->width = _textureWidth;
  }
  // Sent once the texture width and rectangle are up to date. A listener that reads a ratio or a
  // vertex buffer triggers the rebuild itself.
  dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::RESIZE));
  return value;
}

int RTTBufferManager::set_viewHeight(int value) {
  if (value == _viewHeight) return value;
  _viewHeight = value;
  _buffersInvalid = true;
  _textureHeight = tools::utils::TextureUtils::getBestPowerOf2(value);
  if (_textureHeight > _viewHeight) {
    _renderToTextureRect->y = std::trunc((_textureHeight - _viewHeight) * 0.5);
    _renderToTextureRect->height = _viewHeight;
  } else {
    _renderToTextureRect->y = 0;
    _renderToTextureRect->height = _textureHeight;
  }
  dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::RESIZE));
  return value;
}

double RTTBufferManager::get_textureRatioX() {
  if (_buffersInvalid) updateRTTBuffers();
  return _textureRatioX;
}

double RTTBufferManager::get_textureRatioY() {
  if (_buffersInvalid) updateRTTBuffers();
  return _textureRatioY;
}

const nme::geom::RectanglePtr& RTTBufferManager::get_renderToTextureRect() {
  // The setters already keep the rectangle current, yet this getter also rebuilds stale buffers,
  // so it needs a proxy that can create them.
  if (_buffersInvalid) updateRTTBuffers();
  return _renderToTextureRect;
}

const nme::display3D::VertexBuffer3DPtr& RTTBufferManager::get_renderToTextureVertexBuffer() {
  if (_buffersInvalid) updateRTTBuffers();
  return _renderToTextureVertexBuffer;
}

const nme::display3D::VertexBuffer3DPtr& RTTBufferManager::get_renderToScreenVertexBuffer() {
  if (_buffersInvalid) updateRTTBuffers();
  return _renderToScreenVertexBuffer;
}

// Buffers are created once and refilled afterwards, as both quads keep 4 vertices of 5 numbers: x,
// y, u, v and the corner's index.
void RTTBufferManager::updateRTTBuffers() {
  auto& proxy = rt::deref(_stage3DProxy);
  if (!_renderToTextureVertexBuffer) _renderToTextureVertexBuffer = proxy.createVertexBuffer(4, 5);
  if (!_renderToScreenVertexBuffer) _renderToScreenVertexBuffer = proxy.createVertexBuffer(4, 5);
  if (!_indexBuffer) {
    _indexBuffer = proxy.createIndexBuffer(6);
    // Two triangles sharing the edge from corner 0 to corner 2, both wound the same way. Corners
    // run from bottom left through bottom right and top right to top left.
    Stage3DProxy::uploadIndexBufferFromVector(_indexBuffer, {2, 1, 0, 3, 2, 0}, 0, 6);
  }
  // The share of the texture the view fills, held at 1 when the view is larger. 800 in 1024 gives
  // 0.78125, hence u from 0.109375 to 0.890625, which is pixel 112 to 912 and matches the
  // rectangle.
  const double x = capRatio(static_cast<double>(_viewWidth) / _textureWidth);
  const double y = capRatio(static_cast<double>(_viewHeight) / _textureHeight);
  _textureRatioX = x;
  _textureRatioY = y;
  const double u1 = (1 - x) * 0.5, u2 = (x + 1) * 0.5;
  // Texture v = 0 is the image's top row, as clip y = +1 is: v runs down
  // from the quad's top edge, so an image drawn into a texture comes back
  // the right way up.
  const double vt = (1 - y) * 0.5, vb = (1 + y) * 0.5;
  // Covers just the view's share of clip space, so drawing into the texture touches the centred
  // part alone.
  Stage3DProxy::uploadVertexBufferFromVector(
      _renderToTextureVertexBuffer, {-x, -y, u1, vb, 0, x, -y, u2, vb, 1, x, y, u2, vt, 2, -x, y, u1, vt, 3}, 0, 4);
  // Samples the same part of the texture but stretches it over the whole target.
  Stage3DProxy::uploadVertexBufferFromVector(
      _renderToScreenVertexBuffer, {-1, -1, u1, vb, 0, 1, -1, u2, vb, 1, 1, 1, u2, vt, 2, -1, 1, u1, vt, 3}, 0, 4);
  // Cleared last, so if a creation or upload throws, the next getter tries again.
  _buffersInvalid = false;
}

void RTTBufferManager::dispose() {
  auto& map = instances();
  auto it = map.find(_stage3DProxy.get());
  // Keep this manager alive while it finishes.
  std::shared_ptr<RTTBufferManager> self;
  // Only the registered manager is taken out; one constructed directly must not evict another that
  // holds the same proxy's entry.
  if (it != map.end() && it->second.get() == this) {
    self = it->second;
    map.erase(it);
  }
  // The index buffer is created last, so its presence means both vertex buffers exist too.
  if (_indexBuffer) {
    Stage3DProxy::disposeIndexBuffer(_indexBuffer);
    Stage3DProxy::disposeVertexBuffer(_renderToScreenVertexBuffer);
    Stage3DProxy::disposeVertexBuffer(_renderToTextureVertexBuffer);
    _indexBuffer = nullptr;
    _renderToScreenVertexBuffer = nullptr;
    _renderToTextureVertexBuffer = nullptr;
  }
}

QN_REGISTER_CLASS(SingletonEnforcer, "q3d.core.managers.SingletonEnforcer", rt::Object) { c.threadRule(rt::ThreadRule::MainOnly); c.ctor<>(); }

QN_REGISTER_CLASS(RTTBufferManager, "q3d.core.managers.RTTBufferManager", nme::events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = RTTBufferManager;
  // The null defaults let the class be registered with optional arguments, but constructing
  // without a token still raises the error.
  c.ctor<std::shared_ptr<SingletonEnforcer>, Stage3DProxyPtr>(nullptr, nullptr);
  c.staticMethod("getInstance", &T::getInstance);
  c.prop("viewWidth", &T::get_viewWidth, &T::set_viewWidth);
  c.prop("viewHeight", &T::get_viewHeight, &T::set_viewHeight);
  c.prop("textureWidth", &T::get_textureWidth);
  c.prop("textureHeight", &T::get_textureHeight);
  c.prop("textureRatioX", &T::get_textureRatioX);
  c.prop("textureRatioY", &T::get_textureRatioY);
  c.prop("renderToTextureRect", &T::get_renderToTextureRect);
  c.prop("renderToTextureVertexBuffer", &T::get_renderToTextureVertexBuffer);
  c.prop("renderToScreenVertexBuffer", &T::get_renderToScreenVertexBuffer);
  c.prop("indexBuffer", &T::get_indexBuffer);
  c.field("_buffersInvalid", &T::_buffersInvalid);
  c.method("updateRTTBuffers", &T::updateRTTBuffers);
  c.method("dispose", &T::dispose);
}

}  // namespace q3d::core::managers
