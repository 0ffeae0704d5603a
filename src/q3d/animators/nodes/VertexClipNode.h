#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "q3d/animators/nodes/AnimationClipNodeBase.h"
#include "q3d/core/base/Geometry.h"

namespace q3d::animators::nodes {

// Frames of whole geometries with a duration and a translation each; the
// translations only feed the clip's total delta.
class VertexClipNode : public AnimationClipNodeBase {
  QN_OBJECT(VertexClipNode)
 public:
  VertexClipNode();

  const std::vector<core::base::GeometryPtr>& get_frames() const { return _frames; }
  // A missing translation is a zero vector.
  void addFrame(const core::base::GeometryPtr& geometry, std::uint32_t duration,
                const nme::geom::Vector3DPtr& translation = nullptr);
  // The frame's geometry; null for an index the list does not have.
  const core::base::GeometryPtr& frameAt(int i) const;

 protected:
  void updateStitch() override;

  std::vector<core::base::GeometryPtr> _frames;
  std::vector<nme::geom::Vector3DPtr> _translations;
};

using VertexClipNodePtr = std::shared_ptr<VertexClipNode>;

}  // namespace q3d::animators::nodes
