#pragma once

#include <string>
#include <unordered_map>

#include "q3d/animators/AnimationSetBase.h"
#include "q3d/animators/data/VertexAnimationMode.h"

namespace q3d::animators {

// Morphing on the GPU: two poses (whole frame geometries) blended by the
// weights in one vertex constant register, x for pose 0 and y for pose 1.
// In absolute mode pose 0 is the mesh's own geometry (the animator swaps
// the current frame in) and pose 1 comes in the streams after the pass's
// own; in additive mode both poses come in streams and are added to the
// mesh's data. The pose streams follow pose by pose: its position, then
// its normal when the pass animates normals.
class VertexAnimationSet : public AnimationSetBase {
  QN_OBJECT(VertexAnimationSet)
 public:
  // The animator supplies a current and a next frame: other pose counts
  // are refused with an AnimationSetError.
  static constexpr int DEFAULT_NUM_POSES = 2;  // the binding's default too, with the absolute blend mode

  explicit VertexAnimationSet(int numPoses = DEFAULT_NUM_POSES,
                              std::string blendMode = data::VertexAnimationMode::ABSOLUTE);

  int get_numPoses() const { return _numPoses; }
  const std::string& get_blendMode() const { return _blendMode; }
  bool get_useNormals() const { return _uploadNormals; }
  bool absolute() const { return _blendMode == data::VertexAnimationMode::ABSOLUTE; }
  // The pose streams bound per draw: the poses after the mesh's own, each
  // with its normal when normals are animated.
  int numPoseStreams(bool normals) const;

  std::string getAGALVertexCode(Pass* pass, const Registers& sourceRegisters, const Registers& targetRegisters,
                                const std::string& profile) override;
  std::string getAGALFragmentCode(Pass*, const std::string&, const std::string&) override { return std::string(); }
  std::string getAGALUVCode(Pass* pass, const std::string& UVSource, const std::string& UVTarget) override;
  void doneAGALCode(Pass*) override {}
  void activate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) override;
  void deactivate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) override;

  std::string getAbsoluteAGALCode(Pass* pass, const Registers& sourceRegisters, const Registers& targetRegisters);
  std::string getAdditiveAGALCode(Pass* pass, const Registers& sourceRegisters, const Registers& targetRegisters);

 private:
  // What one pass's program was built with; the entry goes with a pass
  // that its owners released.
  struct PassUse {
    std::weak_ptr<rt::Object> pass;
    bool owned = false;
    int streamIndex = 0;
    bool normals = false;
    bool gone() const { return owned && pass.expired(); }
  };
  const PassUse* useOf(Pass* pass) const;
  // Vertex attribute of pose j's position (k 0) or normal (k 1).
  std::string poseStream(const PassUse& use, int k, int j) const;
  std::string tangentCode(const Registers& source, const Registers& target, const std::string& temp) const;

  int _numPoses;
  std::string _blendMode;
  std::unordered_map<const Pass*, PassUse> _passes;
  bool _uploadNormals = false;
};

using VertexAnimationSetPtr = std::shared_ptr<VertexAnimationSet>;

}  // namespace q3d::animators
