#include "q3d/materials/methods/ColorTransformMethod.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

std::string ColorTransformMethod::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& target) {
  auto multipliers = regCache.getFreeFragmentConstant();
  auto offsets = regCache.getFreeFragmentConstant();
  vo.fragmentConstantsIndex = multipliers->get_index() * 4;
  return "mul " + target + ", " + target + ", " + multipliers + "\n" + "add " + target + ", " + target + ", " + offsets + "\n";
}

void ColorTransformMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr&) {
  const auto& t = rt::deref(_colorTransform);
  auto& data = rt::deref(vo.fragmentData);
  if (vo.fragmentConstantsIndex < 0) return;  // not compiled in
  std::size_t i = static_cast<std::size_t>(vo.fragmentConstantsIndex);
  if (data.size() < i + 8) data.resize(i + 8, 0.0);
  const double inv = 1.0 / 255.0;
  data[i] = t.redMultiplier;
  data[i + 1] = t.greenMultiplier;
  data[i + 2] = t.blueMultiplier;
  data[i + 3] = t.alphaMultiplier;
  data[i + 4] = t.redOffset * inv;
  data[i + 5] = t.greenOffset * inv;
  data[i + 6] = t.blueOffset * inv;
  data[i + 7] = t.alphaOffset * inv;
}

QN_REGISTER_CLASS(ColorTransformMethod, "q3d.materials.methods.ColorTransformMethod", EffectMethodBase) {
  c.ctor<>();
  c.prop("colorTransform", &ColorTransformMethod::get_colorTransform, &ColorTransformMethod::set_colorTransform);
}

}  // namespace q3d::materials::methods
