/*
 * Builds one rotation matrix per draw that turns an object's particles towards the camera. With an
 * axis, the matrix comes from the axis and the direction to the camera; without one, from the
 * object's rotation in camera space. Both branches leave a rotation whose inverse is appended
 * before the upload.
 */
#include "q3d/animators/states/ParticleBillboardState.h"

#include "q3d/animators/ParticleAnimator.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/base/SubGeometryBase.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/math/MathConsts.h"
#include "rt/Bind.h"

namespace q3d::animators::states {

using core::math::MathConsts;

namespace {
constexpr int AXIS_ANGLE = 0;
}  // namespace

ParticleBillboardState::ParticleBillboardState(const std::shared_ptr<ParticleAnimator>& animator,
                                               const nodes::ParticleBillboardNodePtr& particleBillboardNode)
    : ParticleStateBase(animator, particleBillboardNode) {
  // Goes through the setter so that the node's own axis is not normalised.
  set_billboardAxis(rt::deref(particleBillboardNode)._billboardAxis);
}

nme::geom::Vector3DPtr ParticleBillboardState::set_billboardAxis(const nme::geom::Vector3DPtr& value) {
  if (value) {
    _billboardAxis = value->clone();
    _billboardAxis->normalize();
  } else {
    _billboardAxis = nullptr;
  }
  // Returns the caller's vector, not the stored copy; later edits to it have no effect until it is
  // set again.
  return value;
}

void ParticleBillboardState::setRenderState(const Stage3DProxyPtr&, core::base::IRenderable* renderable,
                                            const SubGeometryPtr&, Cache& animationRegisterCache,
                                            const Camera3DPtr& camera) {
  const auto& sceneTransform = rt::deref(renderable).get_sceneTransform();
  auto& view = rt::deref(camera);
  nme::geom::Vector3DPtr rotation;
  if (_billboardAxis) {
    // The object's position is used, not each particle's, so its particles share one orientation.
    const auto pos = rt::deref(sceneTransform).get_position();
    auto look = view.get_sceneTransform()->get_position()->subtract(pos);
    auto right = look->crossProduct(_billboardAxis);
    right->normalize();
    // Recomputed to be at right angles to the axis. With axis (0,1,0) and look (0,3,4), right is
    // (-1,0,0) and look becomes (0,0,1), without its vertical part.
    look = _billboardAxis->crossProduct(right);
    look->normalize();
    _matrix->copyFrom(sceneTransform);
    // The rotation must be read before the columns are overwritten.
    rotation = _matrix->decompose(AXIS_ANGLE)[1];
    _matrix->copyColumnFrom(0, right);
    _matrix->copyColumnFrom(1, _billboardAxis);
    _matrix->copyColumnFrom(2, look);
    _matrix->copyColumnFrom(3, pos);
  } else {
    _matrix->copyFrom(sceneTransform);
    _matrix->append(view.get_inverseSceneTransform());
    rotation = _matrix->decompose(AXIS_ANGLE)[1];
    // The combined transform served just to find the rotation, so the result starts from identity.
    _matrix->identity();
  }
  // The negated angle undoes the rotation found above. decompose gives it in radians in w and
  // appendRotation takes degrees: pi/2 becomes -90.
  _matrix->appendRotation(-rotation->w * MathConsts::RADIANS_TO_DEGREES, rotation);
  animationRegisterCache.setVertexConstFromMatrix(
      animationRegisterCache.getRegisterIndex(_animationNode, nodes::ParticleBillboardNode::MATRIX_INDEX), _matrix);
}

QN_REGISTER_CLASS(ParticleBillboardState, "q3d.animators.states.ParticleBillboardState", ParticleStateBase) {
  c.ctor<std::shared_ptr<ParticleAnimator>, nodes::ParticleBillboardNodePtr>(nullptr, nullptr);
  c.prop("billboardAxis", &ParticleBillboardState::get_billboardAxis, &ParticleBillboardState::set_billboardAxis);
  c.field("_matrix", &ParticleBillboardState::_matrix, rt::notNull);
  c.field("_billboardAxis", &ParticleBillboardState::_billboardAxis, rt::notNull);
}

}  // namespace q3d::animators::states
