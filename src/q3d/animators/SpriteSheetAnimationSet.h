#pragma once

#include "q3d/animators/AnimationSetBase.h"

namespace q3d::animators {

// Maps the texture coordinates into the current cell of a sprite sheet in
// the vertex program: with n the pass's first free vertex constant,
// register n holds (offsetU, offsetV, scaleU, scaleV) of the cell.
class SpriteSheetAnimationSet : public AnimationSetBase {
  QN_OBJECT(SpriteSheetAnimationSet)
 public:
  SpriteSheetAnimationSet() = default;

  // The position passes through unchanged.
  std::string getAGALVertexCode(Pass* pass, const Registers& sourceRegisters, const Registers& targetRegisters,
                                const std::string& profile) override;
  std::string getAGALFragmentCode(Pass*, const std::string&, const std::string&) override { return std::string(); }
  std::string getAGALUVCode(Pass* pass, const std::string& UVSource, const std::string& UVTarget) override;
  void doneAGALCode(Pass*) override {}
  void activate(const Stage3DProxyPtr&, Pass*) override {}
  void deactivate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) override;

 private:
  // The animation targets of the program being built, kept out of the
  // UV code's temporary.
  Registers _targetRegisters;
};

using SpriteSheetAnimationSetPtr = std::shared_ptr<SpriteSheetAnimationSet>;

}  // namespace q3d::animators
