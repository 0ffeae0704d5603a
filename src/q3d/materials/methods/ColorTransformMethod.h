#pragma once

#include "nme/geom/ColorTransform.h"
#include "q3d/materials/methods/EffectMethodBase.h"

namespace q3d::materials::methods {

// Applies a colour transform to the final colour: channel × multiplier +
// offset / 255. The values are constants, so changing them never recompiles.
class ColorTransformMethod : public EffectMethodBase {
  QN_OBJECT(ColorTransformMethod)
 public:
  const std::shared_ptr<nme::geom::ColorTransform>& get_colorTransform() const { return _colorTransform; }
  std::shared_ptr<nme::geom::ColorTransform> set_colorTransform(const std::shared_ptr<nme::geom::ColorTransform>& value) {
    return _colorTransform = value;
  }

  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;

 private:
  std::shared_ptr<nme::geom::ColorTransform> _colorTransform;
};

using ColorTransformMethodPtr = std::shared_ptr<ColorTransformMethod>;

}  // namespace q3d::materials::methods
