#include "q3d/materials/methods/FogMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

FogMethod::FogMethod(double minDistance, double maxDistance, unsigned fogColor)
    : _minDistance(minDistance), _maxDistance(maxDistance) {
  set_fogColor(fogColor);
}

unsigned FogMethod::set_fogColor(unsigned value) {
  _fogColor = value;
  _fogR = colorChannel(value, 16);
  _fogG = colorChannel(value, 8);
  _fogB = colorChannel(value, 0);
  return value;
}

void FogMethod::initVO(MethodVO& vo) { vo.needsProjection = true; }

void FogMethod::initConstants(MethodVO& vo) {
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {1.0}, 3);
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {0.0, 0.0}, 6);
}

void FogMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr&) {
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {_fogR, _fogG, _fogB});
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {_minDistance, 1 / (_maxDistance - _minDistance)}, 4);
}

std::string FogMethod::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& g) {
  auto fogColor = regCache.getFreeFragmentConstant();
  auto fogData = regCache.getFreeFragmentConstant();
  auto t = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(t, 1);
  auto t2 = regCache.getFreeFragmentVectorTemp();
  vo.fragmentConstantsIndex = fogColor->get_index() * 4;
  const auto& p = rt::deref(_sharedRegisters).projectionFragment;
  std::string code = "sub " + t2 + ".w, " + p + ".z, " + fogData + ".x          \n" + "mul " + t2 + ".w, " + t2 + ".w, " + fogData +
                     ".y\t\t\t\t\t\n" + "sat " + t2 + ".w, " + t2 + ".w\t\t\t\t\t\t\t\t\t\t\n" + "sub " + t + ", " + fogColor + ", " +
                     g + "\n" + "mul " + t + ", " + t + ", " + t2 + ".w\t\t\t\t\t\n" + "add " + g + ", " + g + ", " + t + "\n";
  regCache.removeFragmentTempUsage(t);
  return code;
}

QN_REGISTER_CLASS(FogMethod, "q3d.materials.methods.FogMethod", EffectMethodBase) {
  using M = FogMethod;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        if (a.size() < 2 || a[0].isNull() || a[1].isNull()) rt::throwNullReference();
        return std::make_shared<M>(rt::argAt<double>(a, 0), rt::argAt<double>(a, 1), rt::argOr<unsigned>(a, 2, M::DEFAULT_FOG_COLOR));
      },
      3);
  c.prop("minDistance", &M::get_minDistance, &M::set_minDistance);
  c.prop("maxDistance", &M::get_maxDistance, &M::set_maxDistance);
  c.prop("fogColor", &M::get_fogColor, &M::set_fogColor);
}

}  // namespace q3d::materials::methods
