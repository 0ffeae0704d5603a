/*
 * Generates shadow code that compares a fragment's depth with four neighbouring depth map texels
 * and blends the four results bilinearly. The comparisons come before the blending because
 * filtering stored depths would not give a share of light. The planar path keeps its coordinate
 * and reads constants written by initConstants, while the cascade path moves the coordinate itself
 * and reads a separate register filled by activateForCascade. Both leave the lit share in the
 * target's w component.
 */
#include "q3d/materials/methods/FilteredShadowMapMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/DirectionalLight.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

using compilation::registerText;

namespace {

// One nearest sample at `uv`, decoded and compared with the coordinate's
// depth into `result`.
std::string compare(const std::string& depth, const std::string& uv, const std::string& map, const std::string& decode,
                    const std::string& coord, const std::string& result) {
  // The result is 1 when the coordinate's depth is less than the stored one and 0 otherwise,
  // equality included: 0.4 against a stored 0.5 gives 1, 0.6 gives 0. The whole depth register is
  // overwritten, so nothing may be kept in it across calls.
  return "tex " + depth + ", " + uv + ", " + map + " <2d, nearest, clamp>\n" + "dp4 " + depth + ".z, " + depth + ", " + decode + "\n" +
         "slt " + result + ", " + coord + ".z, " + depth + ".z\n";
}

// to = a + (b − a) × fraction of (coordinate × size); b is overwritten.
std::string blendX(const std::string& depth, const std::string& uv, const std::string& coord, const std::string& texel,
                   const std::string& to) {
  // Here a is uv.z and b is uv.w. With a size of 1024 and a coordinate that falls at texel 256.5,
  // the fraction is 0.5, so a = 1 and b = 0 give 0.5. The target may be uv.w itself, because the
  // last instruction reads it before writing.
  return "mul " + depth + ".x, " + coord + ".x, " + texel + ".y\n" + "frc " + depth + ".x, " + depth + ".x\n" + "sub " + uv + ".w, " +
         uv + ".w, " + uv + ".z\n" + "mul " + uv + ".w, " + uv + ".w, " + depth + ".x\n" + "add " + to + ", " + uv + ".z, " + uv + ".w\n";
}

}  // namespace

FilteredShadowMapMethod::FilteredShadowMapMethod(const std::shared_ptr<lights::DirectionalLight>& castingLight)
    : SimpleShadowMapMethodBase(castingLight) {}

// The bilinear weights are the fractions of the coordinate in texels: at
// medium precision a coordinate of 1024 texels or more has none, so the
// program runs at high precision.
void FilteredShadowMapMethod::initVO(MethodVO& vo) {
  SimpleShadowMapMethodBase::initVO(vo);
  vo.needsHighPrecision = true;
}

void FilteredShadowMapMethod::initConstants(MethodVO& vo) {
  SimpleShadowMapMethodBase::initConstants(vo);
  const double size = depthMapSize();
  // Offset 9 is the y component of the third register from fragmentConstantsIndex, so size lands
  // in y and 1 / size in z, where the planar code reads them.
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {size, 1 / size}, 9);
}

std::string FilteredShadowMapMethod::getPlanarFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                           const ShaderRegisterElementPtr& target) {
  const auto registers = claimMapRegisters(vo, regCache);
  // Has to come straight after claimMapRegisters, so that this register is the one that offset 9
  // in initConstants points into.
  auto texelReg = regCache.getFreeFragmentConstant();
  auto depthReg = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(depthReg, 1);
  auto uvReg = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(uvReg, 1);

  const std::string map = registerText(registers.map), decode = registerText(registers.decode), texel = registerText(texelReg);
  const std::string depth = registerText(depthReg), uv = registerText(uvReg), coord = registerText(_depthMapCoordReg);
  const std::string g = registerText(target);
  // First row: the texel at the coordinate goes to uv.z, its right neighbour to uv.w, and their
  // blend to the target's w. Results can overwrite uv.z because the comparison takes its depth
  // from coord, which stays unchanged.
  std::string code = "mov " + uv + ", " + coord + "\n" + compare(depth, coord, map, decode, coord, uv + ".z") + "add " + uv + ".x, " +
                     coord + ".x, " + texel + ".z\n" + compare(depth, uv, map, decode, coord, uv + ".w") +
                     blendX(depth, uv, coord, texel, g + ".w");
  // Second row, one texel further in y. The x position is reset first, since the first row left it
  // one texel to the right; the blend ends in uv.w.
  code += "mov " + uv + ".x, " + coord + ".x\n" + "add " + uv + ".y, " + coord + ".y, " + texel + ".z\n" +
          compare(depth, uv, map, decode, coord, uv + ".z") + "add " + uv + ".x, " + coord + ".x, " + texel + ".z\n" +
          compare(depth, uv, map, decode, coord, uv + ".w") + blendX(depth, uv, coord, texel, uv + ".w");
  // Blends the rows by the fraction in y: a first row of 1, a second of 0.5 and a fraction of 0.25
  // give 0.875.
  code += "mul " + depth + ".x, " + coord + ".y, " + texel + ".y\n" + "frc " + depth + ".x, " + depth + ".x\n" + "sub " + uv + ".w, " +
          uv + ".w, " + g + ".w\n" + "mul " + uv + ".w, " + uv + ".w, " + depth + ".x\n" + "add " + g + ".w, " + g + ".w, " + uv + ".w\n";
  regCache.removeFragmentTempUsage(depthReg);
  regCache.removeFragmentTempUsage(uvReg);
  return code;
}

std::string FilteredShadowMapMethod::getCascadeFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                            const ShaderRegisterElementPtr& decodeReg,
                                                            const ShaderRegisterElementPtr& depthMapReg,
                                                            const ShaderRegisterElementPtr& coordReg,
                                                            const ShaderRegisterElementPtr& target) {
  auto dataReg = regCache.getFreeFragmentConstant();
  // Recorded separately from fragmentConstantsIndex so that activateForCascade can find this
  // register.
  vo.secondaryFragmentConstantsIndex = dataReg->get_index() * 4;
  auto depthReg = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(depthReg, 1);
  auto sumReg = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(sumReg, 1);

  const std::string map = registerText(depthMapReg), decode = registerText(decodeReg), data = registerText(dataReg);
  const std::string depth = registerText(depthReg), sum = registerText(sumReg), coord = registerText(coordReg);
  // Walks the four texels with one move between samples: the coordinate into sum.x, right into
  // sum.z, down in y into sum.w, and back left into sum.y. The coordinate ends one texel further
  // in y.
  std::string code = compare(depth, coord, map, decode, coord, sum + ".x") + "add " + coord + ".x, " + coord + ".x, " + data + ".y\n" +
                     compare(depth, coord, map, decode, coord, sum + ".z") + "add " + coord + ".y, " + coord + ".y, " + data + ".y\n" +
                     compare(depth, coord, map, decode, coord, sum + ".w") + "sub " + coord + ".x, " + coord + ".x, " + data + ".y\n" +
                     compare(depth, coord, map, decode, coord, sum + ".y");
  // That whole-texel shift leaves the fraction unchanged, as 256.25 and 257.25 both give 0.25. The
  // coordinate register can now hold the differences z − x and w − y, which blend both rows in x
  // at once; the y blend follows. With only sum.x lit and both fractions 0.5, the rows become 0.5
  // and 0, and the result is 0.25.
  code += "mul " + depth + ".xy, " + coord + ".xy, " + data + ".x\n" + "frc " + depth + ".xy, " + depth + ".xy\n" + "sub " + coord +
          ", " + sum + ".xyzw, " + sum + ".zwxy\n" + "mul " + coord + ", " + coord + ", " + depth + ".x\n" + "add " + sum + ".xy, " +
          sum + ".xy, " + coord + ".zw\n" + "sub " + sum + ".y, " + sum + ".y, " + sum + ".x\n" + "mul " + sum + ".y, " + sum + ".y, " +
          depth + ".y\n" + "add " + target + ".w, " + sum + ".x, " + sum + ".y\n";
  regCache.removeFragmentTempUsage(depthReg);
  regCache.removeFragmentTempUsage(sumReg);
  return code;
}

// Writes x = size and y = 1 / size, a different layout from the planar constants, and reads the
// map size anew on every call.
void FilteredShadowMapMethod::activateForCascade(MethodVO& vo, const core::managers::Stage3DProxyPtr&) {
  const double size = depthMapSize();
  putConstants(vo.fragmentData, vo.secondaryFragmentConstantsIndex, {size, 1 / size});
}

QN_REGISTER_CLASS(FilteredShadowMapMethod, "q3d.materials.methods.FilteredShadowMapMethod", SimpleShadowMapMethodBase) {
  c.ctor<std::shared_ptr<lights::DirectionalLight>>();
}

}  // namespace q3d::materials::methods
