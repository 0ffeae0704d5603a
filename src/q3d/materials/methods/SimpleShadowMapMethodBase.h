#pragma once

#include "q3d/materials/methods/ShadowMapMethodBase.h"

namespace q3d::lights::shadowmaps {
class DirectionalShadowMapper;
}

namespace q3d::materials::methods {

// What every simple shadow method shares beyond its sampling pattern:
// planar shadows (a directional light's depth map, seen through the
// mapper's projection) or point shadows (a point light's cube map of
// distances), the vertex code that projects into the depth map, the
// constants, the binding of the map and the blend with `alpha`.
//
// Constants: fragment register N (fragmentConstantsIndex / 4) holds the
// depth decoding factors, N + 1 the bias of a point light in x and 1 − alpha
// in y. On the planar path vertex register M (vertexConstantsIndex / 4)
// holds (0.5, −0.5, 0, −bias) and M + 1 to M + 4 the depth projection; on
// the point path M holds the light's position and 1 / (sqrt(2) fallOff).
// Either path's varying (depthMapCoordReg) is the map coordinate.
class SimpleShadowMapMethodBase : public ShadowMapMethodBase {
  QN_OBJECT(SimpleShadowMapMethodBase)
 public:
  explicit SimpleShadowMapMethodBase(const std::shared_ptr<lights::LightBase>& castingLight);

  const ShaderRegisterElementPtr& get_depthMapCoordReg() const { return _depthMapCoordReg; }
  ShaderRegisterElementPtr set_depthMapCoordReg(const ShaderRegisterElementPtr& value) { return _depthMapCoordReg = value; }

  void initVO(MethodVO& vo) override;
  void initConstants(MethodVO& vo) override;
  void cleanCompilationData() override;
  std::string getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  void setRenderState(MethodVO& vo, core::base::IRenderable* renderable, const core::managers::Stage3DProxyPtr& stage3DProxy,
                      const std::shared_ptr<cameras::Camera3D>& camera) override;
  // The sampling code of the light's path, then the blend with alpha.
  std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;

  std::string getPlanarVertexCode(MethodVO& vo, ShaderRegisterCache& regCache);
  std::string getPointVertexCode(MethodVO& vo, ShaderRegisterCache& regCache);
  // Each takes its sampler and its constants (the decoding register first,
  // the bias register right after it) and leaves 0 (shadow) to 1 in
  // targetReg.w.
  virtual std::string getPlanarFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg);
  virtual std::string getPointFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg);
  // One cascade of a shared depth map: decodeReg holds the decoding
  // factors, depthMapReg samples the map, coordReg holds the map coordinate
  // and the depth to compare. The simple bases refuse.
  virtual std::string getCascadeFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& decodeReg,
                                             const ShaderRegisterElementPtr& depthMapReg, const ShaderRegisterElementPtr& coordReg,
                                             const ShaderRegisterElementPtr& targetReg);
  virtual void activateForCascade(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy);

 protected:
  // The mapper of a directional light; "Invalid Cast" for another kind.
  lights::shadowmaps::DirectionalShadowMapper& directionalMapper() const;
  // The size of the map of the light's current mapper.
  int depthMapSize() const;
  // What every shadow method's own fragment code starts with: the map's
  // sampler, then the decode constant and the data constant (1 − alpha,
  // read by the blend), noted in the record.
  struct MapRegisters {
    ShaderRegisterElementPtr map, decode, data;
  };
  MapRegisters claimMapRegisters(MethodVO& vo, ShaderRegisterCache& regCache);

  ShaderRegisterElementPtr _depthMapCoordReg;
  bool _usePoint = false;
};

using SimpleShadowMapMethodBasePtr = std::shared_ptr<SimpleShadowMapMethodBase>;

}  // namespace q3d::materials::methods
