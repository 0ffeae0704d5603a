#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/geom/Vector3D.h"
#include "q3d/animators/IAnimator.h"
#include "q3d/animators/data/AnimationRegisterCache.h"
#include "q3d/animators/data/ParticleProperties.h"
#include "q3d/animators/nodes/AnimationNodeBase.h"
#include "rt/Error.h"

namespace q3d::materials::passes {
class MaterialPassBase;
}
namespace q3d::animators {
class ParticleAnimationSet;
}

namespace q3d::animators::nodes {

// One property of the particles of a particle animation set: its piece of
// the vertex program, where its values live (its mode), its place in the
// set's order (priority, lower first) and, for per-particle values, the
// floats it keeps in every vertex (`dataLength` of them from `dataOffset`
// of each vertex record). `oneData` is scratch space for the one particle
// being prepared. A node's name is its kind's stem followed by its mode's
// name, so that a set holds one node of a kind in each mode.
class ParticleNodeBase : public AnimationNodeBase {
  QN_OBJECT(ParticleNodeBase)
 public:
  using Pass = materials::passes::MaterialPassBase;
  using Cache = data::AnimationRegisterCache;
  using Register = Cache::Register;

  static const std::string GLOBAL;
  static const std::string LOCAL_STATIC;
  static const std::string LOCAL_DYNAMIC;
  // The mode names, indexed by mode.
  static const std::vector<std::string> MODES;

  ParticleNodeBase(const std::string& name, int mode, int dataLength, int priority = 1);

  int get_mode() const { return _mode; }
  int get_priority() const { return _priority; }
  int get_dataLength() const { return _dataLength; }
  std::vector<double>& get_oneData() { return _oneData; }

  virtual std::string getAGALVertexCode(Pass* pass, Cache& cache);
  virtual void generatePropertyOfOneParticle(const data::ParticleProperties& param);
  virtual void processAnimationSetting(ParticleAnimationSet& particleAnimationSet);
  std::string getAGALUVCode(Pass*, Cache&) const { return std::string(); }
  std::string getAGALFragmentCode(Pass*, const std::string&) const { return std::string(); }

  // The class's name without "Node", from its first "::" on; null when it
  // has no "::", as every class of this system.
  static std::optional<std::string> getNodeNameFromClass(const rt::Dynamic& nodeClass);
  // The name that the object's "node" member gives under
  // "ANIMATION_NODE_NAME" (else the one from its class) and the mode's name.
  static std::string getParticleNodeName(const rt::Dynamic& node, int mode);
  // MODES' entry for the mode, "null" outside them.
  static std::string modeName(int mode);

  int dataOffset = 0;

 protected:
  // The mode, unless it is LOCAL_DYNAMIC, which a kind without a path for
  // changing values refuses with an error.
  static int withoutDynamicMode(int mode, const char* kind);
  AnimationNodeBasePtr selfNode() { return std::static_pointer_cast<AnimationNodeBase>(shared_from_this()); }
  // A vertex constant when `constant`, else a vertex attribute, filed as
  // the node's register of `parameterIndex`.
  Register takeRegister(Cache& cache, bool constant, int parameterIndex);
  // The object under `key` in the record's node values; a missing value or
  // one of another kind raises "there is no <key> in param!".
  template <class T>
  static std::shared_ptr<T> nodeValue(const data::ParticleProperties& param, const std::string& key) {
    const rt::Dynamic* value = rt::deref(param.nodes).find(key);
    auto object = value ? value->as<T>() : nullptr;
    if (!object) missingValue(key);
    return object;
  }
  [[noreturn]] static void missingValue(const std::string& key);
  // x, y and z of the vector into oneData from `at` on.
  void copyToOneData(std::size_t at, const nme::geom::Vector3D& v) {
    _oneData[at] = v.x;
    _oneData[at + 1] = v.y;
    _oneData[at + 2] = v.z;
  }
  // The animator's state of this node as an S; a state of another kind is
  // the invalid-cast error.
  template <class S>
  std::shared_ptr<S> stateIn(const IAnimatorPtr& animator);

  int _mode;
  int _priority;
  int _dataLength;
  std::vector<double> _oneData;
};

using ParticleNodeBasePtr = std::shared_ptr<ParticleNodeBase>;

template <class S>
std::shared_ptr<S> ParticleNodeBase::stateIn(const IAnimatorPtr& animator) {
  auto state = rt::deref(animator).getAnimationState(selfNode());
  if (!state) return nullptr;
  auto typed = std::dynamic_pointer_cast<S>(state);
  if (!typed) rt::throwInvalidCast();
  return typed;
}

}  // namespace q3d::animators::nodes
