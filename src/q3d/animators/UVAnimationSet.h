#pragma once

#include "q3d/animators/AnimationSetBase.h"

namespace q3d::animators {

// Moves, rotates and scales the texture coordinates in the vertex program.
// With n the pass's first free vertex constant, register n holds the
// offsets and the centre (offsetU, offsetV, 0.5, 0.5), registers n + 4 and
// n + 5 the rows (a, b, 0, tx) and (c, d, 0, ty) of the 2D transform.
class UVAnimationSet : public AnimationSetBase {
  QN_OBJECT(UVAnimationSet)
 public:
  UVAnimationSet() = default;

  // The position passes through unchanged.
  std::string getAGALVertexCode(Pass* pass, const Registers& sourceRegisters, const Registers& targetRegisters,
                                const std::string& profile) override;
  std::string getAGALFragmentCode(Pass*, const std::string&, const std::string&) override { return std::string(); }
  std::string getAGALUVCode(Pass* pass, const std::string& UVSource, const std::string& UVTarget) override;
  void doneAGALCode(Pass*) override {}
  void activate(const Stage3DProxyPtr&, Pass*) override {}
  void deactivate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) override;

 private:
  // The animation targets of the program being built: the UV code must not
  // use them as its temporary.
  Registers _targetRegisters;
};

using UVAnimationSetPtr = std::shared_ptr<UVAnimationSet>;

// "mov target0, source0", the position copy of the UV and sprite-sheet
// sets; nothing when either list is empty.
std::string positionCopyCode(const IAnimationSet::Registers& sourceRegisters,
                             const IAnimationSet::Registers& targetRegisters);

}  // namespace q3d::animators
