#pragma once

#include <memory>

#include "rt/Object.h"

namespace q3d::containers {
class Scene3D;
}
namespace q3d::entities {
class Entity;
}
namespace q3d::core::base {
class IRenderable;
}
namespace q3d::core::partition {
class NodeBase;
}
namespace q3d::lights {
class LightBase;
class DirectionalLight;
class PointLight;
class LightProbe;
}  // namespace q3d::lights

namespace q3d::core::traverse {

// Visits the nodes of a partition tree; each kind of traversal (drawing,
// shadows, picking) says what it does with what it meets. The base enters
// every node; each of its apply operations is abstract and raises the
// engine's abstract-method error.
class PartitionTraverser : public rt::Object {
  QN_OBJECT(PartitionTraverser)
 public:
  PartitionTraverser() = default;

  virtual bool enterNode(partition::NodeBase& node);
  virtual void applySkyBox(base::IRenderable& renderable);
  virtual void applyRenderable(base::IRenderable& renderable);
  virtual void applyUnknownLight(lights::LightBase& light);
  virtual void applyDirectionalLight(lights::DirectionalLight& light);
  virtual void applyPointLight(lights::PointLight& light);
  virtual void applyLightProbe(lights::LightProbe& light);
  virtual void applyEntity(entities::Entity& entity);

  // The scene being traversed, set by the scene before it hands the
  // traverser to its partitions.
  std::shared_ptr<containers::Scene3D> scene;
  // Grows by one (wrapping) before every walk of a partition, so that a
  // traverser can tell a node it already met in this walk by its mark.
  static int _collectionMark;
};

using PartitionTraverserPtr = std::shared_ptr<PartitionTraverser>;

}  // namespace q3d::core::traverse
