/*
 * Generates the AGAL that mixes a mirrored image into the target colour and fills the constants
 * that code reads. At compile time getFragmentCode takes a texture register and one or two
 * constant registers and stores their indices in the record; activate later uses those indices to
 * bind the texture and write the numbers. Both test for a displacement above 0, so the code and
 * the constant layout must change together.
 */
#include "q3d/materials/methods/PlanarReflectionMethod.h"

#include "nme/display3D/Context3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/materials/compilation/ShaderRegisterCache.h"
#include "q3d/materials/compilation/ShaderRegisterData.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

PlanarReflectionMethod::PlanarReflectionMethod(const TexturePtr& texture, const rt::Dynamic& alpha)
    : _texture(texture), _alpha(alpha.isNull() ? 1.0 : alpha.asFloat()) {}

// Moving to or from 0 requests a new program, since the shift code comes or goes; a change from
// 0.1 to 0.2 only alters a constant that activate writes.
double PlanarReflectionMethod::set_normalDisplacement(double value) {
  if (value == _normalDisplacement) return value;
  if (_normalDisplacement == 0 || value == 0) invalidateShaderProgram();
  _normalDisplacement = value;
  return value;
}

void PlanarReflectionMethod::initVO(MethodVO& vo) {
  vo.needsProjection = true;
  // Only the displaced branch of getFragmentCode reads the normal.
  vo.needsNormals = _normalDisplacement > 0;
}

std::string PlanarReflectionMethod::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                    const ShaderRegisterElementPtr& target) {
  auto textureReg = regCache.getFreeTextureReg();
  auto temp = regCache.getFreeFragmentVectorTemp();
  auto dataReg = regCache.getFreeFragmentConstant();
  const std::string filter = vo.useSmoothTextures ? "linear" : "nearest";
  vo.texturesIndex = textureReg->get_index();
  // Four floats per register: constant register 5 starts at float 20.
  vo.fragmentConstantsIndex = dataReg->get_index() * 4;
  // Claimed before the later request for a single temp, which must not land in this register.
  regCache.addFragmentTempUsages(temp, 1);
  const auto& shared = rt::deref(_sharedRegisters);
  const auto& projection = shared.projectionFragment;
  // Screen position to the image's place in the texture.
  std::string code = "div " + temp + ", " + projection + ", " + projection + ".w\n" + "mul " + temp + ", " + temp +
                     ", " + dataReg + "\n" + "add " + temp + ", " + temp + ", fc0.xx\n";
  if (_normalDisplacement > 0) {
    auto bounds = regCache.getFreeFragmentConstant();  // follows dataReg: activate fills both in one run
    const auto& normal = shared.normalFragment;
    // Shift = displacement × (fc0.w − normal.y) / (projection.w + fc0.w), so it shrinks with
    // distance; the bounds then keep x inside the image.
    code += "add " + temp + ".w, " + projection + ".w, fc0.w\n" + "sub " + temp + ".z, fc0.w, " + normal + ".y\n" +
            "div " + temp + ".z, " + temp + ".z, " + temp + ".w\n" + "mul " + temp + ".z, " + dataReg + ".z, " +
            temp + ".z\n" + "add " + temp + ".x, " + temp + ".x, " + temp + ".z\n" + "min " + temp + ".x, " + temp +
            ".x, " + bounds + ".x\n" + "max " + temp + ".x, " + temp + ".x, " + bounds + ".z\n";
  }
  auto alphaLessHalf = regCache.getFreeFragmentSingleTemp();
  // kil drops negative values: alpha 0.4 gives −0.1 and is discarded, 0.5 stays. The rest is
  // target += (reflection − target) × alpha, so 0.8 with a reflection of 0.4 at alpha 0.25 becomes
  // 0.7.
  code += "tex " + temp + ", " + temp + ", " + textureReg + " <2d," + filter + ">\n" + "sub " + alphaLessHalf + ", " +
          temp + ".w,  fc0.x\n" + "kil " + alphaLessHalf + "\n" + "sub " + temp + ", " + temp + ", " + target + "\n" +
          "mul " + temp + ", " + temp + ", " + dataReg + ".w\n" + "add " + target + ", " + target + ", " + temp + "\n";
  regCache.removeFragmentTempUsage(temp);
  return code;
}

void PlanarReflectionMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  auto& texture = rt::deref(_texture);
  context.setTextureAt(vo.texturesIndex, texture.getTextureForStage3D(stage3DProxy));
  auto& data = rt::deref(vo.fragmentData);
  const std::size_t i = static_cast<std::size_t>(vo.fragmentConstantsIndex);
  const bool displaced = _normalDisplacement > 0;
  if (data.size() < i + (displaced ? 8 : 4)) data.resize(i + (displaced ? 8 : 4), 0.0);
  const double ratioX = texture.get_textureRatioX(), ratioY = texture.get_textureRatioY();
  // With a ratio of 0.5, screen x from −1 to 1 scales to ±0.25 and lands on 0.25 to 0.75 after the
  // shader adds 0.5.
  data[i] = ratioX * 0.5;
  // The texture's image, like the screen, has its top row at v = 0; the
  // mirrored camera draws it upside down, so screen up is texture down.
  data[i + 1] = ratioY * 0.5;
  data[i + 3] = _alpha;
  if (displaced) {
    const double texel = 1.0 / texture.get_width();
    data[i + 2] = _normalDisplacement;
    // One texel inside the image's edges: ratio 0.5 and width 100 give 0.74 and 0.26. The shader
    // reads only x and z of this register.
    data[i + 4] = 0.5 + ratioX * 0.5 - texel;
    data[i + 6] = 0.5 - ratioX * 0.5 + texel;
  }
}

QN_REGISTER_CLASS(PlanarReflectionMethod, "q3d.materials.methods.PlanarReflectionMethod", EffectMethodBase) {
  using T = PlanarReflectionMethod;
  c.ctor<T::TexturePtr, rt::Dynamic>(rt::declared, rt::declared);
  c.prop("texture", &T::get_texture, &T::set_texture);
  c.prop("alpha", &T::get_alpha, &T::set_alpha);
  c.prop("normalDisplacement", &T::get_normalDisplacement, &T::set_normalDisplacement);
  c.field("_texture", &T::_texture);
  c.field("_alpha", &T::_alpha);
  c.field("_normalDisplacement", &T::_normalDisplacement);
}

}  // namespace q3d::materials::methods
