/*
 * Writes the fragment code that mixes a tiled base texture with up to four tiled layers, and binds
 * the textures and tilings this code reads. The post-lighting code takes its samplers and
 * constants in a fixed order and records only the first index of each. initConstants, which must
 * run after it, and activate then count on from those indices, so all three have to keep the same
 * order.
 */
#include "q3d/materials/methods/TerrainDiffuseMethod.h"

#include "nme/errors/Error.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

using nme::display3D::Context3DWrapMode;

namespace {
// Raises the library's own error type and does not return, so callers need no code after it.
[[noreturn]] void fail(const char* message) { nme::errors::Error::raise(std::make_shared<nme::errors::Error>(message)); }
}  // namespace

// The layer count is read from the member _splats, not from the parameter, which has already been
// moved from. This relies on _splats being declared before _numSplattingLayers.
TerrainDiffuseMethod::TerrainDiffuseMethod(std::vector<TexturePtr> splatTextures, TexturePtr blendingTexture,
                                           std::shared_ptr<std::vector<double>> tileData)
    : _blendingTexture(std::move(blendingTexture)),
      _splats(std::move(splatTextures)),
      _numSplattingLayers(static_cast<int>(_splats.size())),
      _tileData(std::move(tileData)) {
  // Each layer is weighted by one channel of the blending texture, and a texel has four.
  if (_numSplattingLayers > 4) fail("More than 4 splatting layers is not supported!");
}

// A value of 0 or below is handed back and not stored.
double TerrainDiffuseMethod::set_alphaThreshold(double value) {
  if (value > 0) fail("Alpha threshold not supported for TerrainDiffuseMethod");
  return value;
}

std::string TerrainDiffuseMethod::getSplatSampleCode(MethodVO& vo, const ShaderRegisterElementPtr& targetReg,
                                                     const ShaderRegisterElementPtr& inputReg, const textures::TextureProxyBase& texture,
                                                     const ShaderRegisterElementPtr& uvReg) {
  return getTex2DSampleCode(vo, targetReg, inputReg, texture, uvReg ? uvReg : rt::deref(_sharedRegisters).uvVarying, "wrap");
}

// The base tiling is element 0 and layer i has element i + 1, matching the registers the fragment
// code reads. Without tile data the fallbacks apply, but a list that is too short gives 0 for what
// it lacks: {2, 30} with three layers yields 2, 30, 0, 0, and a tiling of 0 samples one point
// everywhere.
void TerrainDiffuseMethod::initConstants(MethodVO& vo) {
  auto tiling = [this](std::size_t i, double fallback) {
    if (!_tileData) return fallback;
    return i < _tileData->size() ? (*_tileData)[i] : 0.0;
  };
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {tiling(0, 1)});
  for (int i = 0; i < _numSplattingLayers; ++i)
    putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {tiling(static_cast<std::size_t>(i) + 1, 50)}, i + 1);
}

// With lights, the light sum is finished in g, the albedo is built in a temporary, and the two are
// multiplied at the end. Without lights, the albedo is built in g itself and no multiplication
// follows.
std::string TerrainDiffuseMethod::getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                              const ShaderRegisterElementPtr& g) {
  static const char* const comps[] = {".x", ".y", ".z", ".w"};
  std::string code;
  ShaderRegisterElementPtr albedo;
  const auto& tl = _totalLightColorReg;
  if (vo.numLights > 0) {
    // The shadow scales the lights' total before the add, so what the target already holds stays
    // unshadowed.
    if (_shadowRegister) code += "mul " + tl + ".xyz, " + tl + ".xyz, " + _shadowRegister + ".w\n";
    code += "add " + g + ".xyz, " + tl + ".xyz, " + g + ".xyz\n" + "sat " + g + ".xyz, " + g + ".xyz\n";
    // Released before the albedo temporary is requested, so that the same register can serve
    // again.
    regCache.removeFragmentTempUsage(tl);
    albedo = regCache.getFreeFragmentVectorTemp();
    regCache.addFragmentTempUsages(albedo, 1);
  } else {
    albedo = g;
  }
  if (!_useTexture) fail("TerrainDiffuseMethod requires a diffuse texture!");

  // Samplers are taken as base, blending texture, then layers in the loop below; activate binds
  // them at first, first + 1 and first + 2 + i.
  _diffuseInputRegister = regCache.getFreeTextureReg();
  vo.texturesIndex = _diffuseInputRegister->get_index();
  auto blendReg = regCache.getFreeTextureReg();
  auto s1 = regCache.getFreeFragmentConstant();
  ShaderRegisterElementPtr s2;
  // The first register holds the base tiling and three layer tilings. A fourth layer needs another
  // one, taken directly after the first so that its x is element 4 of the block.
  if (_numSplattingLayers == 4) s2 = regCache.getFreeFragmentConstant();
  auto uv = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(uv, 1);
  const auto& v = rt::deref(_sharedRegisters).uvVarying;

  code += "mul " + uv + ", " + v + ", " + s1 + ".x\n" + getTex2DSampleCode(vo, albedo, _diffuseInputRegister, rt::deref(_texture), uv, "wrap");
  auto weights = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(weights, 1);
  // Sampled at the plain coordinates, not the tiled ones. The weights stay in their own temporary,
  // since every layer reads one channel of them.
  code += getTex2DSampleCode(vo, weights, blendReg, rt::deref(_blendingTexture), v, "clamp");
  vo.fragmentConstantsIndex = s1->get_index() * 4;

  // Layers are mixed in order, each over the result so far: an albedo of 0.2, a splat of 0.6 and a
  // weight of 0.25 give 0.2 + 0.4 × 0.25 = 0.3. A later layer with weight 1 hides all before it.
  // The uv temporary also receives the sampled colour, so the coordinates are computed anew for
  // each layer.
  for (int i = 0; i < _numSplattingLayers; ++i) {
    // Layers 0 to 2 read y, z and w of the first register, and layer 3 reads x of the second.
    const std::string tiling = i < 3 ? s1 + comps[i + 1] : s2 + comps[i - 3];
    auto splatReg = regCache.getFreeTextureReg();
    // albedo += (splat − albedo) × weight
    code += "mul " + uv + ", " + v + ", " + tiling + "\n" +
            getTex2DSampleCode(vo, uv, splatReg, rt::deref(_splats[static_cast<std::size_t>(i)]), uv, "wrap") + "sub " + uv + ", " +
            uv + ", " + albedo + "\n" + "mul " + uv + ", " + uv + ", " + weights + comps[i] + "\n" + "add " + albedo + ", " + albedo +
            ", " + uv + "\n";
  }
  regCache.removeFragmentTempUsage(uv);
  regCache.removeFragmentTempUsage(weights);
  if (vo.numLights > 0) {
    code += "mul " + g + ".xyz, " + albedo + ".xyz, " + g + ".xyz\n" + "mov " + g + ".w, " + albedo + ".w\n";
    regCache.removeFragmentTempUsage(albedo);
  }
  return code;
}

// The base class call comes first, so the sampler state set below for the base texture is the one
// that holds. No texture is set at that index here; this is left to the base class.
void TerrainDiffuseMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  const int first = vo.texturesIndex;
  BasicDiffuseMethod::activate(vo, stage3DProxy);
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  // The sampling lines' own wrap words hold only where no sampler state is
  // set: the base and the layers tile, the blending texture covers the
  // terrain once, whatever the pass's repeat setting.
  const auto filter = getSmoothingFilter(vo.useSmoothTextures, vo.anisotropy);
  const auto mip = vo.useMipmapping ? nme::display3D::Context3DMipFilter::MIPLINEAR : nme::display3D::Context3DMipFilter::MIPNONE;
  context.setSamplerStateAt(first, Context3DWrapMode::REPEAT, filter, mip);
  context.setSamplerStateAt(first + 1, Context3DWrapMode::CLAMP, filter, mip);
  context.setTextureAt(first + 1, rt::deref(_blendingTexture).getTextureForStage3D(stage3DProxy));
  for (int i = 0; i < _numSplattingLayers; ++i) {
    context.setSamplerStateAt(first + 2 + i, Context3DWrapMode::REPEAT, filter, mip);
    context.setTextureAt(first + 2 + i, rt::deref(_splats[static_cast<std::size_t>(i)]).getTextureForStage3D(stage3DProxy));
  }
}

QN_REGISTER_CLASS(TerrainDiffuseMethod, "q3d.materials.methods.TerrainDiffuseMethod", BasicDiffuseMethod) {
  using M = TerrainDiffuseMethod;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        // A null splat list is refused with a null reference error. Null tile data stays null,
        // which selects the default tilings, while a given list goes into a vector of the method's
        // own.
        auto splats = rt::argAt<std::vector<M::TexturePtr>>(a, 0);
        if (a.empty() || a[0].isNull()) rt::throwNullReference();
        auto tiles = rt::argAt<rt::Dynamic>(a, 2);
        return std::make_shared<M>(std::move(splats), rt::argAt<M::TexturePtr>(a, 1),
                                   tiles.isNull() ? nullptr
                                                  : std::make_shared<std::vector<double>>(rt::Conv<std::vector<double>>::from(tiles)));
      },
      3);
  rt::bindMethod(c, "getSplatSampleCode", &TerrainDiffuseMethod::getSplatSampleCode);
}

}  // namespace q3d::materials::methods
