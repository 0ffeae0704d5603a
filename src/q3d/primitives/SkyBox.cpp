/*
 * Makes a sky box entity from a cube texture: a fixed cube of eight shared corners, drawn with a
 * material the box creates for itself. The constructor sets up material, geometry and bounds once,
 * and the material cannot be replaced afterwards. The binding also exposes the calls renderers
 * make on a renderable, so scripts can reach them by name.
 */
#include "q3d/primitives/SkyBox.h"

#include "q3d/animators/IAnimator.h"
#include "q3d/bounds/NullBounds.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/partition/EntityNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/entities/Entity.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/textures/CubeTextureBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"

namespace q3d::primitives {

SkyBox::SkyBox(const std::shared_ptr<textures::CubeTextureBase>& cubeMap)
    : _uvTransform(std::make_shared<nme::geom::Matrix>()), _uvTransform2(std::make_shared<nme::geom::Matrix>()) {
  // Assigned straight to the field, because set_material raises for any value.
  _material = std::make_shared<materials::SkyBoxMaterial>(cubeMap);
  // The material is given a raw pointer to this box, so the destructor must take it back.
  _material->addOwner(this);
  _geometry = std::make_shared<core::base::SubGeometry>();
  buildGeometry(*_geometry);
  // The entity's constructor asked the base for its bounds.
  set_bounds(getDefaultBoundingVolume());
}

SkyBox::~SkyBox() {
  if (_material) _material->removeOwner(this);
}

SkyBox::MaterialPtr SkyBox::set_material(const MaterialPtr&) {
  nme::errors::Error::raise(std::make_shared<errors::AbstractMethodError>("Unsupported method!"));
}

// The cube spans -1 to 1 on each axis and carries positions only, which lets three faces share a
// corner: 8 vertices and 12 triangles. The triangles are wound to face inwards, towards a camera
// inside the box, so reordering the indices would turn faces away from it.
void SkyBox::buildGeometry(core::base::SubGeometry& target) {
  target.updateVertexData(std::make_shared<std::vector<double>>(std::vector<double>{
      -1, 1, -1, 1, 1, -1, 1, 1, 1, -1, 1, 1, -1, -1, -1, 1, -1, -1, 1, -1, 1, -1, -1, 1}));
  target.updateIndexData(std::make_shared<std::vector<std::uint32_t>>(
      std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0, 6, 5, 4, 4, 7, 6, 2, 6, 7, 7, 3, 2,
                                 4, 5, 1, 1, 0, 4, 4, 0, 3, 3, 7, 4, 2, 1, 5, 5, 6, 2}));
}

core::partition::EntityNodePtr SkyBox::createEntityPartitionNode() {
  return std::make_shared<core::partition::SkyBoxNode>(this);
}

// A virtual call made in a base constructor does not reach this override, which is why the SkyBox
// constructor sets the bounds again itself.
SkyBox::BoundsPtr SkyBox::getDefaultBoundingVolume() { return std::make_shared<bounds::NullBounds>(); }

QN_REGISTER_CLASS(SkyBox, "q3d.primitives.SkyBox", entities::Entity) {
  using T = SkyBox;
  c.ctor<std::shared_ptr<textures::CubeTextureBase>>(rt::declared);
  // Reading works as usual, but a script's assignment ends in set_material and raises the same
  // error as in C++.
  c.propFn(
      "material", [](rt::Object* o) { return rt::Dynamic::fromObject(static_cast<T*>(o)->get_material()); },
      [](rt::Object* o, const rt::Dynamic& v) {
        static_cast<T*>(o)->set_material(v.as<materials::MaterialBase>());
        return v;
      });
  c.prop("castsShadows", &T::get_castsShadows);
  c.prop("uvTransform", &T::get_uvTransform);
  c.prop("uvTransform2", &T::get_uvTransform2);
  c.prop("numVertices", &T::get_numVertices);
  c.prop("numTriangles", &T::get_numTriangles);
  c.prop("vertexStride", &T::get_vertexStride);
  c.prop("vertexOffset", &T::get_vertexOffset);
  c.prop("vertexNormalOffset", &T::get_vertexNormalOffset);
  c.prop("vertexTangentOffset", &T::get_vertexTangentOffset);
  c.method("activateVertexBuffer", &T::activateVertexBuffer);
  c.method("getIndexBuffer", &T::getIndexBuffer);
  // What a renderable answers, as the renderers ask it.
  c.method("get_animator", &T::get_animator);
  c.method("get_sourceEntity", &T::get_sourceEntity);
  c.method("getRenderSceneTransform", &T::getRenderSceneTransform);
  c.methodFn("get_indexData", 0, [](rt::Object* o, rt::DynamicArgs) -> rt::Dynamic {
    // A null list is answered with an empty Dynamic instead of being dereferenced.
    const core::base::IndexList data = static_cast<T*>(o)->get_indexData();
    return data ? rt::Conv<std::vector<std::uint32_t>>::to(*data) : rt::Dynamic();
  });
}

}  // namespace q3d::primitives
