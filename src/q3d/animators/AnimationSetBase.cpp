/*
 * Keeps the nodes of a set in three containers that addAnimation fills together: a dictionary for
 * lookup by name and two parallel vectors that hold nodes and names in the order of adding. The
 * code generators' search for a free vertex temporary is here too and uses no state of the set.
 */
#include "q3d/animators/AnimationSetBase.h"

#include <algorithm>

#include "q3d/errors/AbstractMethodError.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators {

bool AnimationSetBase::hasAnimation(const std::string& name) const { return _animationDictionary.count(name) != 0; }

AnimationSetBase::NodePtr AnimationSetBase::getAnimation(const std::string& name) const {
  // find() instead of operator[], so that an unknown name gives null and leaves no empty entry
  // behind.
  auto it = _animationDictionary.find(name);
  return it == _animationDictionary.end() ? nullptr : it->second;
}

void AnimationSetBase::addAnimation(const NodePtr& node) {
  const std::string name = rt::deref(node).get_name();
  if (_animationDictionary.count(name))
    nme::errors::Error::raise(
        std::make_shared<errors::AnimationSetError>("root node name '" + name + "' already exists in the set"));
  _animationDictionary.emplace(name, node);
  _animations.push_back(node);
  _animationNames.push_back(name);
}

std::string AnimationSetBase::findTempReg(const std::vector<std::string>& exclude,
                                          const std::optional<std::string>& alsoExclude) {
  // With "vt0" and "vt2" in `exclude` and "vt1" as `alsoExclude`, the result is "vt3". An empty
  // `alsoExclude` differs from every string and so rules nothing out.
  for (int i = 0;; ++i) {
    std::string reg = "vt" + std::to_string(i);
    if (std::find(exclude.begin(), exclude.end(), reg) == exclude.end() && reg != alsoExclude) return reg;
  }
}

QN_REGISTER_CLASS(AnimationSetBase, "q3d.animators.AnimationSetBase", IAnimationSet) {
  c.prop("assetType", &AnimationSetBase::get_assetType);
  c.prop("animations", &AnimationSetBase::get_animations);
  c.prop("animationNames", &AnimationSetBase::get_animationNames);
  c.method("addAnimation", &AnimationSetBase::addAnimation);
  c.method("dispose", &AnimationSetBase::dispose);
  c.staticMethod("findTempReg", &AnimationSetBase::findTempReg);
}

}  // namespace q3d::animators
