#include "q3d/core/traverse/EntityCollector.h"

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/core/partition/NodeBase.h"
#include "rt/Bind.h"

namespace q3d::core::traverse {

void EntityCollector::clear(bool) {
  _numCullPlanes = static_cast<int>(_cullPlanes.size());
  _entityPool.used = 0;
  _renderablePool.used = 0;
  _entityHead = nullptr;
  _opaqueRenderableHead = _blendedRenderableHead = nullptr;
  _skyBox = nullptr;
  _numEntities = _numTriangles = _numMouseEnableds = 0;
  _lights.clear();
  _directionalLights.clear();
  _pointLights.clear();
  _lightProbes.clear();
}

const std::vector<EntityCollector::Plane3DPtr>& EntityCollector::set_cullPlanes(const std::vector<Plane3DPtr>& planes) {
  _cullPlanes = planes;
  _numCullPlanes = static_cast<int>(_cullPlanes.size());
  return _cullPlanes;
}

bool EntityCollector::enterNode(partition::NodeBase& node) {
  const bool enter = node._collectionMark != _collectionMark && node.isInFrustum(_cullPlanes, _numCullPlanes);
  node._collectionMark = _collectionMark;
  return enter;
}

void EntityCollector::applySkyBox(base::IRenderable& renderable) { _skyBox = &renderable; }

void EntityCollector::applyRenderable(base::IRenderable& renderable) {
  _numTriangles += renderable.get_numTriangles();
  if (renderable.get_mouseEnabled()) ++_numMouseEnableds;
  if (!renderable.get_material()) return;
  RenderableListItem* item = _renderablePool.take();
  item->renderable = &renderable;
  item->next = _opaqueRenderableHead;
  _opaqueRenderableHead = item;
}

void EntityCollector::applyUnknownLight(lights::LightBase& light) { _lights.push_back(&light); }

// Each kind of light has its own list; the list of all lights holds the
// lights of no more specific kind.
void EntityCollector::applyDirectionalLight(lights::DirectionalLight& light) { _directionalLights.push_back(&light); }
void EntityCollector::applyPointLight(lights::PointLight& light) { _pointLights.push_back(&light); }
void EntityCollector::applyLightProbe(lights::LightProbe& light) { _lightProbes.push_back(&light); }

void EntityCollector::applyEntity(entities::Entity& entity) {
  ++_numEntities;
  EntityListItem* item = _entityPool.take();
  item->entity = &entity;
  item->next = _entityHead;
  _entityHead = item;
}

QN_REGISTER_CLASS(EntityCollector, "q3d.core.traverse.EntityCollector", PartitionTraverser) {
  c.ctor<>();
  c.prop("camera", &EntityCollector::get_camera, &EntityCollector::set_camera);
  c.method("clear", &EntityCollector::clear);
  c.prop("cullPlanes", &EntityCollector::get_cullPlanes, &EntityCollector::set_cullPlanes);
  c.prop("numEntities", &EntityCollector::get_numEntities);
  c.prop("numTriangles", &EntityCollector::get_numTriangles);
  c.prop("numMouseEnableds", &EntityCollector::get_numMouseEnableds);
  c.method("cleanUp", &EntityCollector::cleanUp);
}

}  // namespace q3d::core::traverse
