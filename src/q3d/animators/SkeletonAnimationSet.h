#pragma once

#include "q3d/animators/AnimationSetBase.h"

namespace q3d::animators {

// Skinning on the GPU: each vertex is moved by up to four joints of a
// matrix palette. The palette takes three vertex constant registers per
// joint (the rows of its 3 × 4 matrix), from the pass's first free one;
// the joint indices (each joint's register offset in the palette, 3 × its
// index) and weights come in the two streams after the pass's own.
class SkeletonAnimationSet : public AnimationSetBase {
  QN_OBJECT(SkeletonAnimationSet)
 public:
  static constexpr int DEFAULT_JOINTS_PER_VERTEX = 4;  // the binding's default too

  explicit SkeletonAnimationSet(int jointsPerVertex = DEFAULT_JOINTS_PER_VERTEX) : _jointsPerVertex(jointsPerVertex) {}

  int get_jointsPerVertex() const { return _jointsPerVertex; }

  std::string getAGALVertexCode(Pass* pass, const Registers& sourceRegisters, const Registers& targetRegisters,
                                const std::string& profile) override;
  std::string getAGALFragmentCode(Pass*, const std::string&, const std::string&) override { return std::string(); }
  std::string getAGALUVCode(Pass* pass, const std::string& UVSource, const std::string& UVTarget) override;
  void doneAGALCode(Pass*) override {}
  void activate(const Stage3DProxyPtr&, Pass*) override {}
  // Unbinds the joint index and weight streams.
  void deactivate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) override;

 private:
  int _jointsPerVertex;
};

using SkeletonAnimationSetPtr = std::shared_ptr<SkeletonAnimationSet>;

}  // namespace q3d::animators
