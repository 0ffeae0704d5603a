/*
 * Exposes the node base to the runtime by name. The stateClass property goes through a lambda so
 * that a node with no state class reads as an empty value.
 */
#include "q3d/animators/nodes/AnimationNodeBase.h"

#include "rt/Bind.h"

namespace q3d::animators::nodes {

QN_REGISTER_CLASS(AnimationNodeBase, "q3d.animators.nodes.AnimationNodeBase", library::assets::NamedAssetBase) {
  c.ctor<>();
  c.propFn("stateClass", [](rt::Object* o) {
    const rt::ClassInfo* cls = static_cast<AnimationNodeBase*>(o)->get_stateClass();
    return cls ? cls->value() : rt::Dynamic();
  });
  c.prop("assetType", &AnimationNodeBase::get_assetType);
  c.method("dispose", &AnimationNodeBase::dispose);
}

}  // namespace q3d::animators::nodes
