/*
 * Emits a multiply and an add for the target colour, and on each activation uploads the eight
 * floats they use from the current ColorTransform.
 */
#include "q3d/materials/methods/ColorTransformMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

std::string ColorTransformMethod::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& target) {
  // Both constants must be requested back to back: only the first index is stored, and activate
  // writes eight consecutive floats from there.
  auto multipliers = regCache.getFreeFragmentConstant();
  auto offsets = regCache.getFreeFragmentConstant();
  vo.fragmentConstantsIndex = multipliers->get_index() * 4;
  return "mul " + target + ", " + target + ", " + multipliers + "\n" + "add " + target + ", " + target + ", " + offsets + "\n";
}

void ColorTransformMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr&) {
  // A transform must be set before activation, as it is dereferenced here.
  const auto& t = rt::deref(_colorTransform);
  const double inv = 1.0 / 255.0;
  // Multipliers go up unchanged, while offsets are scaled from 0–255 units: an offset of 51
  // becomes 0.2.
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex,
               {t.redMultiplier, t.greenMultiplier, t.blueMultiplier, t.alphaMultiplier, t.redOffset * inv,
                t.greenOffset * inv, t.blueOffset * inv, t.alphaOffset * inv});
}

QN_REGISTER_CLASS(ColorTransformMethod, "q3d.materials.methods.ColorTransformMethod", EffectMethodBase) {
  c.ctor<>();
  c.prop("colorTransform", &ColorTransformMethod::get_colorTransform, &ColorTransformMethod::set_colorTransform);
}

}  // namespace q3d::materials::methods
