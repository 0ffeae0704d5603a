/*
 * Stores the frames of a vertex clip and sums their durations and translation steps into the
 * totals that clip playback reads.
 */
#include "q3d/animators/nodes/VertexClipNode.h"

#include "q3d/animators/AnimationTime.h"
#include "q3d/animators/states/VertexClipState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

VertexClipNode::VertexClipNode() { _stateClass = &states::VertexClipState::staticClass(); }

void VertexClipNode::addFrame(const core::base::GeometryPtr& geometry, std::uint32_t duration,
                              const nme::geom::Vector3DPtr& translation) {
  // Geometry, translation and duration are appended together so that one index fits all three
  // lists; updateStitch relies on this.
  _frames.push_back(geometry);
  _translations.push_back(translation ? translation : std::make_shared<nme::geom::Vector3D>());
  addDuration(duration);
}

const core::base::GeometryPtr& VertexClipNode::frameAt(int i) const {
  // The return is by reference, so the null result needs an object that outlives the call.
  static const core::base::GeometryPtr none;
  return i >= 0 && static_cast<std::size_t>(i) < _frames.size() ? _frames[static_cast<std::size_t>(i)] : none;
}

void VertexClipNode::updateStitch() {
  AnimationClipNodeBase::updateStitch();
  const int f = static_cast<int>(_translations.size());
  // A step needs two translations, and the final part below reads entries 0 and 1.
  if (f < 2) return;
  auto& delta = *_totalDelta;
  for (int i = f - 2; i >= 0; --i) {
    _totalDuration = addTime(_totalDuration, static_cast<int>(durationAt(i)));
    const auto& a = *_translations[static_cast<std::size_t>(i)];
    const auto& b = *_translations[static_cast<std::size_t>(i) + 1];
    delta.x += b.x - a.x;
    delta.y += b.y - a.y;
    delta.z += b.z - a.z;
  }
  // The last frame has no successor, so its own time moves by the first step again. With x of 0,
  // 10, 25 and durations of 100, the loop adds 200 and 25, and this part adds 100 and 10.
  if (_stitchFinalFrame || !_looping) {
    _totalDuration = addTime(_totalDuration, static_cast<int>(durationAt(f - 1)));
    delta.x += _translations[1]->x - _translations[0]->x;
    delta.y += _translations[1]->y - _translations[0]->y;
    delta.z += _translations[1]->z - _translations[0]->z;
  }
}

QN_REGISTER_CLASS(VertexClipNode, "q3d.animators.nodes.VertexClipNode", AnimationClipNodeBase) {
  c.ctor<>();
  c.prop("frames", &VertexClipNode::get_frames);
  c.method("addFrame", &VertexClipNode::addFrame);
}

}  // namespace q3d::animators::nodes
