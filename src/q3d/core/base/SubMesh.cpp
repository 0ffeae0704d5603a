/*
 * Joins one sub-geometry and its mesh into a drawable and exposes it to scripts. Transforms,
 * flags, bounds and the animator are asked of the mesh through parent(), so those calls need a
 * mesh link; the material needs it only while no own one is set. set_material keeps the material's
 * owner entry in step, and the destructor removes it. Both texture-coordinate matrices are made by
 * build(), which their getters reach when a dirty flag is up.
 */
#include "q3d/core/base/SubMesh.h"

#include "q3d/animators/IAnimator.h"
#include "q3d/animators/data/AnimationSubGeometry.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/MaterialBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::base {

SubMesh::SubMesh(ISubGeometryPtr subGeometry, entities::Mesh* parentMesh, MaterialPtr material)
    : _parentMesh(parentMesh), _subGeometry(std::move(subGeometry)) {
  // Goes through the setter so that a given material gets this sub-mesh as owner; null registers
  // nothing and leaves the mesh's material in use.
  set_material(material);
}

SubMesh::~SubMesh() {
  // The owner entry is a raw pointer to this object, so it has to go before the object does.
  if (_material) _material->removeOwner(this);
}

entities::Mesh& SubMesh::parent() const { return rt::deref(_parentMesh); }

SubMesh::MaterialPtr SubMesh::get_material() const { return _material ? _material : parent().get_material(); }

SubMesh::MaterialPtr SubMesh::set_material(const MaterialPtr& m) {
  // The old material must be released before the pointer to it is overwritten. Setting the same
  // material again removes the owner and adds it back.
  if (_material) _material->removeOwner(this);
  _material = m;
  if (_material) _material->addOwner(this);
  // Hands back the argument, not the effective material: after setting null this is null, while
  // get_material gives the mesh's.
  return m;
}

std::shared_ptr<animators::IAnimator> SubMesh::get_animator() const { return parent().get_animator(); }

const nme::geom::Matrix3DPtr& SubMesh::get_sceneTransform() { return parent().get_sceneTransform(); }
// The camera is ignored, so every camera gets the plain scene transform.
const nme::geom::Matrix3DPtr& SubMesh::getRenderSceneTransform(const std::shared_ptr<cameras::Camera3D>&) {
  return parent().get_sceneTransform();
}
const nme::geom::Matrix3DPtr& SubMesh::get_inverseSceneTransform() { return parent().get_inverseSceneTransform(); }
bool SubMesh::get_mouseEnabled() const {
  const auto& p = parent();
  return p.get_mouseEnabled() || p.get_ancestorsAllowMouseEnabled();
}
// Does not go through parent(), so a sub-mesh without a mesh answers null here.
entities::Entity* SubMesh::get_sourceEntity() const { return _parentMesh; }
bool SubMesh::get_castsShadows() const { return parent().get_castsShadows(); }
bool SubMesh::get_shaderPickingDetails() const { return parent().get_shaderPickingDetails(); }
std::shared_ptr<bounds::BoundingVolumeBase> SubMesh::get_bounds() const { return parent().get_bounds(); }
bool SubMesh::get_visible() const { return parent().get_visible(); }

nme::geom::MatrixPtr SubMesh::get_uvTransform() {
  if (_uvTransformDirty) updateUVTransform();
  return _uvTransform;
}

nme::geom::MatrixPtr SubMesh::get_uvTransform2() {
  if (_uvTransformDirty2) updateUVTransform2();
  return _uvTransform2;
}

// Matrix calls append, so a coordinate is rotated, then scaled, then offset, and the offset itself
// is not scaled. With su 2, ou 0.5 and no rotation, u 0.25 becomes 0.25 * 2 + 0.5 = 1.
void SubMesh::build(nme::geom::MatrixPtr& m, double rotation, double su, double sv, double ou, double ov) {
  if (!m) m = std::make_shared<nme::geom::Matrix>();
  // The matrix object is reused, so the last build is wiped first or the steps would pile up.
  // Whoever kept the pointer sees the new values.
  m->identity();
  if (rotation != 0) m->rotate(rotation);
  if (su != 1 || sv != 1) m->scale(su, sv);
  m->translate(ou, ov);
}

void SubMesh::updateUVTransform() {
  build(_uvTransform, _uvRotation, _scaleU, _scaleV, _offsetU, _offsetV);
  _uvTransformDirty = false;
}

void SubMesh::updateUVTransform2() {
  build(_uvTransform2, _uvRotation2, _scaleU2, _scaleV2, _offsetU2, _offsetV2);
  _uvTransformDirty2 = false;
}

// Lets go of the own material only: sub-geometry and mesh link stay, and get_material falls back
// to the mesh. A second call finds nothing to release.
void SubMesh::dispose() { set_material(nullptr); }

QN_REGISTER_CLASS(SubMesh, "q3d.core.base.SubMesh", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctorFn(
      [](rt::DynamicArgs a) -> std::shared_ptr<rt::Object> {
        auto sub = a.size() > 0 ? a[0].as<SubGeometryBase>() : nullptr;
        auto mesh = a.size() > 1 ? a[1].as<entities::Mesh>() : nullptr;
        auto material = a.size() > 2 ? a[2].as<materials::MaterialBase>() : nullptr;
        // Only the raw mesh pointer is passed on, so the sub-mesh does not keep the script's mesh
        // alive.
        return std::make_shared<SubMesh>(sub, mesh.get(), material);
      },
      3);
  // Reading may give the mesh's material, so writing back what was read makes it an own material.
  c.prop("material", &SubMesh::get_material, &SubMesh::set_material);
  c.prop("animator", &SubMesh::get_animator);
  c.prop("subGeometry", &SubMesh::get_subGeometry, &SubMesh::set_subGeometry);
  // Scripts get a shared pointer made from the raw one, or an empty value when there is no mesh.
  c.propFn("parentMesh", [](rt::Object* o) -> rt::Dynamic {
    auto* m = static_cast<SubMesh*>(o)->get_parentMesh();
    return m ? rt::Dynamic::fromObject(m->shared_from_this()) : rt::Dynamic();
  });
  c.propFn("sourceEntity", [](rt::Object* o) -> rt::Dynamic {
    auto* m = static_cast<SubMesh*>(o)->get_sourceEntity();
    return m ? rt::Dynamic::fromObject(m->shared_from_this()) : rt::Dynamic();
  });
  c.prop("sceneTransform", &SubMesh::get_sceneTransform);
  c.prop("inverseSceneTransform", &SubMesh::get_inverseSceneTransform);
  c.prop("mouseEnabled", &SubMesh::get_mouseEnabled);
  c.prop("castsShadows", &SubMesh::get_castsShadows);
  c.prop("shaderPickingDetails", &SubMesh::get_shaderPickingDetails);
  c.prop("uvTransform", &SubMesh::get_uvTransform);
  c.prop("uvTransform2", &SubMesh::get_uvTransform2);
  c.prop("bounds", &SubMesh::get_bounds);
  c.prop("visible", &SubMesh::get_visible);
  c.prop("numVertices", &SubMesh::get_numVertices);
  c.prop("numTriangles", &SubMesh::get_numTriangles);
  c.prop("vertexStride", &SubMesh::get_vertexStride);
  c.prop("UVStride", &SubMesh::get_UVStride);
  c.prop("vertexOffset", &SubMesh::get_vertexOffset);
  c.prop("vertexNormalOffset", &SubMesh::get_vertexNormalOffset);
  c.prop("vertexTangentOffset", &SubMesh::get_vertexTangentOffset);
  c.prop("UVOffset", &SubMesh::get_UVOffset);
  c.prop("offsetU", &SubMesh::get_offsetU, &SubMesh::set_offsetU);
  c.prop("offsetV", &SubMesh::get_offsetV, &SubMesh::set_offsetV);
  c.prop("scaleU", &SubMesh::get_scaleU, &SubMesh::set_scaleU);
  c.prop("scaleV", &SubMesh::get_scaleV, &SubMesh::set_scaleV);
  c.prop("uvRotation", &SubMesh::get_uvRotation, &SubMesh::set_uvRotation);
  c.prop("offsetU2", &SubMesh::get_offsetU2, &SubMesh::set_offsetU2);
  c.prop("offsetV2", &SubMesh::get_offsetV2, &SubMesh::set_offsetV2);
  c.prop("scaleU2", &SubMesh::get_scaleU2, &SubMesh::set_scaleU2);
  c.prop("scaleV2", &SubMesh::get_scaleV2, &SubMesh::set_scaleV2);
  c.prop("uvRotation2", &SubMesh::get_uvRotation2, &SubMesh::set_uvRotation2);
  c.field("animationSubGeometry", &SubMesh::animationSubGeometry);
  c.field("animatorSubGeometry", &SubMesh::animatorSubGeometry);
  c.method("activateVertexBuffer", &SubMesh::activateVertexBuffer);
  c.method("activateUVBuffer", &SubMesh::activateUVBuffer);
  c.method("activateSecondaryUVBuffer", &SubMesh::activateSecondaryUVBuffer);
  c.method("activateVertexNormalBuffer", &SubMesh::activateVertexNormalBuffer);
  c.method("activateVertexTangentBuffer", &SubMesh::activateVertexTangentBuffer);
  c.method("getIndexBuffer", &SubMesh::getIndexBuffer);
  c.method("updateUVTransform", &SubMesh::updateUVTransform);
  c.method("updateUVTransform2", &SubMesh::updateUVTransform2);
  c.method("dispose", &SubMesh::dispose);
  c.method("getRenderSceneTransform", &SubMesh::getRenderSceneTransform);
}

}  // namespace q3d::core::base
