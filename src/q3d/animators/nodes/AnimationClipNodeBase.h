#pragma once

#include <cstdint>
#include <vector>

#include "nme/geom/Vector3D.h"
#include "q3d/animators/nodes/AnimationNodeBase.h"

namespace q3d::animators::nodes {

// A clip: frames with a duration each, looping or not, optionally stitched
// from the last frame back into the first, with the clip's total root
// motion. The derived values (last frame, total duration, total delta) are
// recomputed on the first read after a change.
class AnimationClipNodeBase : public AnimationNodeBase {
  QN_OBJECT(AnimationClipNodeBase)
 public:
  AnimationClipNodeBase() = default;

  bool get_looping() const { return _looping; }
  bool set_looping(bool value);
  bool get_stitchFinalFrame() const { return _stitchFinalFrame; }
  bool set_stitchFinalFrame(bool value);
  int get_totalDuration();
  const nme::geom::Vector3DPtr& get_totalDelta();
  int get_lastFrame();
  const std::vector<std::uint32_t>& get_durations() const { return _durations; }
  int get_numFrames() const { return _numFrames; }
  // The duration of frame i; 0 for an index the list does not have.
  std::uint32_t durationAt(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < _durations.size() ? _durations[static_cast<std::size_t>(i)] : 0u;
  }

  bool fixedFrameRate = true;

 protected:
  virtual void updateStitch();
  void refreshStitch() {
    if (_stitchDirty) updateStitch();
  }
  // Appends a frame's duration; the concrete node appends the frame itself.
  void addDuration(std::uint32_t duration);

  bool _looping = true;
  int _totalDuration = 0;
  int _lastFrame = 0;
  bool _stitchDirty = true;
  bool _stitchFinalFrame = false;
  int _numFrames = 0;
  std::vector<std::uint32_t> _durations;
  nme::geom::Vector3DPtr _totalDelta = std::make_shared<nme::geom::Vector3D>();
};

using AnimationClipNodeBasePtr = std::shared_ptr<AnimationClipNodeBase>;

}  // namespace q3d::animators::nodes
