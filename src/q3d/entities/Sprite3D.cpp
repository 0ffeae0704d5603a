/*
 * Draws a flat picture that takes the camera's rotation, using one unit quad shared by all
 * sprites. The size is not in the vertices but in the matrices: updateTransform puts it in the
 * local one, getRenderSceneTransform in the one used for drawing. The latter also remembers the
 * camera, which collidesBefore needs to turn its test quad the same way. Picking therefore finds
 * nothing until the sprite has a camera and a picking collider.
 */
#include "q3d/entities/Sprite3D.h"

#include <cmath>

#include "q3d/animators/IAnimator.h"
#include "q3d/bounds/AxisAlignedBoundingBox.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/math/Matrix3DUtils.h"
#include "q3d/core/partition/EntityNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/pick/IPickingCollider.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/materials/MaterialBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::entities {

namespace {

core::base::FloatList list(std::initializer_list<double> values) { return std::make_shared<std::vector<double>>(values); }

// NaN counts as a change.
bool differs(double a, double b) { return !(a == b); }

// The quad the picking collider tests: it belongs to no mesh, so it has
// neither material (the test is one-sided) nor animator.
class PickingQuad : public core::base::SubMesh {
 public:
  using SubMesh::SubMesh;
  MaterialPtr get_material() const override { return nullptr; }
  std::shared_ptr<animators::IAnimator> get_animator() const override { return nullptr; }
};

}  // namespace

// Built once, on the first call, and then shared. The corners run from top left (-0.5, 0.5) with
// UV 0, 0 round to bottom left, forming triangles 0, 1, 2 and 0, 2, 3, with normals along -z.
const core::base::SubGeometryPtr& Sprite3D::sharedGeometry() {
  static const core::base::SubGeometryPtr quad = [] {
    auto g = std::make_shared<core::base::SubGeometry>();
    g->updateVertexData(list({-0.5, 0.5, 0, 0.5, 0.5, 0, 0.5, -0.5, 0, -0.5, -0.5, 0}));
    g->updateUVData(list({0, 0, 1, 0, 1, 1, 0, 1}));
    g->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::initializer_list<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    g->updateVertexTangentData(list({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
    g->updateVertexNormalData(list({0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}));
    return g;
  }();
  return quad;
}

Sprite3D::Sprite3D(const MaterialPtr& material, double width, double height)
    : _spriteMatrix(std::make_shared<nme::geom::Matrix3D>()), _width(width), _height(height) {
  // Two separate volumes, since local and world bounds hold different extents.
  _bounds = Sprite3D::getDefaultBoundingVolume();
  _worldBounds = Sprite3D::getDefaultBoundingVolume();
  set_material(material);
  sharedGeometry();
}

Sprite3D::~Sprite3D() {
  if (_material) _material->removeOwner(this);
}

// The width is a factor of the local matrix, so a change must invalidate the transform. NaN
// differs even from itself and invalidates on each call.
double Sprite3D::set_width(double v) {
  if (differs(v, _width)) {
    _width = v;
    invalidateTransform();
  }
  return v;
}

double Sprite3D::set_height(double v) {
  if (differs(v, _height)) {
    _height = v;
    invalidateTransform();
  }
  return v;
}

Sprite3D::MaterialPtr Sprite3D::set_material(const MaterialPtr& m) {
  if (m == _material) return m;
  if (_material) _material->removeOwner(this);
  _material = m;
  if (_material) _material->addOwner(this);
  return m;
}

// The larger of width and height; the width when it is NaN.
double Sprite3D::depthScale() const { return std::isnan(_width) || _height < _width ? _width : _height; }

// Relies on Entity's update to set _localM afresh first; otherwise the sizes would multiply up
// from call to call. Size 100 by 50 scales the three axis columns by 100, 50 and 100, while
// entries 12 to 15, with the position, stay as they are.
void Sprite3D::updateTransform() {
  Entity::updateTransform();
  const double scale[3] = {_width, _height, depthScale()};
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 4; ++row) _localM[column * 4 + row] *= scale[column];
}

const nme::geom::Matrix3DPtr& Sprite3D::getRenderSceneTransform(const std::shared_ptr<cameras::Camera3D>& camera) {
  _camera = camera;
  // decompose gives position, rotation and scale. The camera's rotation is kept, the position
  // becomes the sprite's, and x and y scale become its size: width 100 with scaleX 2 gives 200.
  auto components = rt::deref(rt::deref(camera).get_sceneTransform()).decompose();
  const auto& position = *get_scenePosition();
  components[0]->x = position.x;
  components[0]->y = position.y;
  components[0]->z = position.z;
  components[2]->x = _width * get_scaleX();
  components[2]->y = _height * get_scaleY();
  _spriteMatrix->recompose(components);
  // The same matrix object is rewritten on each call, so a caller that keeps it sees the values
  // for the latest camera.
  return _spriteMatrix;
}

// This and the other buffer methods hand over the shared quad's buffers, which are the same for
// sprites of different sizes.
void Sprite3D::activateVertexBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) {
  sharedGeometry()->activateVertexBuffer(index, proxy);
}
void Sprite3D::activateUVBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) {
  sharedGeometry()->activateUVBuffer(index, proxy);
}
void Sprite3D::activateSecondaryUVBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) {
  sharedGeometry()->activateSecondaryUVBuffer(index, proxy);
}
void Sprite3D::activateVertexNormalBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) {
  sharedGeometry()->activateVertexNormalBuffer(index, proxy);
}
void Sprite3D::activateVertexTangentBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) {
  sharedGeometry()->activateVertexTangentBuffer(index, proxy);
}
nme::display3D::IndexBuffer3DPtr Sprite3D::getIndexBuffer(const core::managers::Stage3DProxyPtr& proxy) {
  return sharedGeometry()->getIndexBuffer(proxy);
}

// The test quad and its matrix are made only when a collider is set. A null one leaves them in
// place, and collidesBefore checks the collider as well.
core::pick::IPickingColliderPtr Sprite3D::set_pickingCollider(const core::pick::IPickingColliderPtr& v) {
  Entity::set_pickingCollider(v);
  if (v) {
    _pickingSubMesh = std::make_shared<PickingQuad>(sharedGeometry(), nullptr, nullptr);
    _pickingTransform = std::make_shared<nme::geom::Matrix3D>();
  }
  return v;
}

// The second argument is not used: a single flat quad has no closer hit to look for.
bool Sprite3D::collidesBefore(double shortestCollisionDistance, bool) {
  const auto camera = _camera.lock();
  if (!camera || !_pickingCollider || !_pickingSubMesh || !_pickingCollisionVO) return false;
  // The camera's rotation alone, undone, then the sprite's size and place.
  auto view = rt::deref(camera->get_inverseSceneTransform()).clone();
  // A pure rotation's inverse is its transpose, so transposing the inverse view gives the camera's
  // rotation back. The view's translation lands in entries 3, 7 and 11, which are cleared with 12
  // to 14.
  view->transpose();
  auto raw = core::math::Matrix3DUtils::get_RAW_DATA_CONTAINER();
  view->copyRawDataTo(raw);
  for (int i : {3, 7, 11, 12, 13, 14}) raw[static_cast<std::size_t>(i)] = 0;
  _pickingTransform->copyRawDataFrom(raw);
  // Size applies first, then rotation, then place; the inverse takes a scene ray into the unit
  // quad. For width 100, a point 50 to the camera's right of the centre lands at x = 0.5, the
  // quad's edge.
  _pickingTransform->prependScale(_width, _height, depthScale());
  const auto& position = *get_scenePosition();
  _pickingTransform->appendTranslation(position.x, position.y, position.z);
  _pickingTransform->invert();

  auto& vo = *_pickingCollisionVO;
  // The position takes the full matrix, but the direction must skip the translation, or it would
  // change with the sprite's place.
  _pickingCollider->setLocalRay(_pickingTransform->transformVector(rt::deref(vo.rayPosition).clone()),
                                _pickingTransform->deltaTransformVector(rt::deref(vo.rayDirection).clone()));
  // Cleared first, so that a miss returns false even when an earlier test left a renderable here.
  vo.renderable = nullptr;
  if (_pickingCollider->testSubMeshCollision(*_pickingSubMesh, vo, shortestCollisionDistance))
    vo.renderable = _pickingSubMesh.get();
  return vo.renderable != nullptr;
}

core::partition::EntityNodePtr Sprite3D::createEntityPartitionNode() {
  return std::make_shared<core::partition::RenderableNode>(this);
}

Sprite3D::BoundsPtr Sprite3D::getDefaultBoundingVolume() { return std::make_shared<bounds::AxisAlignedBoundingBox>(); }

// Fixed at one unit because the local matrix already carries the size: with width 200, x reaches
// from -100 to 100 once transformed.
void Sprite3D::updateBounds() {
  _bounds->fromExtremes(-0.5, -0.5, -0.5, 0.5, 0.5, 0.5);
  _boundsInvalid = false;
}

QN_REGISTER_CLASS(Sprite3D, "q3d.entities.Sprite3D", Entity) {
  c.ctor<Sprite3D::MaterialPtr, double, double>(rt::declared, Sprite3D::DEFAULT_SIZE, Sprite3D::DEFAULT_SIZE);
  c.prop("width", &Sprite3D::get_width, &Sprite3D::set_width);
  c.prop("height", &Sprite3D::get_height, &Sprite3D::set_height);
  c.prop("material", &Sprite3D::get_material, &Sprite3D::set_material);
  c.prop("animator", &Sprite3D::get_animator);
  c.prop("castsShadows", &Sprite3D::get_castsShadows);
  c.propFn("sourceEntity", [](rt::Object* o) { return o->self(); });
  c.prop("numTriangles", &Sprite3D::get_numTriangles);
  c.prop("numVertices", &Sprite3D::get_numVertices);
  c.propFn("uvTransform", [](rt::Object*) { return rt::Dynamic(); });
  c.propFn("uvTransform2", [](rt::Object*) { return rt::Dynamic(); });
  // The data properties read the shared quad, so width and height do not show in them: x stays at
  // -0.5 or 0.5.
  c.propFn("vertexData", [](rt::Object*) { return rt::Conv<std::vector<double>>::to(*Sprite3D::sharedGeometry()->get_vertexData()); });
  c.propFn("indexData", [](rt::Object*) {
    return rt::Conv<std::vector<std::uint32_t>>::to(*Sprite3D::sharedGeometry()->get_indexData());
  });
  c.propFn("UVData", [](rt::Object*) { return rt::Conv<std::vector<double>>::to(*Sprite3D::sharedGeometry()->get_UVData()); });
  c.propFn("vertexNormalData", [](rt::Object*) {
    return rt::Conv<std::vector<double>>::to(*Sprite3D::sharedGeometry()->get_vertexNormalData());
  });
  c.propFn("vertexTangentData", [](rt::Object*) {
    return rt::Conv<std::vector<double>>::to(*Sprite3D::sharedGeometry()->get_vertexTangentData());
  });
  c.prop("vertexStride", &Sprite3D::get_vertexStride);
  c.prop("vertexOffset", &Sprite3D::get_vertexOffset);
  c.prop("vertexNormalOffset", &Sprite3D::get_vertexNormalOffset);
  c.prop("vertexTangentOffset", &Sprite3D::get_vertexTangentOffset);
  c.prop("_camera", &Sprite3D::get_camera, &Sprite3D::set_camera);
  c.method("getRenderSceneTransform", &Sprite3D::getRenderSceneTransform);
  c.method("activateVertexBuffer", &Sprite3D::activateVertexBuffer);
  c.method("getIndexBuffer", &Sprite3D::getIndexBuffer);
}

}  // namespace q3d::entities
