/*
 * Writes the AGAL that adds one light's Phong highlight to the specular total, keeping the
 * reflection vector and the highlight's strength in a single register.
 */
#include "q3d/materials/methods/PhongSpecularMethod.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

std::string PhongSpecularMethod::getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDir,
                                                         const ShaderRegisterElementPtr& lightColor, ShaderRegisterCache& regCache) {
  const auto& shared = rt::deref(_sharedRegisters);
  const auto& normal = shared.normalFragment;
  const auto& view = shared.viewDirFragment;
  const auto& commons = shared.commons;
  const auto& a = _totalLightColorReg;
  auto t = lightRegister(regCache);
  // R = 2 (L·N) N − L, scaled by sat(2 (L·N) + 1): 1 in front, 0 from L·N = −0.5 on.
  std::string code = "dp3 " + t + ".w, " + lightDir + ", " + normal + "\n" + "add " + t + ".w, " + t + ".w, " + t + ".w\n" + "mul " +
                     t + ".xyz, " + normal + ", " + t + ".w\n" + "sub " + t + ".xyz, " + t + ", " + lightDir + "\n" + "add " + t +
                     ".w, " + t + ".w, " + commons + ".w\n" + "sat " + t + ".w, " + t + ".w\n" + "mul " + t + ".xyz, " + t + ", " + t +
                     ".w\n" + "dp3 " + t + ".w, " + t + ", " + view + "\n" + "sat " + t + ".w, " + t + ".w\n";
  // t.w now holds R·V clamped to 0..1, so the gloss code has to come before the next line
  // overwrites t.xyz and uses t.w as the strength.
  code += glossCode(vo, t, lightDir, regCache);
  code += "mul " + t + ".xyz, " + lightColor + ".xyz, " + t + ".w\n";
  // When lightRegister returned the total register itself, the colour is already in place and
  // adding it would double it; otherwise t is added and released after its last use.
  if (t != a) {
    code += "add " + a + ".xyz, " + a + ".xyz, " + t + ".xyz\n";
    regCache.removeFragmentTempUsage(t);
  }
  _isFirstLight = false;
  return code;
}

QN_REGISTER_CLASS(PhongSpecularMethod, "q3d.materials.methods.PhongSpecularMethod", BasicSpecularMethod) { c.ctor<>(); }

}  // namespace q3d::materials::methods
