/*
 * Links a list of post filters into a flat list of tasks and draws each task as a quad, the output
 * of one filter feeding the next. Two flags drive the work lazily: a resize or a new list only
 * marks sizes or links as stale, and the next getMainInputTexture or render brings them up to
 * date. Sizes come first, because refreshing them marks the links stale in turn. The caller
 * fetches the main input texture, draws the scene into it, then calls render.
 */
#include "q3d/core/render/Filter3DRenderer.h"

#include "nme/display3D/Context3D.h"
#include "nme/display3D/Enums.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/filters/Filter3DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::render {

using namespace nme::display3D;

Filter3DRenderer::Filter3DRenderer(const ProxyPtr& stage3DProxy) {
  _filterSizesInvalid = true;
  _stage3DProxy = stage3DProxy;
  _rttManager = managers::RTTBufferManager::getInstance(stage3DProxy);
  // The listener captures this as a bare pointer, so it must be removed before the renderer goes
  // away. It is kept in a member because removal needs the same listener object.
  _resizeListener = nme::events::EventDispatcher::makeListener([this](nme::events::Event&) { _filterSizesInvalid = true; });
  _rttManager->addEventListener(nme::events::Event::RESIZE, _resizeListener);
}

Filter3DRenderer::~Filter3DRenderer() {
  // After dispose the manager is null, and there is nothing left to remove.
  if (_rttManager) _rttManager->removeEventListener(nme::events::Event::RESIZE, _resizeListener);
}

Filter3DRenderer::FilterList Filter3DRenderer::set_filters(const FilterList& value) {
  _filters = value;
  _filterTasksInvalid = true;
  _requireDepthRender = false;
  // An empty list has no filters to size, so the size flag stays as it was.
  if (value.empty()) return value;
  for (const auto& f : value)
    if (rt::deref(f).get_requireDepthRender()) {
      _requireDepthRender = true;
      break;
    }
  _filterSizesInvalid = true;
  return value;
}

void Filter3DRenderer::updateFilterSizes() {
  auto& manager = rt::deref(_rttManager);
  for (const auto& f : _filters) {
    rt::deref(f).set_textureWidth(manager.get_textureWidth());
    f->set_textureHeight(manager.get_textureHeight());
  }
  _filterSizesInvalid = false;
  // A task whose size changed makes a new input texture: link again.
  _filterTasksInvalid = true;
}

void Filter3DRenderer::updateFilterTasks(const ProxyPtr& stage3DProxy) {
  if (_filterSizesInvalid) updateFilterSizes();
  // Lowered only after the size update, which raises this flag itself.
  _filterTasksInvalid = false;
  _tasks.clear();
  if (_filters.empty()) return;
  for (std::size_t i = 0; i < _filters.size(); ++i) {
    auto& filter = rt::deref(_filters[i]);
    // Each filter draws into the input of the one after it. With three filters, 0 targets the
    // input of 1, 1 the input of 2, and 2 gets null, which stands for the back buffer.
    TexturePtr target = i + 1 < _filters.size() ? rt::deref(_filters[i + 1]).getMainInputTexture(stage3DProxy) : nullptr;
    filter.setRenderTargets(target, stage3DProxy);
    // Filters with two tasks and one task give three entries, in drawing order.
    for (const auto& t : filter.get_tasks()) _tasks.push_back(t);
  }
  _mainInputTexture = _filters.front()->getMainInputTexture(stage3DProxy);
}

Filter3DRenderer::TexturePtr Filter3DRenderer::getMainInputTexture(const ProxyPtr& stage3DProxy) {
  if (_filterTasksInvalid || _filterSizesInvalid) {
    if (!_filters.empty()) updateFilterTasks(stage3DProxy);
  }
  return _mainInputTexture;
}

void Filter3DRenderer::render(const ProxyPtr& stage3DProxy, const std::shared_ptr<cameras::Camera3D>& camera,
                              const TexturePtr& depthTexture) {
  renderInto(stage3DProxy, camera, depthTexture, nullptr);
}

void Filter3DRenderer::renderInto(const ProxyPtr& stage3DProxy, const std::shared_ptr<cameras::Camera3D>& camera,
                                  const TexturePtr& depthTexture, const TexturePtr& finalTarget) {
  auto& proxy = rt::deref(stage3DProxy);
  auto& context = rt::deref(proxy.get_context3D());
  auto& manager = rt::deref(_rttManager);
  if (_filters.empty()) return;
  // This order matters: a size update marks the tasks stale, and the next line then relinks them
  // within the same frame.
  if (_filterSizesInvalid) updateFilterSizes();
  if (_filterTasksInvalid) updateFilterTasks(stage3DProxy);
  // The rectangle getter is called for its side effect, before either the index or the vertex
  // buffer is fetched.
  const auto& indexBuffer = [&]() -> const IndexBuffer3DPtr& {
    manager.get_renderToTextureRect();  // brings the quads up to date
    return manager.get_indexBuffer();
  }();
  VertexBuffer3DPtr vertexBuffer = manager.get_renderToTextureVertexBuffer();
  for (const auto& f : _filters) f->update(stage3DProxy, camera);
  const std::size_t n = _tasks.size();
  // A single task without a final target goes to the screen, and the loop binds the screen quad
  // for it. In the other cases at least one task draws into a texture and needs these streams.
  // Each attribute takes two floats, at offsets 0 and 2 of a vertex.
  if (n >= 2 || (n == 1 && finalTarget)) {
    context.setVertexBufferAt(0, vertexBuffer, 0, Context3DVertexBufferFormat::FLOAT_2);
    context.setVertexBufferAt(1, vertexBuffer, 2, Context3DVertexBufferFormat::FLOAT_2);
  }
  for (std::size_t i = 0; i < n; ++i) {
    auto& task = rt::deref(_tasks[i]);
    // The last task draws into the given texture, in its image rectangle,
    // instead of onto the screen.
    const TexturePtr& target = i + 1 == n && finalTarget ? finalTarget : task.get_target();
    proxy.setRenderTarget(target);
    context.setProgram(task.getProgram3D(stage3DProxy));
    // A null target is the back buffer, which needs its own quad and no scissor rectangle left
    // from earlier drawing.
    if (!target) {
      proxy.set_scissorRect(nullptr);
      vertexBuffer = manager.get_renderToScreenVertexBuffer();
      context.setVertexBufferAt(0, vertexBuffer, 0, Context3DVertexBufferFormat::FLOAT_2);
      context.setVertexBufferAt(1, vertexBuffer, 2, Context3DVertexBufferFormat::FLOAT_2);
    }
    context.setTextureAt(0, task.getMainInputTexture(stage3DProxy));
    // Stage3D wants a texture target cleared before it is drawn to.
    context.clear(0, 0, 0, 0);
    task.activate(stage3DProxy, camera, depthTexture);
    // Set after activate, so the quad replaces the target's content whatever blending the task
    // chose.
    context.setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ZERO);
    // Two triangles make up the quad.
    proxy.drawTriangles(indexBuffer, 0, 2);
    task.deactivate(stage3DProxy);
  }
  // Slot 0 and both streams were bound in this method, so they are released here and do not reach
  // the next renderer.
  context.setTextureAt(0, nullptr);
  context.setVertexBufferAt(0, nullptr);
  context.setVertexBufferAt(1, nullptr);
}

// Has the same effect as the constructor's listener, for callers that reach it by name.
void Filter3DRenderer::onRTTResize(const rt::Dynamic&) { _filterSizesInvalid = true; }

// Drops the manager and proxy but leaves the filters alone. A chain that still has filters cannot
// be rendered afterwards, since sizes and quads come from the manager.
void Filter3DRenderer::dispose() {
  if (_rttManager) _rttManager->removeEventListener(nme::events::Event::RESIZE, _resizeListener);
  _rttManager = nullptr;
  _stage3DProxy = nullptr;
}

QN_REGISTER_CLASS(Filter3DRenderer, "q3d.core.render.Filter3DRenderer", rt::Object) {
  // The stale flags and the task list are plain members without locking.
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Filter3DRenderer;
  c.ctor<T::ProxyPtr>();
  c.prop("filters", &T::get_filters, &T::set_filters);
  c.prop("requireDepthRender", &T::get_requireDepthRender);
  c.field("_filterTasksInvalid", &T::_filterTasksInvalid);
  c.field("_filterSizesInvalid", &T::_filterSizesInvalid);
  c.method("getMainInputTexture", &T::getMainInputTexture);
  c.method("render", &T::render);
  c.method("updateFilterTasks", &T::updateFilterTasks);
  c.method("updateFilterSizes", &T::updateFilterSizes);
  c.method("onRTTResize", &T::onRTTResize);
  c.method("dispose", &T::dispose);
}

}  // namespace q3d::core::render
