#pragma once

#include <memory>
#include <string>

#include "q3d/library/assets/Asset3DType.h"
#include "q3d/library/assets/IAsset.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace rt {
class ClassInfo;
}

namespace q3d::animators::nodes {

// The data of one animation, filed by an animation set under its name. An
// animator plays it through a state of the class the node names, made with
// the arguments (animator, node).
class AnimationNodeBase : public library::assets::NamedAssetBase, public library::assets::IAsset {
  QN_OBJECT(AnimationNodeBase)
 public:
  AnimationNodeBase() = default;

  const rt::ClassInfo* get_stateClass() const { return _stateClass; }
  std::string get_assetType() const override { return library::assets::Asset3DType::ANIMATION_NODE; }
  void dispose() override {}

 protected:
  const rt::ClassInfo* _stateClass = nullptr;
};

using AnimationNodeBasePtr = std::shared_ptr<AnimationNodeBase>;

}  // namespace q3d::animators::nodes
