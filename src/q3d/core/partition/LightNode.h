#pragma once

#include "q3d/core/partition/EntityNode.h"

namespace q3d::lights {
class LightBase;
class DirectionalLight;
class PointLight;
class LightProbe;
}  // namespace q3d::lights

namespace q3d::core::partition {

// The nodes of the lights: each hands its light over as an entity, then
// as a light of its kind. The specific kinds are no light nodes of the
// general kind, so that a traverser meets a light through one operation.
class LightNode : public EntityNode {
  QN_OBJECT(LightNode)
 public:
  template <class L>
  explicit LightNode(L* light) : EntityNode(light), _light(light) {}
  lights::LightBase* get_light() const { return _light; }
  void acceptTraverser(traverse::PartitionTraverser& traverser) override;

 private:
  lights::LightBase* _light;
};

class DirectionalLightNode : public EntityNode {
  QN_OBJECT(DirectionalLightNode)
 public:
  template <class L>
  explicit DirectionalLightNode(L* light) : EntityNode(light), _light(light) {}
  lights::DirectionalLight* get_light() const { return _light; }
  void acceptTraverser(traverse::PartitionTraverser& traverser) override;

 private:
  lights::DirectionalLight* _light;
};

class PointLightNode : public EntityNode {
  QN_OBJECT(PointLightNode)
 public:
  template <class L>
  explicit PointLightNode(L* light) : EntityNode(light), _light(light) {}
  lights::PointLight* get_light() const { return _light; }
  void acceptTraverser(traverse::PartitionTraverser& traverser) override;

 private:
  lights::PointLight* _light;
};

class LightProbeNode : public EntityNode {
  QN_OBJECT(LightProbeNode)
 public:
  template <class L>
  explicit LightProbeNode(L* light) : EntityNode(light), _light(light) {}
  lights::LightProbe* get_light() const { return _light; }
  void acceptTraverser(traverse::PartitionTraverser& traverser) override;

 private:
  lights::LightProbe* _light;
};

}  // namespace q3d::core::partition
