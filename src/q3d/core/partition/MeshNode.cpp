/*
 * Passes a mesh to a traverser as an entity and then, if the node was entered, passes on its
 * sub-meshes one by one.
 */
#include "q3d/core/partition/MeshNode.h"

#include "q3d/core/base/SubMesh.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/traverse/PartitionTraverser.h"
#include "q3d/entities/Mesh.h"
#include "rt/Bind.h"

namespace q3d::core::partition {

MeshNode::MeshNode(entities::Mesh* mesh) : EntityNode(mesh), _mesh(mesh) {}

void MeshNode::acceptTraverser(traverse::PartitionTraverser& traverser) {
  if (!enterAndApplyEntity(traverser)) return;
  // Read through the accessor, once: the geometry is validated first,
  // which may change the list.
  const auto& subMeshes = rt::deref(_mesh).get_subMeshes();
  const std::size_t n = subMeshes.size();
  // Both bounds matter, as a traverser may change the list during the walk: n leaves out
  // sub-meshes appended meanwhile, and the live size stops the loop if the list shrinks.
  for (std::size_t i = 0; i < n && i < subMeshes.size(); ++i) traverser.applyRenderable(*subMeshes[i]);
}

QN_REGISTER_CLASS(MeshNode, "q3d.core.partition.MeshNode", EntityNode) {
  c.propFn("mesh", [](rt::Object* o) -> rt::Dynamic {
    auto* m = static_cast<MeshNode*>(o)->get_mesh();
    return m ? rt::Dynamic::fromObject(m->shared_from_this()) : rt::Dynamic();
  });
}

}  // namespace q3d::core::partition
