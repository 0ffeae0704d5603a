/*
 * Fills linked lists and light vectors from the callbacks of a scene walk. clear picks the cull
 * planes and takes the camera's view, enterNode then decides which nodes the walk goes into, and
 * the apply methods record what is found there. List items come from two pools and are pushed at
 * the head, so a list runs backwards from the order of the walk until it is sorted. The rest of
 * the code describes the collector, its items and its pools to the runtime, so that scripts can
 * reach them by name.
 */
#include "q3d/core/traverse/EntityCollector.h"

#include <cmath>

#include "nme/geom/Matrix3D.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/entities/Entity.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/MaterialBase.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::traverse {

namespace {
// Stands in when there is neither a camera nor a custom list, so that _cullPlanes can be
// dereferenced without a null test.
const EntityCollector::PlaneList kNoPlanes;
}

EntityCollector::EntityCollector() : _cullPlanes(&kNoPlanes) { init(); }

// Disposing the pools takes the items away, so the heads are nulled with them. The camera and the
// custom planes stay, but _numCullPlanes becomes 0, so clear has to run before the next walk for
// planes to count again.
void EntityCollector::init() {
  _lights.clear();
  _directionalLights.clear();
  _pointLights.clear();
  _lightProbes.clear();
  _renderableListItemPool.dispose();
  _entityListItemPool.dispose();
  _opaqueRenderableHead = _blendedRenderableHead = nullptr;
  _entityHead = nullptr;
  _skyBox = nullptr;
  _numEntities = _numTriangles = _numMouseEnableds = _numCullPlanes = 0;
}

EntityCollector::Camera3DPtr EntityCollector::set_camera(const Camera3DPtr& camera) {
  // Stored first because takeCameraView reads _camera.
  _camera = camera;
  rt::deref(camera);
  takeCameraView();
  // Points at the camera's own list rather than a copy. _numCullPlanes is not updated here and a
  // custom list is not considered; clear settles both, so call it before walking.
  _cullPlanes = &camera->get_frustumPlanes();
  return camera;
}

// The camera's scene position and its forward axis in scene space, so that
// nested cameras key depth as they see it.
void EntityCollector::takeCameraView() {
  // depthKey measures from this point, and treats a null one as having no camera.
  _entryPoint = _camera->get_scenePosition();
  const double* m = _camera->sceneMatrix();
  // Elements 8 to 10 are the matrix's z axis, which carries any scale of the camera or its
  // parents. Dividing by the length keeps that scale out of the depth keys: (0, 0, 2) has length 2
  // and becomes (0, 0, 1). A zero axis stays zero instead of dividing by zero, and then depthKey
  // gives 0 for each entity.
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

// Assigning into the existing vector lets it keep its buffer when the new list fits. Only the
// pointers are copied, so the Plane3D objects are shared with the caller. The count is taken in
// clear, which must come between this call and the walk.
void EntityCollector::useCullPlanes(const PlaneList& planes) {
  if (_customCullPlanes) *_customCullPlanes = planes;
  else _customCullPlanes = planes;
}

void EntityCollector::clear(bool disposeEntities) {
  // The camera may have moved since it was set or since the last frame, so its view is taken again
  // here.
  if (_camera) takeCameraView();
  // A custom list wins over the frustum, even when it is empty; the frustum wins over no planes.
  if (_customCullPlanes) _cullPlanes = &*_customCullPlanes;
  else if (_camera) _cullPlanes = &_camera->get_frustumPlanes();
  else _cullPlanes = &kNoPlanes;
  _numCullPlanes = static_cast<int>(_cullPlanes->size());
  _numTriangles = _numMouseEnableds = 0;
  // The heads are dropped before the items go back to the pools, since a reused item gets a new
  // next link and an old head would lead into the new lists.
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
  // Clearing a vector keeps its capacity, so the light lists stop allocating once they have grown
  // to the scene's needs.
  _lights.clear();
  _directionalLights.clear();
  _pointLights.clear();
  _lightProbes.clear();
}

// Compares the node's mark with the shared one, so a node reached twice in a walk is refused the
// second time. With the shared mark at 7, a node marked 6 is tested and set to 7; on the next
// visit 7 equals 7 and the plane test is skipped. Each walk therefore needs a mark its nodes do
// not hold yet, or they are all refused.
bool EntityCollector::enterNode(partition::NodeBase& node) {
  const bool enter = node._collectionMark != _collectionMark && node.isInFrustum(*_cullPlanes, _numCullPlanes);
  // Set after the comparison, and for culled nodes too, so that they are not tested again in the
  // same walk.
  node._collectionMark = _collectionMark;
  return enter;
}

// One sky box is kept: a later one replaces it. It joins neither renderable list and adds nothing
// to the counts.
void EntityCollector::applySkyBox(base::IRenderable& renderable) { _skyBox = &renderable; }

double EntityCollector::depthKey(entities::Entity& entity) const {
  // Without a camera there is no depth to sort by.
  if (!_entryPoint) return 0;
  const double* m = entity.sceneMatrix();
  const nme::geom::Vector3D& p = *_entryPoint;
  const nme::geom::Vector3D& f = _cameraForward;
  // The dot product of the forward axis with the vector from the entity's origin to the camera.
  // For a camera at the origin looking along +z, an entity at z = 100 gets -100, one at z = 10
  // gets -10 and one behind at z = -5 gets 5.
  return ((p.x - m[12]) * f.x + (p.y - m[13]) * f.y) + (p.z - m[14]) * f.z;
}

// Triangles and mouse-enabled renderables are counted before the material is checked, so one
// without a material counts but is not listed.
void EntityCollector::applyRenderable(base::IRenderable& renderable) {
  if (renderable.get_mouseEnabled()) ++_numMouseEnableds;
  _numTriangles += renderable.get_numTriangles();
  const auto material = renderable.get_material();
  if (!material) return;
  // Fetched after the material check, so a source entity is required only of renderables that are
  // listed.
  entities::Entity& entity = rt::deref(renderable.get_sourceEntity());
  RenderableListItem* item = _renderableListItemPool.getItem();
  item->renderable = &renderable;
  item->materialId = material->get_uniqueId();
  item->renderOrderId = material->get_renderOrderId();
  // A pooled item can still carry the values of an earlier frame, so this is reset along with the
  // rest.
  item->cascaded = false;
  // A positive offset makes the item sort as nearer: -100 with an offset of 30 gives -70, which is
  // drawn after a blended item at -80.
  item->zIndex = depthKey(entity) + entity.get_zOffset();
  // The item keeps a bare pointer, so the transform has to stay alive elsewhere for as long as the
  // list is used.
  item->renderSceneTransform = renderable.getRenderSceneTransform(_camera).get();
  // A reference to the chosen head, so that one push below serves both lists.
  RenderableListItem*& head = material->get_requiresBlending() ? _blendedRenderableHead : _opaqueRenderableHead;
  item->next = head;
  head = item;
}

// A light of no known kind goes into the general list alone. The methods for known kinds add to
// both, so _lights holds each light the kind lists hold.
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

// Entities are pushed in the same way as renderables, but carry no sort key.
void EntityCollector::applyEntity(entities::Entity& entity) {
  ++_numEntities;
  EntityListItem* item = _entityListItemPool.getItem();
  item->entity = &entity;
  item->next = _entityHead;
  _entityHead = item;
}

namespace {
// Builds a new array on each call, so a script that changes the array does not change the
// collector's list. A null entry becomes an empty value.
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
  // Reads back the custom planes, or nothing when the frustum is in use; _cullPlanes below gives
  // the planes actually tested.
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
    using EntityCollector::_skyBox;
    using EntityCollector::_opaqueRenderableHead;
    using EntityCollector::_blendedRenderableHead;
    using EntityCollector::_entityHead;
    using EntityCollector::_lights;
    using EntityCollector::_directionalLights;
    using EntityCollector::_pointLights;
    using EntityCollector::_lightProbes;
    using EntityCollector::init;
  };
  // Reach makes the protected members nameable here. A pointer formed through it is still a
  // pointer to a member of EntityCollector, so it applies to any collector and no Reach is ever
  // created.
  c.method("init", &Reach::init);
  // The lights of the walk as the light objects, and their counts.
  c.prop("_lights", [](EntityCollector* o) { return o->*&Reach::_lights; });
  c.prop("_directionalLights", [](EntityCollector* o) { return o->*&Reach::_directionalLights; });
  c.prop("_pointLights", [](EntityCollector* o) { return o->*&Reach::_pointLights; });
  c.prop("_lightProbes", [](EntityCollector* o) { return o->*&Reach::_lightProbes; });
  // The counts come from the vectors' sizes, so there is no separate counter to keep in step.
  c.prop("_numDirectionalLights", [](EntityCollector* o) { return static_cast<int>((o->*&Reach::_directionalLights).size()); });
  c.prop("_numPointLights", [](EntityCollector* o) { return static_cast<int>((o->*&Reach::_pointLights).size()); });
  c.prop("_numLightProbes", [](EntityCollector* o) { return static_cast<int>((o->*&Reach::_lightProbes).size()); });
  c.prop("_cullPlanes", &T::cullPlanesInUse);
  // Read-only: a list head a script set could outlive the item it names.
  c.prop("skyBox", &T::get_skyBox);
  c.prop("opaqueRenderableHead", &T::get_opaqueRenderableHead);
  c.prop("blendedRenderableHead", &T::get_blendedRenderableHead);
  c.prop("entityHead", &T::get_entityHead);
  c.prop("_skyBox", [](EntityCollector* o) { return o->*&Reach::_skyBox; });
  c.prop("_opaqueRenderableHead", [](EntityCollector* o) { return o->*&Reach::_opaqueRenderableHead; });
  c.prop("_blendedRenderableHead", [](EntityCollector* o) { return o->*&Reach::_blendedRenderableHead; });
  c.prop("_entityHead", [](EntityCollector* o) { return o->*&Reach::_entityHead; });
  c.prop("_numLights", [](EntityCollector* o) { return static_cast<int>((o->*&Reach::_lights).size()); });
  // The axis and the two pools are members held by value, so a pointer into the collector is
  // handed out together with the collector itself.
  c.propFn("_cameraForward", [](rt::Object* o) {
    return rt::heldBy(o, &(static_cast<EntityCollector*>(o)->*&Reach::_cameraForward));
  });
  c.propFn("_renderableListItemPool", [](rt::Object* o) {
    return rt::heldBy(o, &(static_cast<EntityCollector*>(o)->*&Reach::_renderableListItemPool));
  });
  c.propFn("_entityListItemPool", [](rt::Object* o) {
    return rt::heldBy(o, &(static_cast<EntityCollector*>(o)->*&Reach::_entityListItemPool));
  });
  c.prop("_camera", [](EntityCollector* o) { return o->*&Reach::_camera; });
  c.prop("_customCullPlanes", [](EntityCollector* o) { return o->*&Reach::_customCullPlanes; });
  c.prop("_numCullPlanes", [](EntityCollector* o) { return o->*&Reach::_numCullPlanes; });
  c.prop("_numMouseEnableds", [](EntityCollector* o) { return o->*&Reach::_numMouseEnableds; });
  c.prop("_numTriangles", [](EntityCollector* o) { return o->*&Reach::_numTriangles; });
  c.prop("_entryPoint", [](EntityCollector* o) { return o->*&Reach::_entryPoint; });
}

}  // namespace q3d::core::traverse

// The list items and their pools.
namespace q3d::core::data {

// The links and what they point at are read-only: the engine does not own
// what they point at, so an object a script stored there could go away
// while a list still reaches it.
QN_REGISTER_CLASS(RenderableListItem, "q3d.core.data.RenderableListItem", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = RenderableListItem;
  c.ctor<>();
  c.prop("next", [](T* o) { return o->next; });
  c.prop("renderable", [](T* o) { return o->renderable; });
  // The sort keys can be written by scripts; a change shows in the order only after the list is
  // sorted again.
  c.field("materialId", &T::materialId);
  c.field("renderOrderId", &T::renderOrderId);
  c.field("zIndex", &T::zIndex);
  c.prop("renderSceneTransform", [](T* o) { return o->renderSceneTransform; });
  c.field("cascaded", &T::cascaded);
}

// Read-only, as the renderable items' links are.
QN_REGISTER_CLASS(EntityListItem, "q3d.core.data.EntityListItem", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.prop("entity", [](EntityListItem* o) { return o->entity; });
  c.prop("next", [](EntityListItem* o) { return o->next; });
}

namespace {

// One description for both pools, so their script members stay the same.
template <class Item>
void describeListItemPool(rt::ClassBuilder<ListItemPool<Item>>& c) {
  using T = ListItemPool<Item>;
  c.threadRule(rt::ThreadRule::MainOnly);
  c.template ctor<>();
  c.method("getItem", &T::getItem);
  c.method("freeAll", &T::freeAll);
  c.method("dispose", &T::dispose);
  c.prop("_pool", &T::get_pool);
  c.prop("_index", &T::get_index);
  c.prop("_poolSize", &T::get_poolSize);
}

}  // namespace

// The two pools are one template: their class records are made here.
template <>
const rt::ClassInfo& ListItemPool<RenderableListItem>::staticClass() {
  // A function-local static is initialised once, on the first call, so later calls return the same
  // class record.
  static const rt::ClassInfo& info = rt::buildClass<ListItemPool<RenderableListItem>>(
      "q3d.core.data.RenderableListItemPool", &rt::Object::staticClass(), &describeListItemPool<RenderableListItem>);
  return info;
}
template <>
const rt::ClassInfo& ListItemPool<EntityListItem>::staticClass() {
  static const rt::ClassInfo& info = rt::buildClass<ListItemPool<EntityListItem>>(
      "q3d.core.data.EntityListItemPool", &rt::Object::staticClass(), &describeListItemPool<EntityListItem>);
  return info;
}

namespace {
// The registrars receive the accessor function, not the record. The names here must match those
// given to buildClass above.
const rt::ClassRegistrar renderableListItemPoolRegistrar("q3d.core.data.RenderableListItemPool",
                                                         &ListItemPool<RenderableListItem>::staticClass);
const rt::ClassRegistrar entityListItemPoolRegistrar("q3d.core.data.EntityListItemPool",
                                                     &ListItemPool<EntityListItem>::staticClass);
}  // namespace

}  // namespace q3d::core::data
