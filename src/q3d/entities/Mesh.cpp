/*
 * Ties a geometry, a material and an optional animator to an entity, with sub-meshes built from
 * the geometry's parts in their order. Listeners on the geometry add and remove sub-meshes and
 * invalidate the bounds as it changes. The mesh signs on as owner with its material and animator
 * by raw pointer, so it has to sign off when either is replaced or the mesh goes. Picking takes
 * two steps: the inherited bounds test fills the local ray, then the collider tests the sub-meshes
 * one by one.
 */
#include "q3d/entities/Mesh.h"

#include "q3d/animators/IAnimator.h"
#include "q3d/animators/data/AnimationSubGeometry.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/partition/MeshNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/pick/IPickingCollider.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/events/GeometryEvent.h"
#include "q3d/materials/MaterialBase.h"
#include "q3d/materials/utils/DefaultMaterialManager.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::entities {

using core::base::SubMesh;
using events::GeometryEvent;

Mesh::Mesh(const GeometryPtr& geometry, const MaterialPtr& material) {
  // The listeners have to exist before set_geometry attaches them, and they are kept because
  // removal needs the same objects again.
  _onBoundsInvalid = nme::events::EventDispatcher::makeListener([this](GeometryEvent& e) { onGeometryBoundsInvalid(e); });
  _onSubGeometryAdded = nme::events::EventDispatcher::makeListener([this](GeometryEvent& e) { onSubGeometryAdded(e); });
  _onSubGeometryRemoved =
      nme::events::EventDispatcher::makeListener([this](GeometryEvent& e) { onSubGeometryRemoved(e.get_subGeometry()); });
  set_geometry(geometry);
  // Null arguments are replaced by an empty geometry and the default material.
  if (!_geometry) set_geometry(std::make_shared<core::base::Geometry>());
  set_material(material);
  if (!_material) set_material(materials::utils::DefaultMaterialManager::getDefaultMaterial(this));
}

Mesh::~Mesh() {
  if (_geometry) {
    // The listeners capture a raw this. A geometry shared with other meshes lives on and would
    // call into a destroyed mesh.
    _geometry->removeEventListener(GeometryEvent::BOUNDS_INVALID, _onBoundsInvalid);
    _geometry->removeEventListener(GeometryEvent::SUB_GEOMETRY_ADDED, _onSubGeometryAdded);
    _geometry->removeEventListener(GeometryEvent::SUB_GEOMETRY_REMOVED, _onSubGeometryRemoved);
  }
  // A sub-mesh may still have other holders, so its pointer back to the mesh is cleared.
  for (const auto& s : _subMeshes) s->set_parentMesh(nullptr);
  if (_material) _material->removeOwner(this);
  if (_animator) _animator->removeOwner(this);
}

// Setting the same geometry again is not a no-op: the sub-meshes are disposed and built anew,
// without materials of their own.
Mesh::GeometryPtr Mesh::set_geometry(const GeometryPtr& g) {
  if (_geometry) {
    _geometry->removeEventListener(GeometryEvent::BOUNDS_INVALID, _onBoundsInvalid);
    _geometry->removeEventListener(GeometryEvent::SUB_GEOMETRY_ADDED, _onSubGeometryAdded);
    _geometry->removeEventListener(GeometryEvent::SUB_GEOMETRY_REMOVED, _onSubGeometryRemoved);
    for (const auto& s : _subMeshes) {
      s->dispose();
      s->set_parentMesh(nullptr);
    }
    _subMeshes.clear();
  }
  _geometry = g;
  if (_geometry) {
    _geometry->addEventListener(GeometryEvent::BOUNDS_INVALID, _onBoundsInvalid);
    _geometry->addEventListener(GeometryEvent::SUB_GEOMETRY_ADDED, _onSubGeometryAdded);
    _geometry->addEventListener(GeometryEvent::SUB_GEOMETRY_REMOVED, _onSubGeometryRemoved);
    // A copy of the list, so the loop holds even if the geometry's own list changes meanwhile.
    const auto subs = _geometry->get_subGeometries();
    for (const auto& s : subs) addSubMesh(s);
  }
  if (_material) {
    // Signing off and on again makes the material's addOwner run with the new geometry in place.
    _material->removeOwner(this);
    _material->addOwner(this);
  }
  return g;
}

const std::vector<core::base::SubMeshPtr>& Mesh::get_subMeshes() {
  // Validation comes first because any sub-geometry event it sets off changes the list returned
  // below.
  rt::deref(_geometry).validate();
  return _subMeshes;
}

Mesh::MaterialPtr Mesh::set_material(const MaterialPtr& m) {
  if (m == _material) return m;
  if (_material) _material->removeOwner(this);
  _material = m;
  if (_material) _material->addOwner(this);
  return m;
}

void Mesh::reRegisterMaterials() {
  // The local copy keeps the material alive while the field is null. The detour through null is
  // needed because set_material returns at once for an unchanged material.
  auto material = _material;
  set_material(nullptr);
  set_material(material);
  for (const auto& s : _subMeshes) {
    if (auto own = s->ownMaterial()) {
      s->set_material(nullptr);
      s->set_material(own);
    }
  }
}

animators::IAnimatorPtr Mesh::set_animator(const animators::IAnimatorPtr& a) {
  if (_animator) _animator->removeOwner(this);
  _animator = a;
  // The field already holds the new animator here, so materials that look at the mesh while
  // registering find the new one.
  reRegisterMaterials();
  if (_animator) _animator->addOwner(this);
  return a;
}

void Mesh::addSubMesh(const core::base::ISubGeometryPtr& subGeometry) {
  auto sub = std::make_shared<SubMesh>(subGeometry, this, nullptr);
  // The size before the push is the new index: the third sub-mesh gets 2.
  sub->set_index(static_cast<int>(_subMeshes.size()));
  _subMeshes.push_back(std::move(sub));
  invalidateBounds();
}

core::base::SubMeshPtr Mesh::getSubMeshForSubGeometry(const core::base::ISubGeometryPtr& subGeometry) {
  const auto& subs = rt::deref(_geometry).get_subGeometries();
  for (std::size_t i = 0; i < subs.size(); ++i) {
    // Relies on both lists having the same order. A position past the end of _subMeshes gives
    // null, as does a part the geometry does not have.
    if (subs[i] == subGeometry) return i < _subMeshes.size() ? _subMeshes[i] : nullptr;
  }
  return nullptr;
}

void Mesh::onGeometryBoundsInvalid(GeometryEvent&) { invalidateBounds(); }

void Mesh::onSubGeometryAdded(GeometryEvent& event) { addSubMesh(event.get_subGeometry()); }

void Mesh::onSubGeometryRemoved(const core::base::ISubGeometryPtr& subGeometry) {
  for (std::size_t i = 0; i < _subMeshes.size(); ++i) {
    if (_subMeshes[i]->get_subGeometry() != subGeometry) continue;
    // Holds the sub-mesh past the erase. Only the first match is removed, and an unknown
    // sub-geometry changes nothing.
    auto gone = _subMeshes[i];
    gone->dispose();
    gone->set_parentMesh(nullptr);
    _subMeshes.erase(_subMeshes.begin() + static_cast<long>(i));
    // The indices must match the positions again: with 0 to 3 and 1 removed, the old 2 and 3
    // become 1 and 2.
    for (std::size_t j = i; j < _subMeshes.size(); ++j) _subMeshes[j]->set_index(static_cast<int>(j));
    return;
  }
}

void Mesh::clearAnimationGeometry() {
  for (const auto& s : _subMeshes) s->animationSubGeometry.reset();
}

void Mesh::bakeTransformations() {
  // This changes the geometry itself, so other meshes that share it get the moved vertices too.
  rt::deref(_geometry).applyTransformation(get_transform());
  // The baked placement is in the vertices now: the object itself goes back
  // to rest, so that nothing is applied twice.
  set_x(0);
  set_y(0);
  set_z(0);
  set_rotationX(0);
  set_rotationY(0);
  set_rotationZ(0);
  set_scaleX(1);
  set_scaleY(1);
  set_scaleZ(1);
  invalidateTransform();
}

void Mesh::updateBounds() {
  // Fits the volume already in place, so the kind chosen through set_bounds is kept.
  _bounds->fromGeometry(_geometry);
  _boundsInvalid = false;
}

// The node gets a raw pointer to the mesh; the Entity destructor detaches it.
core::partition::EntityNodePtr Mesh::createEntityPartitionNode() { return std::make_shared<core::partition::MeshNode>(this); }

bool Mesh::collidesBefore(double shortestCollisionDistance, bool findClosest) {
  auto& collider = rt::deref(_pickingCollider);
  auto& vo = *get_pickingCollisionVO();
  // The local ray comes from the record, so isIntersectingRay must have accepted the same ray
  // beforehand. The mesh also needs a collider by now.
  collider.setLocalRay(vo.localRayPosition, vo.localRayDirection);
  vo.renderable = nullptr;
  for (const auto& s : _subMeshes) {
    if (collider.testSubMeshCollision(*s, vo, shortestCollisionDistance)) {
      // A hit becomes the new limit: starting from 50, a hit at 30 means the next sub-mesh is
      // tested against 30. Without findClosest the first hit ends the search.
      shortestCollisionDistance = vo.rayEntryDistance;
      vo.renderable = s.get();
      if (!findClosest) return true;
    }
  }
  return vo.renderable != nullptr;
}

void Mesh::dispose() {
  ObjectContainer3D::dispose();
  // The material goes first: with none set, set_geometry does not sign the mesh on as owner again.
  // set_geometry then disposes the sub-meshes and detaches the listeners.
  set_material(nullptr);
  set_geometry(nullptr);
  // The animator no longer drives a mesh that is gone.
  if (_animator) _animator->removeOwner(this);
}

void Mesh::disposeWithAnimatorAndChildren() {
  disposeWithChildren();
  // dispose leaves the _animator pointer set, so the animator can still be reached here.
  if (_animator) _animator->dispose();
}

std::shared_ptr<core::base::Object3D> Mesh::clone() {
  // Geometry and material are shared with the copy, while bounds, children and animator are
  // cloned.
  auto copy = std::make_shared<Mesh>(_geometry, _material);
  copy->set_transform(get_transform());
  copy->set_pivotPoint(get_pivotPoint());
  copy->set_partition(_explicitPartition);
  // A clone, because the copy refits its volume in place and would otherwise alter the original's.
  copy->set_bounds(_bounds->clone());
  copy->set_name(get_name());
  copy->_castsShadows = _castsShadows;
  copy->_shareAnimationGeometry = _shareAnimationGeometry;
  copy->set_mouseEnabled(get_mouseEnabled());
  copy->set_mouseChildren(get_mouseChildren());
  copy->extra = extra;
  // Own materials of the sub-meshes register the copy's sub-meshes too.
  for (std::size_t i = 0; i < _subMeshes.size() && i < copy->_subMeshes.size(); ++i)
    copy->_subMeshes[i]->set_material(_subMeshes[i]->ownMaterial());
  const int n = get_numChildren();
  for (int i = 0; i < n; ++i) {
    // clone returns the base type, but only a container can be added as a child; any other result
    // raises.
    auto c = std::dynamic_pointer_cast<ObjectContainer3D>(_children[static_cast<std::size_t>(i)]->clone());
    if (!c) rt::throwInvalidCast();
    copy->addChild(c);
  }
  // Comes last, since set_animator registers the materials anew and so takes in those just given
  // to the copy's sub-meshes.
  if (_animator) copy->set_animator(_animator->clone());
  return copy;
}

QN_REGISTER_CLASS(Mesh, "q3d.entities.Mesh", Entity) {
  c.ctor<Mesh::GeometryPtr, Mesh::MaterialPtr>(rt::declared, rt::declared);
  c.prop("geometry", &Mesh::get_geometry, &Mesh::set_geometry);
  c.prop("subMeshes", &Mesh::get_subMeshes);
  c.prop("material", &Mesh::get_material, &Mesh::set_material);
  c.prop("animator", &Mesh::get_animator, &Mesh::set_animator);
  c.prop("castsShadows", &Mesh::get_castsShadows, &Mesh::set_castsShadows);
  c.prop("shareAnimationGeometry", &Mesh::get_shareAnimationGeometry, &Mesh::set_shareAnimationGeometry);
  c.method("addSubMesh", &Mesh::addSubMesh);
  c.method("getSubMeshForSubGeometry", &Mesh::getSubMeshForSubGeometry);
  c.method("clearAnimationGeometry", &Mesh::clearAnimationGeometry);
  c.method("bakeTransformations", &Mesh::bakeTransformations);
  c.method("disposeWithAnimatorAndChildren", &Mesh::disposeWithAnimatorAndChildren);
  c.method("collidesBefore", &Mesh::collidesBefore);
  // Members the subclasses use, reachable by name too.
  struct Reach : Mesh {
    using Mesh::onGeometryBoundsInvalid;
    using Mesh::onSubGeometryAdded;
    using Mesh::onSubGeometryRemoved;
  };
  c.method("onSubGeometryRemoved", &Reach::onSubGeometryRemoved);
  // These two handlers take the event by reference and are bound through rt::bindMethod; the
  // removal handler takes a sub-geometry pointer and is bound directly.
  rt::bindMethod(c, "onGeometryBoundsInvalid", &Reach::onGeometryBoundsInvalid);
  rt::bindMethod(c, "onSubGeometryAdded", &Reach::onSubGeometryAdded);
}

}  // namespace q3d::entities
