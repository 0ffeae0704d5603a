#include "q3d/core/traverse/PartitionTraverser.h"

#include "q3d/containers/Scene3D.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/errors/AbstractMethodError.h"
#include "rt/Bind.h"

namespace q3d::core::traverse {

int PartitionTraverser::_collectionMark = 0;

bool PartitionTraverser::enterNode(partition::NodeBase&) { return true; }
void PartitionTraverser::applySkyBox(base::IRenderable&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyRenderable(base::IRenderable&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyUnknownLight(lights::LightBase&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyDirectionalLight(lights::DirectionalLight&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyPointLight(lights::PointLight&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyLightProbe(lights::LightProbe&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyEntity(entities::Entity&) { errors::AbstractMethodError::raise(); }

QN_REGISTER_CLASS(PartitionTraverser, "q3d.core.traverse.PartitionTraverser", rt::Object) {
  c.ctor<>();
  c.field("scene", &PartitionTraverser::scene);
  c.staticField("_collectionMark", &PartitionTraverser::_collectionMark);
}

}  // namespace q3d::core::traverse
