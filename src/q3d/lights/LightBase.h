#pragma once

#include <cstdint>
#include <memory>

#include "nme/geom/Matrix3D.h"
#include "q3d/entities/Entity.h"

namespace q3d::core::base {
class IRenderable;
}
namespace q3d::lights::shadowmaps {
class ShadowMapperBase;
using ShadowMapperBasePtr = std::shared_ptr<ShadowMapperBase>;
}  // namespace q3d::lights::shadowmaps

namespace q3d::lights {

// A light of the scene: its colour and its ambient, diffuse and specular
// terms, each kept also as per-channel factors (worked out when a term is
// set) that the passes upload as they are; and whether it casts shadows,
// with the shadow mapper that it then owns.
class LightBase : public entities::Entity {
  QN_OBJECT(LightBase)
 public:
  using ShadowMapperPtr = shadowmaps::ShadowMapperBasePtr;

  LightBase();

  bool get_castsShadows() const { return _castsShadows; }
  // Creates or drops the shadow mapper and announces "castsShadowChange";
  // nothing happens when the value is unchanged.
  bool set_castsShadows(bool value);
  double get_specular() const { return _specular; }
  double set_specular(double value);
  double get_diffuse() const { return _diffuse; }
  double set_diffuse(double value);
  std::uint32_t get_color() const { return _color; }
  std::uint32_t set_color(std::uint32_t value);
  double get_ambient() const { return _ambient; }
  double set_ambient(double value);
  std::uint32_t get_ambientColor() const { return _ambientColor; }
  std::uint32_t set_ambientColor(std::uint32_t value);
  const ShadowMapperPtr& get_shadowMapper() const { return _shadowMapper; }
  ShadowMapperPtr set_shadowMapper(const ShadowMapperPtr& mapper);

  void updateAmbient();
  void updateSpecular();
  void updateDiffuse();

  // A new mapper of the light's kind; lights without one raise AbstractMethodError.
  virtual ShadowMapperPtr createShadowMapper();
  // The matrix from the renderable's own space into the light's
  // projection, fitted to the renderable's bounds, written into target (a
  // new matrix when none is given).
  virtual nme::geom::Matrix3DPtr getObjectProjectionMatrix(core::base::IRenderable* renderable,
                                                           const nme::geom::Matrix3DPtr& target = nullptr);

  std::string get_assetType() const override { return "light"; }

  std::uint32_t _color = 0xFFFFFF;
  double _colorR = 1, _colorG = 1, _colorB = 1;
  std::uint32_t _ambientColor = 0xFFFFFF;
  double _ambient = 0;
  double _ambientR = 0, _ambientG = 0, _ambientB = 0;
  double _specular = 1;
  double _specularR = 1, _specularG = 1, _specularB = 1;
  double _diffuse = 1;
  double _diffuseR = 1, _diffuseG = 1, _diffuseB = 1;
  bool _castsShadows = false;
  ShadowMapperPtr _shadowMapper;

 protected:
  bool _ownsShadowMapper = false;  // made by createShadowMapper, not handed in
  // This light as shared, null while it is not (yet) held by a pointer.
  std::shared_ptr<LightBase> self();
  core::partition::EntityNodePtr createEntityPartitionNode() override;
  void updateBounds() override;
};

using LightBasePtr = std::shared_ptr<LightBase>;

}  // namespace q3d::lights
