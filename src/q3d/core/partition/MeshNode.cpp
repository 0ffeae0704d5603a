#include "q3d/core/partition/MeshNode.h"

#include "q3d/core/base/SubMesh.h"
#include "q3d/core/traverse/PartitionTraverser.h"
#include "q3d/entities/Mesh.h"
#include "rt/Bind.h"

namespace q3d::core::partition {

MeshNode::MeshNode(entities::Mesh* mesh) : EntityNode(mesh), _mesh(mesh) {}

void MeshNode::acceptTraverser(traverse::PartitionTraverser& traverser) {
  if (!traverser.enterNode(*this)) return;
  if (_mesh) {
    traverser.applyEntity(*_mesh);
    // Read through the accessor: the geometry is validated first.
    const auto& subMeshes = _mesh->get_subMeshes();
    for (std::size_t i = 0; i < subMeshes.size(); ++i) traverser.applyRenderable(*subMeshes[i]);
  }
  acceptChildren(traverser);
}

QN_REGISTER_CLASS(MeshNode, "q3d.core.partition.MeshNode", EntityNode) {}

}  // namespace q3d::core::partition
