#include "q3d/core/traverse/EntityCollector.h"

#include <cmath>

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/MaterialBase.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::traverse {

namespace {
const EntityCollector::PlaneList kNoPlanes;
}

EntityCollector::EntityCollector() : _cullPlanes(&kNoPlanes) {}

EntityCollector::Camera3DPtr EntityCollector::set_camera(const Camera3DPtr& camera) {
  _camera = camera;
  rt::deref(camera);
  takeCameraView();
  _cullPlanes = &camera->get_frustumPlanes();
  return camera;
}

// The camera's scene position and its forward axis in scene space, so that
// nested cameras key depth as they see it.
void EntityCollector::takeCameraView() {
  _entryPoint = _camera->get_scenePosition();
  const double* m = _camera->sceneMatrix();
  const double length = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
  const double s = length > 0 ? 1 / length : 0;
  _cameraForward.x = m[8] * s;
  _cameraForward.y = m[9] * s;
  _cameraForward.z = m[10] * s;
}

std::optional<EntityCollector::PlaneList> EntityCollector::set_cullPlanes(const std::optional<PlaneList>& planes) {
  _customCullPlanes = planes;
  return planes;
}

void EntityCollector::useCullPlanes(const PlaneList& planes) {
  if (_customCullPlanes) *_customCullPlanes = planes;
  else _customCullPlanes = planes;
}

void EntityCollector::clear(bool disposeEntities) {
  if (_camera) takeCameraView();
  if (_customCullPlanes) _cullPlanes = &*_customCullPlanes;
  else if (_camera) _cullPlanes = &_camera->get_frustumPlanes();
  else _cullPlanes = &kNoPlanes;
  _numCullPlanes = static_cast<int>(_cullPlanes->size());
  _numTriangles = _numMouseEnableds = 0;
  _opaqueRenderableHead = _blendedRenderableHead = nullptr;
  _entityHead = nullptr;
  _renderableListItemPool.freeAll();
  _entityListItemPool.freeAll();
  // The entities met belong to their scenes, which dispose them; the
  // owner's last clear only lets go of the items.
  if (disposeEntities) {
    _renderableListItemPool.dispose();
    _entityListItemPool.dispose();
  }
  _skyBox = nullptr;
  _lights.clear();
  _directionalLights.clear();
  _pointLights.clear();
  _lightProbes.clear();
}

bool EntityCollector::enterNode(partition::NodeBase& node) {
  const bool enter = node._collectionMark != _collectionMark && node.isInFrustum(*_cullPlanes, _numCullPlanes);
  node._collectionMark = _collectionMark;
  return enter;
}

void EntityCollector::applySkyBox(base::IRenderable& renderable) { _skyBox = &renderable; }

double EntityCollector::depthKey(entities::Entity& entity) const {
  // Without a camera there is no depth to sort by.
  if (!_entryPoint) return 0;
  const double* m = entity.sceneMatrix();
  const nme::geom::Vector3D& p = *_entryPoint;
  const nme::geom::Vector3D& f = _cameraForward;
  return ((p.x - m[12]) * f.x + (p.y - m[13]) * f.y) + (p.z - m[14]) * f.z;
}

void EntityCollector::applyRenderable(base::IRenderable& renderable) {
  if (renderable.get_mouseEnabled()) ++_numMouseEnableds;
  _numTriangles += renderable.get_numTriangles();
  const auto material = renderable.get_material();
  if (!material) return;
  entities::Entity& entity = rt::deref(renderable.get_sourceEntity());
  RenderableListItem* item = _renderableListItemPool.getItem();
  item->renderable = &renderable;
  item->materialId = material->get_uniqueId();
  item->renderOrderId = material->get_renderOrderId();
  item->cascaded = false;
  item->zIndex = depthKey(entity) + entity.get_zOffset();
  item->renderSceneTransform = renderable.getRenderSceneTransform(_camera).get();
  RenderableListItem*& head = material->get_requiresBlending() ? _blendedRenderableHead : _opaqueRenderableHead;
  item->next = head;
  head = item;
}

void EntityCollector::applyUnknownLight(lights::LightBase& light) { _lights.push_back(&light); }

void EntityCollector::applyDirectionalLight(lights::DirectionalLight& light) {
  _lights.push_back(&light);
  _directionalLights.push_back(&light);
}

void EntityCollector::applyPointLight(lights::PointLight& light) {
  _lights.push_back(&light);
  _pointLights.push_back(&light);
}

void EntityCollector::applyLightProbe(lights::LightProbe& light) {
  _lights.push_back(&light);
  _lightProbes.push_back(&light);
}

void EntityCollector::applyEntity(entities::Entity& entity) {
  ++_numEntities;
  EntityListItem* item = _entityListItemPool.getItem();
  item->entity = &entity;
  item->next = _entityHead;
  _entityHead = item;
}

namespace {
template <class L>
rt::Dynamic lightList(const std::vector<L*>& lights) {
  std::vector<rt::Dynamic> out;
  out.reserve(lights.size());
  for (L* light : lights) out.push_back(light ? light->rt::Object::self() : rt::Dynamic());
  return rt::makeArray(std::move(out));
}
}  // namespace

QN_REGISTER_CLASS(EntityCollector, "q3d.core.traverse.EntityCollector", PartitionTraverser) {
  using T = EntityCollector;
  c.ctor<>();
  c.prop("camera", &T::get_camera, &T::set_camera);
  c.prop("cullPlanes", &T::get_cullPlanes, &T::set_cullPlanes);
  c.method("clear", &T::clear);
  c.method("cleanUp", &T::cleanUp);
  c.prop("entryPoint", &T::get_entryPoint);
  c.prop("numEntities", &T::get_numEntities);
  c.prop("numTriangles", &T::get_numTriangles);
  c.prop("numMouseEnableds", &T::get_numMouseEnableds);
  // The lights met by the last traversal, as the light objects.
  c.propFn("lights", [](rt::Object* o) { return lightList(static_cast<T*>(o)->get_lights()); });
  c.propFn("directionalLights", [](rt::Object* o) { return lightList(static_cast<T*>(o)->get_directionalLights()); });
  c.propFn("pointLights", [](rt::Object* o) { return lightList(static_cast<T*>(o)->get_pointLights()); });
  c.propFn("lightProbes", [](rt::Object* o) { return lightList(static_cast<T*>(o)->get_lightProbes()); });
  // Members the subclasses use, reachable by name too.
  struct Reach : EntityCollector {
    using EntityCollector::_camera;
    using EntityCollector::_cameraForward;
    using EntityCollector::_customCullPlanes;
    using EntityCollector::_entityListItemPool;
    using EntityCollector::_numCullPlanes;
    using EntityCollector::_numMouseEnableds;
    using EntityCollector::_numTriangles;
    using EntityCollector::_renderableListItemPool;
    using EntityCollector::_entryPoint;
  };
  c.prop("_camera", [](EntityCollector* o) { return o->*&Reach::_camera; });
  c.prop("_customCullPlanes", [](EntityCollector* o) { return o->*&Reach::_customCullPlanes; });
  c.prop("_numCullPlanes", [](EntityCollector* o) { return o->*&Reach::_numCullPlanes; });
  c.prop("_numMouseEnableds", [](EntityCollector* o) { return o->*&Reach::_numMouseEnableds; });
  c.prop("_numTriangles", [](EntityCollector* o) { return o->*&Reach::_numTriangles; });
  c.prop("_entryPoint", [](EntityCollector* o) { return o->*&Reach::_entryPoint; });
}

}  // namespace q3d::core::traverse
