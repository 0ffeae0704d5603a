/*
 * Softens planar shadows by averaging several depth comparisons spread over a disc around the map
 * coordinate. The offsets reach the shader as constants, as a small texture when the record asks
 * to spare constants, or as constants behind one extra register for a cascade. Code generation
 * records its choice in vo.secondaryTexturesIndex and vo.secondaryFragmentConstantsIndex, and the
 * constant and activation steps read these marks to write the matching layout. The sampling is
 * unrolled in the shader, so a new sample count invalidates the program, while the range enters
 * only through uploaded values.
 */
#include "q3d/materials/methods/SoftShadowMapMethod.h"

#include <algorithm>
#include <cmath>

#include "q3d/core/managers/Stage3DProxy.h"
#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/textures/BitmapTexture.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

namespace {
// The offsets texture: two texels a sample (x, then y), each coordinate of
// the unit disc as 16 bits, high byte in red, low byte in green, alpha 1.
constexpr int OFFSET_TEXELS = 64;
constexpr double OFFSET_STEPS = 65535;
}  // namespace

SoftShadowMapMethod::SoftShadowMapMethod(const std::shared_ptr<lights::DirectionalLight>& castingLight, int numSamples, double range)
    : SimpleShadowMapMethodBase(castingLight) {
  setSamples(numSamples);
  _range = range;
}

void SoftShadowMapMethod::setSamples(int value) {
  // The bound of 32 samples makes 64 coordinates, which fill the offsets texture exactly.
  _numSamples = std::clamp(value, 1, 32);
  // The lookup has no pattern for one sample: that sample sits at the centre.
  _offsets = _numSamples == 1 ? std::make_shared<std::vector<double>>(2, 0.0) : core::math::PoissonLookup::getDistribution(_numSamples);
  // The texture encodes the previous distribution, so it is released here and offsetsTexture()
  // builds a new one when next needed.
  if (_offsetsTexture) _offsetsTexture->dispose();
  _offsetsTexture = nullptr;
  invalidateShaderProgram();
}

void SoftShadowMapMethod::initVO(MethodVO& vo) {
  SimpleShadowMapMethodBase::initVO(vo);
  // 16-bit offsets, a texel's width of the depth map apart.
  if (vo.spareConstants && canSpareConstants()) vo.needsHighPrecision = true;
}

void SoftShadowMapMethod::dispose() {
  SimpleShadowMapMethodBase::dispose();
  // The texture is created by this object and so released by it; clearing the pointer keeps a
  // second dispose from releasing it again.
  if (_offsetsTexture) _offsetsTexture->dispose();
  _offsetsTexture = nullptr;
}

const std::shared_ptr<textures::BitmapTexture>& SoftShadowMapMethod::offsetsTexture() {
  if (_offsetsTexture) return _offsetsTexture;
  auto bitmap = std::make_shared<nme::display::BitmapData>(OFFSET_TEXELS, 1, false, 0xFF000000);
  const auto& offsets = *_offsets;
  for (std::size_t k = 0; k < offsets.size() && k < static_cast<std::size_t>(OFFSET_TEXELS); ++k) {
    const double v = std::clamp(offsets[k], -1.0, 1.0);
    // Maps −1 to 1 onto 0 to 65535 and splits the result into bytes: 0.5 becomes 49151, stored as
    // red 191 and green 255. Alpha has to stay 1, since the shader multiplies it by the −scale
    // term of the decoding.
    const auto e = static_cast<std::uint32_t>(std::lround((v + 1) / 2 * OFFSET_STEPS));
    bitmap->setPixel32(static_cast<int>(k), 0, 0xFF000000u | (e >> 8) << 16 | (e & 0xFF) << 8);
  }
  _offsetsTexture = std::make_shared<textures::BitmapTexture>(bitmap, false);
  return _offsetsTexture;
}

int SoftShadowMapMethod::set_numSamples(int value) {
  setSamples(value);
  // Returns the value asked for, not the clamped one: asking for 100 stores 32 and returns 100.
  return value;
}

// Scales a copy and leaves _offsets in units of the disc, so that the next activation can apply
// another range or map size. With 5 samples it writes 10 floats from at.
void SoftShadowMapMethod::putOffsets(MethodVO& vo, int at, double scale) const {
  auto& data = rt::deref(vo.fragmentData);
  const auto& offsets = *_offsets;
  const auto end = static_cast<std::size_t>(at) + offsets.size();
  if (data.size() < end) data.resize(end, 0.0);
  for (std::size_t k = 0; k < offsets.size(); ++k) data[static_cast<std::size_t>(at) + k] = offsets[k] * scale;
}

void SoftShadowMapMethod::initConstants(MethodVO& vo) {
  SimpleShadowMapMethodBase::initConstants(vo);
  // The index tells which form was compiled, so the fragment code must be generated before this
  // runs. The textured form keeps 1/n in x of the data register and its start coordinate in zw;
  // the other keeps 1/n in z. Neither touches y, where activate puts 1 − alpha.
  if (vo.secondaryTexturesIndex >= 0) {
    // 1/n beside the bias, and where the first texel's centre lies.
    putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {1.0 / _numSamples}, 4);
    putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {0.5 / OFFSET_TEXELS, 0.5}, 6);
  } else {
    putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {1.0 / _numSamples}, 6);
  }
}

void SoftShadowMapMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  SimpleShadowMapMethodBase::activate(vo, stage3DProxy);
  // A unit offset reaches half the range in texels: range 4 on a map of 2048 gives 2/2048, two
  // texels.
  const double scale = 0.5 * _range / depthMapSize();
  if (vo.secondaryTexturesIndex < 0) {
    putOffsets(vo, vo.fragmentConstantsIndex + 8, scale);
    return;
  }
  // A texel (r, g, 0, 1) decodes to scale × ((r × 255 × 256 + g × 255) × 2 / 65535 − 1);
  // z, which meets the texel's 0, is the step to the next texel.
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex,
               {scale * 2 * 255 * 256 / OFFSET_STEPS, scale * 2 * 255 / OFFSET_STEPS, 1.0 / OFFSET_TEXELS, -scale}, 8);
  rt::deref(rt::deref(stage3DProxy).get_context3D())
      .setTextureAt(vo.secondaryTexturesIndex, rt::deref(offsetsTexture()).getTextureForStage3D(stage3DProxy));
}

std::string SoftShadowMapMethod::getPlanarFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                       const ShaderRegisterElementPtr& target) {
  const auto registers = claimMapRegisters(vo, regCache);
  // At 32 samples the form below takes 18 constant registers against 3 for the textured one, which
  // pays with three texture reads a sample instead of one.
  if (vo.spareConstants && canSpareConstants())
    return getTexturedSampleCode(vo, regCache, registers.map, registers.decode, registers.data, target);
  vo.secondaryTexturesIndex = -1;
  // The offsets two a register, from the one after the bias register, whose
  // z holds 1/n.
  std::vector<std::string> offsets;
  // Rounds up: 5 samples take 3 registers, and the last zw goes unused.
  for (int i = 0; i < (_numSamples + 1) / 2; ++i) {
    auto reg = regCache.getFreeFragmentConstant();
    offsets.push_back(reg + ".xy");
    offsets.push_back(reg + ".zw");
  }
  auto uv = regCache.getFreeFragmentVectorTemp();
  // Reserved so that the temporaries claimed later, here and in addSample, cannot be the same
  // register. depth is not reserved, so its register can be handed out again for the next sample.
  regCache.addFragmentTempUsages(uv, 1);
  auto depth = regCache.getFreeFragmentVectorTemp();
  const auto& coord = _depthMapCoordReg;
  // The first sample writes target.w instead of adding to it, so an older value there does not
  // count. slt yields 1, lit, when the fragment's biased depth is less than the stored one; 3 lit
  // samples of 4 end as 0.75.
  std::string code = "add " + uv + ".xy, " + coord + ".xy, " + offsets[0] + "\n" + "tex " + depth + ", " + uv + ", " + registers.map +
                     " <2d,nearest,clamp>\n" + "dp4 " + depth + ".z, " + depth + ", " + registers.decode + "\n" + "slt " + target +
                     ".w, " + coord + ".z, " + depth + ".z\n";
  for (int t = 1; t < _numSamples; ++t) {
    code += "add " + uv + ".xy, " + coord + ".xy, " + offsets[static_cast<std::size_t>(t)] + "\n";
    code += addSample(uv, registers.map, registers.decode, target, regCache);
  }
  regCache.removeFragmentTempUsage(uv);
  return code + "mul " + target + ".w, " + target + ".w, " + registers.data + ".z\n";
}

std::string SoftShadowMapMethod::getTexturedSampleCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& map,
                                                       const ShaderRegisterElementPtr& decode, const ShaderRegisterElementPtr& data,
                                                       const ShaderRegisterElementPtr& target) {
  // Must directly follow the data register, because activate writes the decoding 8 floats after
  // the decode register.
  auto scale = regCache.getFreeFragmentConstant();  // the texel decoding and step
  auto offsets = regCache.getFreeTextureReg();
  vo.secondaryTexturesIndex = offsets->get_index();
  auto uv = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(uv, 1);
  auto at = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(at, 1);
  auto texel = regCache.getFreeFragmentVectorTemp();
  const auto& coord = _depthMapCoordReg;
  const std::string readOffset = "<2d,nearest,clamp>\n";
  // at walks along the offsets texture from the centre of texel 0, at 0.5/64, by 1/64 a read, so
  // sample t takes x from texel 2t and y from texel 2t + 1.
  std::string code = "mov " + at + ".xy, " + data + ".zw\n";
  for (int t = 0; t < _numSamples; ++t) {
    for (const char* c : {".x", ".y"}) {
      code += "tex " + texel + ", " + at + ", " + offsets + " " + readOffset;
      code += "dp4 " + uv + c + ", " + texel + ", " + scale + "\n";
      code += "add " + at + ".x, " + at + ".x, " + scale + ".z\n";
    }
    code += "add " + uv + ".xy, " + uv + ".xy, " + coord + ".xy\n";
    code += "tex " + texel + ", " + uv + ", " + map + " <2d,nearest,clamp>\n" + "dp4 " + texel + ".z, " + texel + ", " + decode +
            "\n";
    if (t == 0) {
      code += "slt " + target + ".w, " + coord + ".z, " + texel + ".z\n";
    } else {
      // By now dp4 has summed all four channels into z, so w of the same temporary is free for the
      // comparison.
      code += "slt " + texel + ".w, " + coord + ".z, " + texel + ".z\n" + "add " + target + ".w, " + target + ".w, " + texel + ".w\n";
    }
  }
  regCache.removeFragmentTempUsage(uv);
  regCache.removeFragmentTempUsage(at);
  return code + "mul " + target + ".w, " + target + ".w, " + data + ".x\n";
}

std::string SoftShadowMapMethod::getSampleCode(ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& map,
                                               const ShaderRegisterElementPtr& decode, const ShaderRegisterElementPtr& target,
                                               const ShaderRegisterElementPtr& samples) {
  std::vector<std::string> offsets{samples + ".zw"};
  auto uv = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(uv, 1);
  auto depth = regCache.getFreeFragmentVectorTemp();
  if (_numSamples > 1) {
    // samples.zw already carries the first offset, so half the count rounded down is enough: 5
    // samples need 2 more registers.
    for (int i = 0; i < _numSamples / 2; ++i) {
      auto reg = regCache.getFreeFragmentConstant();
      offsets.push_back(reg + ".xy");
      offsets.push_back(reg + ".zw");
    }
  }
  const auto& coord = _depthMapCoordReg;
  // The swizzle zwyy adds the first offset to xy and the 0 kept in y to z and w, which pass
  // through unchanged.
  std::string code = "add " + uv + ", " + coord + ", " + samples + ".zwyy\n" + "tex " + depth + ", " + uv + ", " + map +
                     " <2d,nearest,clamp>\n" + "dp4 " + depth + ".z, " + depth + ", " + decode + "\n" + "slt " + target + ".w, " +
                     coord + ".z, " + depth + ".z\n";
  for (int t = 1; t < _numSamples; ++t) {
    code += "add " + uv + ".xy, " + coord + ".xy, " + offsets[static_cast<std::size_t>(t)] + "\n";
    code += addSample(uv, map, decode, target, regCache);
  }
  regCache.removeFragmentTempUsage(uv);
  return code + "mul " + target + ".w, " + target + ".w, " + samples + ".x\n";
}

std::string SoftShadowMapMethod::addSample(const ShaderRegisterElementPtr& uv, const ShaderRegisterElementPtr& map,
                                           const ShaderRegisterElementPtr& decode, const ShaderRegisterElementPtr& target,
                                           ShaderRegisterCache& regCache) {
  // The caller must have reserved uv and given target.w its first value. The 2d lookup needs only
  // uv.xy, which leaves uv.w to hold the comparison before it is added.
  auto depth = regCache.getFreeFragmentVectorTemp();
  const auto& coord = _depthMapCoordReg;
  return "tex " + depth + ", " + uv + ", " + map + " <2d,nearest,clamp>\n" + "dp4 " + depth + ".z, " + depth + ", " + decode + "\n" +
         "slt " + uv + ".w, " + coord + ".z, " + depth + ".z\n" + "add " + target + ".w, " + target + ".w, " + uv + ".w\n";
}

std::string SoftShadowMapMethod::getCascadeFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& decode,
                                                        const ShaderRegisterElementPtr& map, const ShaderRegisterElementPtr& coord,
                                                        const ShaderRegisterElementPtr& target) {
  // getSampleCode and addSample read the coordinate from this member, so the cascade's register
  // has to be in place before they run.
  _depthMapCoordReg = coord;
  vo.secondaryTexturesIndex = -1;
  auto samples = regCache.getFreeFragmentConstant();
  vo.secondaryFragmentConstantsIndex = samples->get_index() * 4;
  return getSampleCode(regCache, map, decode, target, samples);
}

void SoftShadowMapMethod::activateForCascade(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  SimpleShadowMapMethodBase::activate(vo, stage3DProxy);
  const int c = vo.secondaryFragmentConstantsIndex;
  if (c < 0) return;
  // y is the 0 that the zwyy swizzle relies on, and the offsets start at z: with c = 40 the first
  // one lies in floats 42 and 43.
  putConstants(vo.fragmentData, c, {1.0 / _numSamples, 0.0});
  // The scale here is the whole range, where activate takes half: range 4 on a map of 2048 moves a
  // unit offset four texels.
  putOffsets(vo, c + 2, _range / depthMapSize());
}

QN_REGISTER_CLASS(SoftShadowMapMethod, "q3d.materials.methods.SoftShadowMapMethod", SimpleShadowMapMethodBase) {
  using M = SoftShadowMapMethod;
  c.ctor<std::shared_ptr<lights::DirectionalLight>, int, double>(M::DEFAULT_NUM_SAMPLES, M::DEFAULT_RANGE);
  c.prop("numSamples", &M::get_numSamples, &M::set_numSamples);
  c.prop("range", &M::get_range, &M::set_range);
  // Both methods read _depthMapCoordReg, so a caller by name needs it set first, by the vertex
  // code or through depthMapCoordReg.
  rt::bindMethod(c, "getSampleCode", &SoftShadowMapMethod::getSampleCode);
  rt::bindMethod(c, "addSample", &SoftShadowMapMethod::addSample);
}

}  // namespace q3d::materials::methods
