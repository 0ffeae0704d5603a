#pragma once

#include "q3d/materials/methods/EffectMethodBase.h"

namespace q3d::materials::methods {

// Fades the shaded colour (and its alpha, towards 1) into the fog colour
// linearly with the projected depth, from none at minDistance to full at
// maxDistance. The vertex program turns the depth into the fog's share
// (clamped to a range the fragment program's precision holds) and the
// fragment program reads only that share.
class FogMethod : public EffectMethodBase {
  QN_OBJECT(FogMethod)
 public:
  static constexpr unsigned DEFAULT_FOG_COLOR = 0x808080;

  FogMethod(double minDistance, double maxDistance, unsigned fogColor = DEFAULT_FOG_COLOR);

  double get_minDistance() const { return _minDistance; }
  double set_minDistance(double value) { return _minDistance = value; }
  double get_maxDistance() const { return _maxDistance; }
  double set_maxDistance(double value) { return _maxDistance = value; }
  unsigned get_fogColor() const { return _fogColor; }
  unsigned set_fogColor(unsigned value);

  void initVO(MethodVO& vo) override;
  void initConstants(MethodVO& vo) override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  void cleanCompilationData() override;
  std::string getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) override;
  std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;

 private:
  double _minDistance = 0;
  double _maxDistance = 1000;
  unsigned _fogColor = 0;
  double _fogR = 0, _fogG = 0, _fogB = 0;
  ShaderRegisterElementPtr _fogShare;  // the varying of the vertex code
};

}  // namespace q3d::materials::methods
