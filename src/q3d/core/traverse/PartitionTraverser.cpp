/*
 * Supplies the defaults for visitors of the scene's partition nodes: enterNode lets the walk into
 * a node, and the apply methods receive what it holds. A subclass overrides the apply methods for
 * the kinds it can meet, as the defaults raise.
 */
#include "q3d/core/traverse/PartitionTraverser.h"

#include "q3d/containers/Scene3D.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/entities/Entity.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"

namespace q3d::core::traverse {

// Static, so all traversers compare nodes against the same value.
int PartitionTraverser::_collectionMark = 0;

// Accepts each node without looking at its mark or setting it; a subclass that must not enter a
// node twice does that itself.
bool PartitionTraverser::enterNode(partition::NodeBase&) { return true; }
// These raise instead of being pure virtual, which leaves the class constructible for the ctor
// binding below.
void PartitionTraverser::applySkyBox(base::IRenderable&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyRenderable(base::IRenderable&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyUnknownLight(lights::LightBase&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyDirectionalLight(lights::DirectionalLight&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyPointLight(lights::PointLight&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyLightProbe(lights::LightProbe&) { errors::AbstractMethodError::raise(); }
void PartitionTraverser::applyEntity(entities::Entity&) { errors::AbstractMethodError::raise(); }

QN_REGISTER_CLASS(PartitionTraverser, "q3d.core.traverse.PartitionTraverser", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("scene", &PartitionTraverser::scene);
  c.staticField("_collectionMark", &PartitionTraverser::_collectionMark);
  using T = PartitionTraverser;
  // Calls through these pointers are virtual, so a collector runs its own overrides without
  // binding them again.
  rt::bindMethod(c, "enterNode", &T::enterNode);
  rt::bindMethod(c, "applySkyBox", &T::applySkyBox);
  rt::bindMethod(c, "applyRenderable", &T::applyRenderable);
  rt::bindMethod(c, "applyUnknownLight", &T::applyUnknownLight);
  rt::bindMethod(c, "applyDirectionalLight", &T::applyDirectionalLight);
  rt::bindMethod(c, "applyPointLight", &T::applyPointLight);
  rt::bindMethod(c, "applyLightProbe", &T::applyLightProbe);
  rt::bindMethod(c, "applyEntity", &T::applyEntity);
}

}  // namespace q3d::core::traverse
