#pragma once

#include "q3d/core/partition/EntityNode.h"

namespace q3d::entities {
class Mesh;
}

namespace q3d::core::partition {

// The node of a mesh: a traverser that enters it gets the mesh, then each
// of its sub-meshes as a renderable, in list order.
class MeshNode : public EntityNode {
  QN_OBJECT(MeshNode)
 public:
  explicit MeshNode(entities::Mesh* mesh = nullptr);

  entities::Mesh* get_mesh() const { return _mesh; }
  void acceptTraverser(traverse::PartitionTraverser& traverser) override;

 private:
  entities::Mesh* _mesh;
};

}  // namespace q3d::core::partition
