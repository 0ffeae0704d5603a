#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "q3d/animators/IAnimationSet.h"
#include "q3d/animators/nodes/AnimationNodeBase.h"
#include "q3d/library/assets/Asset3DType.h"
#include "q3d/library/assets/IAsset.h"

namespace q3d::animators {

// The named nodes of one kind of animation and whether the kind has to run
// on the CPU. A set only grows: nodes are added and never removed. Each
// concrete set writes the program code that plays its nodes.
class AnimationSetBase : public IAnimationSet, public library::assets::IAsset {
  QN_OBJECT(AnimationSetBase)
 public:
  using NodePtr = nodes::AnimationNodeBasePtr;

  AnimationSetBase() = default;

  bool hasAnimation(const std::string& name) const override;
  NodePtr getAnimation(const std::string& name) const override;
  bool get_usesCPU() const override { return _usesCPU; }
  void resetGPUCompatibility() override { _usesCPU = false; }
  void cancelGPUCompatibility() override { _usesCPU = true; }
  // Files the node under its present name; a second node of a name already
  // in the set is refused with an AnimationSetError and changes nothing.
  virtual void addAnimation(const NodePtr& node);
  void dispose() override {}
  std::string get_assetType() const override { return library::assets::Asset3DType::ANIMATION_SET; }
  const std::vector<NodePtr>& get_animations() const { return _animations; }
  const std::vector<std::string>& get_animationNames() const { return _animationNames; }

  // The first vertex temporary ("vt0", "vt1", ...) that is neither in
  // `exclude` nor `alsoExclude`.
  static std::string findTempReg(const std::vector<std::string>& exclude,
                                 const std::optional<std::string>& alsoExclude = std::nullopt);

 protected:
  bool _usesCPU = false;
  std::vector<NodePtr> _animations;
  std::vector<std::string> _animationNames;
  std::unordered_map<std::string, NodePtr> _animationDictionary;
};

using AnimationSetBasePtr = std::shared_ptr<AnimationSetBase>;

}  // namespace q3d::animators
