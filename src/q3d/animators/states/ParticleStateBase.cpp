/*
 * Common ground of the particle states: it holds per-particle values, writes them into vertex data
 * on demand and offers a ready render step for nodes of one vector. Subclasses replace the values
 * through replaceDynamicProperties; the next setVectorRenderState for each vertex data then calls
 * updateDynamicProperties once, before binding.
 */
#include "q3d/animators/states/ParticleStateBase.h"

#include "q3d/animators/ParticleAnimator.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/base/SubGeometryBase.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/partition/NodeBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::states {

using data::ParticlePropertiesMode;

// The base class is initialised first and takes its copy of the pointer before the move empties
// the parameter.
ParticleStateBase::ParticleStateBase(const std::shared_ptr<ParticleAnimator>& animator,
                                     nodes::ParticleNodeBasePtr particleNode, bool needUpdateTime)
    : AnimationStateBase(animator, particleNode), _particleNode(std::move(particleNode)), _needUpdateTime(needUpdateTime) {}

void ParticleStateBase::setRenderState(const Stage3DProxyPtr&, core::base::IRenderable*, const SubGeometryPtr&, Cache&,
                                       const Camera3DPtr&) {}

void ParticleStateBase::updateDynamicProperties(const SubGeometryPtr& animationSubGeometry) {
  auto& target = rt::deref(animationSubGeometry);
  // Despite the set's name, membership means that this data already holds the present values.
  // Entries are weak and compared by owner, so they keep no data alive, and new data at a reused
  // address isn't mistaken for the old.
  _dynamicPropertiesDirty.insert(animationSubGeometry);
  const auto& node = rt::deref(_particleNode);
  const int count = node.get_dataLength() == 4 ? 4 : 3;
  const auto& records = rt::deref(target.animationParticles);
  std::size_t j = 0;
  for (std::size_t i = 0; i < _dynamicProperties.size(); ++i) {
    // Records must be sorted by index, as j only moves forward. Indices 0, 0, 1 give the first
    // value to two records and the second to the third; a record whose index has been passed would
    // stop all later writes. Records beyond the last value keep their old contents.
    while (j < records.size() && records[j]->index == static_cast<int>(i)) {
      const auto& value = rt::deref(_dynamicProperties[i]);
      const double v[] = {value.x, value.y, value.z, value.w};
      target.writeVertices(records[j]->startVertexIndex, records[j]->numVertices, node.dataOffset, v, count);
      ++j;
    }
  }
  target.invalidateBuffer();
}

void ParticleStateBase::replaceDynamicProperties(std::vector<nme::geom::Vector3DPtr> values) {
  _dynamicProperties = std::move(values);
  // Forgetting every data makes each one be rewritten at its next draw.
  _dynamicPropertiesDirty.clear();
}

void ParticleStateBase::setVectorRenderState(const Stage3DProxyPtr& stage3DProxy, const SubGeometryPtr& animationSubGeometry,
                                             Cache& animationRegisterCache, int parameterIndex,
                                             const nme::geom::Vector3DPtr& global) {
  const int mode = rt::deref(_particleNode).get_mode();
  // The write has to precede the activation below, so that the draw binds data already marked for
  // upload.
  if (mode == ParticlePropertiesMode::LOCAL_DYNAMIC && !_dynamicPropertiesDirty.count(animationSubGeometry))
    updateDynamicProperties(animationSubGeometry);
  const int index = animationRegisterCache.getRegisterIndex(_animationNode, parameterIndex);
  if (mode == ParticlePropertiesMode::GLOBAL) {
    // global is dereferenced in this mode only, so the other modes don't depend on it.
    const auto& v = rt::deref(global);
    animationRegisterCache.setVertexConst(index, v.x, v.y, v.z, 0);
  } else {
    rt::deref(animationSubGeometry)
        .activateVertexBuffer(index, _particleNode->dataOffset, stage3DProxy,
                              nme::display3D::Context3DVertexBufferFormat::FLOAT_3);
  }
}

QN_REGISTER_CLASS(ParticleStateBase, "q3d.animators.states.ParticleStateBase", AnimationStateBase) {
  c.ctor<std::shared_ptr<ParticleAnimator>, nodes::ParticleNodeBasePtr, bool>(nullptr, nullptr, rt::declared);
  c.prop("needUpdateTime", &ParticleStateBase::get_needUpdateTime);
  c.method("updateDynamicProperties", &ParticleStateBase::updateDynamicProperties);
  c.methodFn("setRenderState", 5, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    auto renderable = rt::arg(a, 1).as<rt::Object>();
    // The call is virtual, so a subclass's override runs. The renderable is an interface reached
    // by dynamic_cast, and an object of another type arrives as null.
    static_cast<ParticleStateBase*>(o)->setRenderState(
        rt::Conv<core::managers::Stage3DProxyPtr>::from(rt::arg(a, 0)), dynamic_cast<core::base::IRenderable*>(renderable.get()),
        rt::Conv<data::AnimationSubGeometryPtr>::from(rt::arg(a, 2)),
        rt::deref(rt::Conv<data::AnimationRegisterCachePtr>::from(rt::arg(a, 3))),
        rt::Conv<std::shared_ptr<cameras::Camera3D>>::from(rt::arg(a, 4)));
    return rt::Dynamic();
  });
}

}  // namespace q3d::animators::states
