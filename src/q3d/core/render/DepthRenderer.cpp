/*
 * Draws the depth, or the distance from the camera, of collected renderables by running their
 * materials' depth passes. There are two ways in: draw runs inside the base's executeRender, which
 * has already sorted the lists, set the target and cleared it, while renderCascades does that
 * preparation itself. Both keep the material in use in _activeMaterial, so that state is switched
 * per material rather than per renderable, and both reset it to null when they finish.
 */
#include "q3d/core/render/DepthRenderer.h"

#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/entities/Entity.h"
#include "q3d/materials/MaterialBase.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::render {

using nme::display3D::Context3DBlendFactor;
using nme::display3D::Context3DCompareMode;

DepthRenderer::DepthRenderer(bool renderBlended, bool distanceBased)
    : _renderBlended(renderBlended), _distanceBased(distanceBased) {
  // The overridden background setters keep nothing, so the members are assigned directly; the
  // base's executeRender clears with them.
  _backgroundR = _backgroundG = _backgroundB = 1;
}

void DepthRenderer::draw(traverse::EntityCollector& entityCollector, const TextureBasePtr&) {
  // ONE and ZERO make the source replace the destination, so the depth values a material writes
  // are not mixed with what lies below.
  _context->setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ZERO);
  // executeRender leaves depth writes off and the comparison at ALWAYS before calling draw, so
  // both must be changed for the nearest surface to win.
  _context->setDepthTest(true, Context3DCompareMode::LESS);
  drawRenderables(entityCollector.get_opaqueRenderableHead(), entityCollector);
  if (_disableColor) _context->setColorMask(false, false, false, false);
  if (_renderBlended) drawRenderables(entityCollector.get_blendedRenderableHead(), entityCollector);
  if (_activeMaterial) _activeMaterial->deactivateForDepth(_stage3DProxy);
  if (_disableColor) _context->setColorMask(true, true, true, true);
  // The pointer is raw and owns nothing, so it is not kept past the pass, when its material may be
  // destroyed.
  _activeMaterial = nullptr;
}

namespace {
// The raw pointer serves as an identity for grouping neighbours.
materials::MaterialBase* depthMaterialOf(const traverse::RenderableListItem& item) {
  return rt::deref(item.renderable).get_material().get();
}
}  // namespace

// Handles one run of equal materials per turn of the outer loop. A list with materials A, A, B, A
// makes three runs and activates A twice, so the order left by the sorter decides how many
// switches are paid for.
void DepthRenderer::drawRenderables(traverse::RenderableListItem* item, traverse::EntityCollector& entityCollector) {
  const auto& camera = entityCollector.get_camera();
  while (item) {
    _activeMaterial = &rt::deref(depthMaterialOf(*item));
    traverse::RenderableListItem* next = item;
    // With colour off, a run whose material has a depth alpha threshold is stepped over whole,
    // without being activated.
    if (_disableColor && _activeMaterial->hasDepthAlphaThreshold()) {
      do next = next->next;
      while (next && depthMaterialOf(*next) == _activeMaterial);
    } else {
      _activeMaterial->activateForDepth(_stage3DProxy, camera, _distanceBased);
      do {
        // The matrix is the one the base's render prepared from the collector's camera, with the
        // texture ratios already applied.
        _activeMaterial->renderDepth(next->renderable, _stage3DProxy, camera, _rttViewProjectionMatrix);
        next = next->next;
      } while (next && depthMaterialOf(*next) == _activeMaterial);
      _activeMaterial->deactivateForDepth(_stage3DProxy);
    }
    // Here next is the first item with another material, or null at the end of the list.
    item = next;
  }
}

// Does not pass through executeRender, so it needs the proxy and the context to be set already.
void DepthRenderer::renderCascades(traverse::EntityCollector& entityCollector, const TextureBasePtr& target,
                                   unsigned numCascades, const std::vector<RectanglePtr>& scissorRects,
                                   const std::vector<Camera3DPtr>& cameras) {
  _renderTarget = target;
  _renderTargetSurface = 0;
  if (_renderableSorter) _renderableSorter->sort(entityCollector);
  auto& proxy = rt::deref(_stage3DProxy);
  proxy.setRenderTarget(target, true, 0);
  auto& context = rt::deref(_context);
  context.clear(1, 1, 1, 1, 1, 0);
  context.setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ZERO);
  context.setDepthTest(true, Context3DCompareMode::LESS);
  traverse::RenderableListItem* head = entityCollector.get_opaqueRenderableHead();
  bool first = true;
  // The test reads i before lowering it, so 3 cascades give 2, 1, 0 and a count of 0 draws nothing
  // without wrapping the unsigned index.
  for (unsigned i = numCascades; i-- > 0;) {
    proxy.set_scissorRect(i < scissorRects.size() ? scissorRects[i] : nullptr);
    const Camera3DPtr camera = i < cameras.size() ? cameras[i] : nullptr;
    // The first cascade drawn gets no planes and so flags no item. With 3 cascades, cascade 2
    // draws each unflagged item, cascade 1 tests and flags, and cascade 0 skips what cascade 1
    // flagged.
    drawCascadeRenderables(head, camera, first ? nullptr : &rt::deref(camera).get_frustumPlanes());
    first = false;
  }
  // drawCascadeRenderables leaves its last material active for the next cascade, so the final one
  // is released here.
  if (_activeMaterial) _activeMaterial->deactivateForDepth(_stage3DProxy);
  _activeMaterial = nullptr;
  // Leaves the same depth and scissor state as executeRender does at its end.
  context.setDepthTest(false, Context3DCompareMode::LESS_EQUAL);
  proxy.set_scissorRect(nullptr);
}

void DepthRenderer::drawCascadeRenderables(traverse::RenderableListItem* item, const Camera3DPtr& camera,
                                           const std::vector<std::shared_ptr<math::Plane3D>>* cullPlanes) {
  for (; item; item = item->next) {
    // The flag is never cleared here, so an item that arrives with it set is drawn in no cascade.
    if (item->cascaded) continue;
    auto& renderable = rt::deref(item->renderable);
    entities::Entity& entity = rt::deref(renderable.get_sourceEntity());
    // The count of 4 keeps the test to the side planes, so depth along the view does not exclude a
    // renderable.
    if (cullPlanes && !entity.get_worldBounds()->isInFrustum(*cullPlanes, 4)) {
      item->cascaded = true;
      continue;
    }
    materials::MaterialBase* material = renderable.get_material().get();
    if (material != _activeMaterial) {
      if (_activeMaterial) _activeMaterial->deactivateForDepth(_stage3DProxy);
      _activeMaterial = &rt::deref(material);
      _activeMaterial->activateForDepth(_stage3DProxy, camera, false);
    }
    // Each cascade has its own camera, so its view projection is used instead of the base's shared
    // matrix.
    _activeMaterial->renderDepth(&renderable, _stage3DProxy, camera, rt::deref(camera).get_viewProjection());
  }
}

QN_REGISTER_CLASS(DepthRenderer, "q3d.core.render.DepthRenderer", RendererBase) {
  using T = DepthRenderer;
  c.ctor<bool, bool>(rt::declared, rt::declared);
  c.prop("disableColor", &T::get_disableColor, &T::set_disableColor);
  // Depth clears to white: the colour setters keep nothing.
  c.prop("backgroundR", &T::get_backgroundR, &T::set_backgroundR);
  c.prop("backgroundG", &T::get_backgroundG, &T::set_backgroundG);
  c.prop("backgroundB", &T::get_backgroundB, &T::set_backgroundB);
  c.field("_renderBlended", &T::_renderBlended);
  c.field("_distanceBased", &T::_distanceBased);
  c.field("_disableColor", &T::_disableColor);
  using R = DepthRenderer;
  rt::bindMethod(c, "draw", &R::draw);
  rt::bindMethod(c, "renderCascades", &R::renderCascades);
  rt::bindMethod(c, "drawRenderables", &R::drawRenderables);
  // The planes are optional: none culls nothing.
  rt::bindMethod(c, "drawCascadeRenderables",
      [](R* r, traverse::RenderableListItem* item, const R::Camera3DPtr& camera,
      const std::optional<std::vector<std::shared_ptr<math::Plane3D>>>& planes) {
    // The pointer refers into the optional argument, which lives for the whole call;
    // drawCascadeRenderables does not keep it.
    r->drawCascadeRenderables(item, camera, planes ? &*planes : nullptr);
  });
}

}  // namespace q3d::core::render
