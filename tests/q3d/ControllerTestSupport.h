#pragma once

#include <memory>

#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/partition/EntityNode.h"
#include "q3d/core/traverse/PartitionTraverser.h"
#include "q3d/entities/Entity.h"

namespace q3d_test {

// A small box entity to drive: the target of the controllers under test.
struct Target : q3d::entities::Entity {
  q3d::core::partition::EntityNodePtr createEntityPartitionNode() override {
    return std::make_shared<q3d::core::partition::EntityNode>(this);
  }
  void updateBounds() override {
    _bounds->fromExtremes(-1, -1, -1, 1, 1, 1);
    _boundsInvalid = false;
  }
};

// Does nothing with what a traversal hands over: the walk runs the
// controllers in its update step.
struct Quiet : q3d::core::traverse::PartitionTraverser {
  void applyEntity(q3d::entities::Entity&) override {}
};

}  // namespace q3d_test
