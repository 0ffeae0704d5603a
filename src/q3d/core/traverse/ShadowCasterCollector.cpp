/*
 * Turns each renderable that casts shadows and has a material into a pooled list item ordered for
 * the depth pass.
 */
#include "q3d/core/traverse/ShadowCasterCollector.h"

#include "q3d/core/base/IRenderable.h"
#include "q3d/entities/Entity.h"
#include "q3d/materials/MaterialBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::traverse {

void ShadowCasterCollector::applyRenderable(base::IRenderable& renderable) {
  if (!renderable.get_castsShadows()) return;
  const auto material = renderable.get_material();
  if (!material) return;
  entities::Entity& entity = rt::deref(renderable.get_sourceEntity());
  RenderableListItem* item = _renderableListItemPool.getItem();
  item->renderable = &renderable;
  // The item comes from a pool, so fields that do not matter here are still written rather than
  // left as they were.
  item->cascaded = false;
  item->materialId = 0;
  item->zIndex = depthKey(entity);
  item->renderSceneTransform = renderable.getRenderSceneTransform(_camera).get();
  item->renderOrderId = material->get_depthPassId();
  // Pushed at the head: casters met as A, B, C are linked as C, B, A.
  item->next = _opaqueRenderableHead;
  _opaqueRenderableHead = item;
}

QN_REGISTER_CLASS(ShadowCasterCollector, "q3d.core.traverse.ShadowCasterCollector", EntityCollector) { c.ctor<>(); }

}  // namespace q3d::core::traverse
