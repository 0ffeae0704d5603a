/*
 * Plays a particle set by holding one state per node and feeding those states time and draw calls.
 * Making an animator sorts the states into lists: those that read the set's vertex data, those
 * that read the animator's own, and those that need the time. At a draw, missing vertex data is
 * made first, then the states run and fill the register cache, and last the cache's constants are
 * uploaded. The set must have been activated for the pass by then, because the cache is read from
 * it.
 */
#include "q3d/animators/ParticleAnimator.h"

#include "nme/display3D/Context3D.h"
#include "nme/errors/Error.h"
#include "q3d/animators/AnimationTime.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/entities/Mesh.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators {

using nme::display3D::Context3DProgramType;

std::shared_ptr<ParticleAnimator> ParticleAnimator::create(const ParticleAnimationSetPtr& particleAnimationSet) {
  auto animator = std::make_shared<ParticleAnimator>(Key{}, particleAnimationSet);
  // The states are made in a second step, once a shared_ptr owns the animator. Inside the
  // constructor shared_from_this would not work yet.
  animator->makeStates();
  return animator;
}

ParticleAnimator::ParticleAnimator(Key, const ParticleAnimationSetPtr& particleAnimationSet)
    : AnimatorBase(particleAnimationSet), _particleAnimationSet(particleAnimationSet) {}

void ParticleAnimator::makeStates() {
  // A copy of the list, so the loop stays valid should the set's nodes change while the states are
  // made.
  const auto nodes = rt::deref(_particleAnimationSet).get_particleNodes();
  for (const auto& node : nodes) {
    auto state = std::dynamic_pointer_cast<states::ParticleStateBase>(getAnimationState(node));
    if (!state) rt::throwInvalidCast();
    if (node->get_mode() == data::ParticlePropertiesMode::LOCAL_DYNAMIC) {
      _animatorParticleStates.push_back(state);
      // The offset is written to the node, which all animators of the set share. Dynamic nodes of
      // lengths 3 and 4 get offsets 0 and 3, for a record 7 long.
      node->dataOffset = _totalLenOfOneVertex;
      _totalLenOfOneVertex += node->get_dataLength();
    } else {
      _animationParticleStates.push_back(state);
    }
    if (state->get_needUpdateTime()) _timeParticleStates.push_back(state);
  }
}

// The two register offsets passed in are not used: the cache already holds the ones its program
// was generated with.
void ParticleAnimator::setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy,
                                      core::base::IRenderable* renderable, int, int,
                                      const std::shared_ptr<cameras::Camera3D>& camera) {
  // Holds its own reference, because the preparation below calls a script function that could
  // replace the set's member.
  const auto cache = _particleAnimationSet->animationRegisterCache;
  auto* subMesh = dynamic_cast<core::base::SubMesh*>(renderable);
  if (!subMesh) nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Must be subMesh"));
  if (!subMesh->animationSubGeometry) {
    auto& mesh = rt::deref(subMesh->get_parentMesh());
    // Prepares all sub-meshes of the parent mesh at once, so its other sub-meshes find their data
    // ready.
    _particleAnimationSet->generateAnimationSubGeometries(std::static_pointer_cast<entities::Mesh>(mesh.shared_from_this()));
  }
  auto& registers = rt::deref(cache);
  for (const auto& state : _animationParticleStates)
    state->setRenderState(stage3DProxy, renderable, subMesh->animationSubGeometry, registers, camera);
  // Comes after the set's data is in place, since the animator's data takes over its particle
  // records.
  if (!subMesh->animatorSubGeometry && !_animatorParticleStates.empty()) generateAnimatorSubGeometry(*subMesh);
  for (const auto& state : _animatorParticleStates)
    state->setRenderState(stage3DProxy, renderable, subMesh->animatorSubGeometry, registers, camera);
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  // Has to follow both state loops, as the states receive this cache to put their values in. An
  // upload before them would send the values of an earlier draw.
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, registers.get_vertexConstantOffset(),
                                        registers.vertexConstantData, registers.get_numVertexConstant());
  if (registers.get_numFragmentConstant() > 0)
    context.setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, registers.get_fragmentConstantOffset(),
                                          registers.fragmentConstantData, registers.get_numFragmentConstant());
}

void ParticleAnimator::generateAnimatorSubGeometry(core::base::SubMesh& subMesh) {
  const auto& g = subMesh.get_subGeometry();
  auto made = std::make_shared<data::AnimationSubGeometry>();
  // The map keeps the data within reach of dispose. An entry under the same address is replaced.
  _animatorSubGeometries[g.get()] = Owned{g, made};
  subMesh.animatorSubGeometry = made;
  made->createVertexData(rt::deref(g).get_numVertices(), _totalLenOfOneVertex);
  // The particle records of the set's data say where each particle's vertices are.
  made->animationParticles = rt::deref(subMesh.animationSubGeometry).animationParticles;
}

void ParticleAnimator::start() {
  AnimatorBase::start();
  // The current absolute time becomes the states' zero point: at 5000 they get the offset 5000 and
  // so begin again from 0.
  for (const auto& state : _timeParticleStates) state->offset(_absoluteTime);
}

void ParticleAnimator::updateDeltaTime(int dt) {
  // The base version is not called; the time goes straight to the states that asked for it.
  _absoluteTime = addTime(_absoluteTime, dt);
  for (const auto& state : _timeParticleStates) state->update(_absoluteTime);
}

void ParticleAnimator::resetTime(int offset) {
  // At an absolute time of 5000, an offset of 200 moves the zero point to 5200, so the states
  // stand at -200.
  for (const auto& state : _timeParticleStates) state->offset(addTime(_absoluteTime, offset));
  update(_time);
}

// The clone shares the set but gets states and vertex data of its own.
std::shared_ptr<IAnimator> ParticleAnimator::clone() { return create(_particleAnimationSet); }

void ParticleAnimator::dispose() {
  for (auto& [key, owned] : _animatorSubGeometries) owned.data->dispose();
  AnimatorBase::dispose();
}

QN_REGISTER_CLASS(ParticleAnimator, "q3d.animators.ParticleAnimator", AnimatorBase) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return ParticleAnimator::create(rt::Conv<ParticleAnimationSetPtr>::from(rt::arg(a, 0)));
      },
      1);
  c.prop("totalLenOfOneVertex", &ParticleAnimator::get_totalLenOfOneVertex);
  c.methodFn("resetTime", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<ParticleAnimator*>(o)->resetTime(rt::argOr<int>(a, 0, 0));
    return rt::Dynamic();
  });
  c.methodFn("generateAnimatorSubGeometry", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<ParticleAnimator*>(o)->generateAnimatorSubGeometry(
        rt::deref(rt::Conv<core::base::SubMeshPtr>::from(rt::arg(a, 0))));
    return rt::Dynamic();
  });
}

}  // namespace q3d::animators
