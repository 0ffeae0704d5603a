#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/display3D/Enums.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "q3d/library/assets/NamedAssetBase.h"
#include "q3d/materials/compilation/ShaderRegisterCache.h"
#include "q3d/materials/compilation/ShaderRegisterData.h"
#include "q3d/materials/methods/MethodVO.h"

namespace q3d::events {
class ShadingMethodEvent;
}

namespace q3d::core::base {
class IRenderable;
}
namespace q3d::cameras {
class Camera3D;
}
namespace q3d::textures {
class TextureProxyBase;
}
namespace q3d::materials::passes {
class MaterialPassBase;
}

namespace q3d::materials::methods {

using compilation::ShaderRegisterCache;
using compilation::ShaderRegisterData;
using compilation::ShaderRegisterDataPtr;
using compilation::ShaderRegisterElementPtr;

// One replaceable ingredient of a compiled pass's program (ambient,
// diffuse, specular, normal, shadow, effect). A method answers the compiler
// with AGAL text, declares in its record what it needs and which registers
// it took, and at draw time fills its constants and binds its textures from
// the indices in the record. Registers it holds are valid only while its
// pass is being compiled.
class ShadingMethodBase : public library::assets::NamedAssetBase {
  QN_OBJECT(ShadingMethodBase)
 public:
  ShadingMethodBase();

  virtual void initVO(MethodVO& vo);
  virtual void initConstants(MethodVO& vo);
  virtual ShaderRegisterDataPtr set_sharedRegisters(const ShaderRegisterDataPtr& value);
  const ShaderRegisterDataPtr& get_sharedRegisters() const { return _sharedRegisters; }
  virtual const std::vector<std::shared_ptr<passes::MaterialPassBase>>& get_passes() const { return _passes; }
  virtual void dispose();
  // Drops what the last compilation left.
  virtual void reset();
  virtual void cleanCompilationData();
  virtual std::string getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache);
  virtual void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy);
  virtual void setRenderState(MethodVO& vo, core::base::IRenderable* renderable,
                              const core::managers::Stage3DProxyPtr& stage3DProxy, const std::shared_ptr<cameras::Camera3D>& camera);
  virtual void deactivate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy);
  // Takes the settings of the method this one replaces in a set-up slot.
  virtual void copyFrom(const std::shared_ptr<ShadingMethodBase>& method);

  MethodVOPtr createMethodVO() const { return std::make_shared<MethodVO>(); }
  // Tells the set-up that the code this method writes has changed.
  void invalidateShaderProgram();

  // One "tex" line sampling a 2D texture; uvReg null takes the shared UV
  // varying, forceWrap replaces the record's wrap mode.
  std::string getTex2DSampleCode(MethodVO& vo, const ShaderRegisterElementPtr& targetReg,
                                 const ShaderRegisterElementPtr& inputReg, const textures::TextureProxyBase& texture,
                                 const ShaderRegisterElementPtr& uvReg = nullptr,
                                 const std::optional<std::string>& forceWrap = std::nullopt);
  std::string getTexCubeSampleCode(MethodVO& vo, const ShaderRegisterElementPtr& targetReg,
                                   const ShaderRegisterElementPtr& inputReg, const textures::TextureProxyBase& texture,
                                   const ShaderRegisterElementPtr& uvReg);
  static std::string getFormatStringForTexture(const textures::TextureProxyBase& texture);
  // A null anisotropy with smoothing on is the null-reference error.
  static nme::display3D::Context3DTextureFilter getSmoothingFilter(bool smooth, std::optional<textures::Anisotropy> anisotropy);

 protected:
  // Binds a texture at the record's sampler with the record's sampling settings.
  void bindTexture(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy, textures::TextureProxyBase& texture);
  // Whether replacing `was` by `now` changes the sampling line: a texture
  // added or removed, or different mip levels or format.
  static bool textureKindChanges(bool hadTexture, const textures::TextureProxyBase* was, const textures::TextureProxyBase* now);
  std::string filterText(MethodVO& vo, const textures::TextureProxyBase& texture) const;
  // For methods that wrap another: the wrapped method's "ShaderInvalidated"
  // becomes this method's own. stopRelaying undoes it and must run before
  // this method goes, since the listener refers to it.
  void relayInvalidation(ShadingMethodBase& wrapped);
  void stopRelaying(ShadingMethodBase* wrapped);
  // The relayed "ShaderInvalidated": invalidates this method's passes too.
  void onShaderInvalidated(events::ShadingMethodEvent& event);

  ShaderRegisterDataPtr _sharedRegisters;
  std::vector<std::shared_ptr<passes::MaterialPassBase>> _passes;

 private:
  rt::Dynamic _relay;
};

using ShadingMethodBasePtr = std::shared_ptr<ShadingMethodBase>;

}  // namespace q3d::materials::methods
