/*
 * Blends the target colour towards a fog colour by a share that grows linearly with projected
 * depth. The vertex code computes the share and passes it on in a varying, so getVertexCode must
 * run before getFragmentCode within one compilation. Distances and colour are uploaded at each
 * activation, and changing them needs no new program.
 */
#include "q3d/materials/methods/FogMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

FogMethod::FogMethod(double minDistance, double maxDistance, unsigned fogColor)
    : _minDistance(minDistance), _maxDistance(maxDistance) {
  // Goes through the setter so that the separate channels are filled along with the packed colour.
  set_fogColor(fogColor);
}

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x336699 splits into 0x33, 0x66
// and 0x99.
unsigned FogMethod::set_fogColor(unsigned value) {
  _fogColor = value;
  _fogR = colorChannel(value, 16);
  _fogG = colorChannel(value, 8);
  _fogB = colorChannel(value, 0);
  return value;
}

void FogMethod::initVO(MethodVO& vo) { vo.needsGlobalVertexPos = true; }

// Sets only the fog register's w, which activate leaves alone; the blend therefore moves the
// target's alpha towards 1 by the same share.
void FogMethod::initConstants(MethodVO& vo) { putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {1.0}, 3); }

void FogMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr&) {
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {_fogR, _fogG, _fogB});
  // Beyond ±SHARE_LIMIT the share would only ever saturate; the bound keeps
  // it within the range of any fragment precision.
  constexpr double SHARE_LIMIT = 16384;
  // With distances 100 and 500 the factor is 0.0025, so a depth of 300 gives (300 − 100) × 0.0025
  // = 0.5.
  putConstants(vo.vertexData, vo.vertexConstantsIndex, {_minDistance, 1 / (_maxDistance - _minDistance), -SHARE_LIMIT, SHARE_LIMIT});
}

void FogMethod::cleanCompilationData() {
  EffectMethodBase::cleanCompilationData();
  // The varying belongs to one compilation; the next getVertexCode claims a new one.
  _fogShare = nullptr;
}

std::string FogMethod::getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  auto t = regCache.getFreeVertexVectorTemp();
  auto data = regCache.getFreeVertexConstant();
  _fogShare = regCache.getFreeVarying();
  vo.vertexConstantsIndex = data->get_index() * 4;
  // The projected depth is the scene position times the third row of the
  // view-projection, which the compiler keeps in vc0 to vc3.
  const auto& position = rt::deref(_sharedRegisters).globalPositionVertex;
  return "dp4 " + t + ".x, " + position + ", vc2\n" + "sub " + t + ".x, " + t + ".x, " + data + ".x\n" + "mul " + t + ".x, " + t +
         ".x, " + data + ".y\n" + "max " + t + ".x, " + t + ".x, " + data + ".z\n" + "min " + _fogShare + ", " + t + ".x, " + data +
         ".w\n";
}

std::string FogMethod::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& g) {
  auto fogColor = regCache.getFreeFragmentConstant();
  auto t = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(t, 1);
  auto t2 = regCache.getFreeFragmentVectorTemp();
  vo.fragmentConstantsIndex = fogColor->get_index() * 4;
  // The share is saturated here and not per vertex, because clamping before interpolation would
  // bend the ramp: ends of −1 and 3 meet at 1, but clamped to 0 and 1 they would meet at 0.5.
  std::string code = "sat " + t2 + ".w, " + _fogShare + ".x\n" + "sub " + t + ", " + fogColor + ", " + g + "\n" + "mul " + t + ", " + t +
                     ", " + t2 + ".w\n" + "add " + g + ", " + g + ", " + t + "\n";
  regCache.removeFragmentTempUsage(t);
  return code;
}

QN_REGISTER_CLASS(FogMethod, "q3d.materials.methods.FogMethod", EffectMethodBase) {
  using M = FogMethod;
  // Both distances are required, and a missing or null one throws; only the colour has a default.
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
