#pragma once

#include <memory>
#include <vector>

#include "nme/display/Enums.h"
#include "nme/display3D/Context3D.h"
#include "nme/geom/Matrix3D.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "q3d/library/assets/NamedAssetBase.h"
#include "q3d/textures/Anisotropy.h"

namespace q3d::core::base {
class IMaterialOwner;
class IRenderable;
}
namespace q3d::core::traverse {
class EntityCollector;
}
namespace q3d::cameras {
class Camera3D;
}
namespace q3d::animators {
class IAnimationSet;
}
namespace q3d::materials::lightpickers {
class LightPickerBase;
}
namespace q3d::materials::passes {
class MaterialPassBase;
class DepthMapPass;
class DistanceMapPass;
}

namespace q3d::materials {

// The base of every material. A material draws its owners through an
// ordered list of passes, hands its settings down to them, and keeps two
// passes of its own for depth and distance drawing. Its owners must share
// one animation set. The renderers sort by the render-order id, which the
// material derives from its passes' program ids.
class MaterialBase : public library::assets::NamedAssetBase {
  QN_OBJECT(MaterialBase)
 public:
  using Stage3DProxyPtr = core::managers::Stage3DProxyPtr;
  using Camera3DPtr = std::shared_ptr<cameras::Camera3D>;
  using LightPickerPtr = std::shared_ptr<lightpickers::LightPickerBase>;
  using PassPtr = std::shared_ptr<passes::MaterialPassBase>;
  using Anisotropy = textures::Anisotropy;
  using CompareMode = nme::display3D::Context3DCompareMode;
  using BlendMode = nme::display::BlendMode;

  static int MATERIAL_ID_COUNT;

  MaterialBase();
  ~MaterialBase() override;

  std::string get_assetType() const { return "material"; }
  const LightPickerPtr& get_lightPicker() const { return _lightPicker; }
  virtual LightPickerPtr set_lightPicker(const LightPickerPtr& value);
  bool get_mipmap() const { return _mipmap; }
  virtual bool set_mipmap(bool value);
  bool get_smooth() const { return _smooth; }
  bool set_smooth(bool value);
  bool get_repeat() const { return _repeat; }
  bool set_repeat(bool value);
  Anisotropy get_anisotropy() const { return _anisotropy; }
  Anisotropy set_anisotropy(Anisotropy value);
  bool get_bothSides() const { return _bothSides; }
  bool set_bothSides(bool value);
  bool get_alphaPremultiplied() const { return _alphaPremultiplied; }
  bool set_alphaPremultiplied(bool value);
  CompareMode get_depthCompareMode() const { return _depthCompareMode; }
  virtual CompareMode set_depthCompareMode(CompareMode value) { return _depthCompareMode = value; }
  BlendMode get_blendMode() const { return _blendMode; }
  virtual BlendMode set_blendMode(BlendMode value) { return _blendMode = value; }
  virtual bool get_requiresBlending() const { return _blendMode != BlendMode::NORMAL; }
  int get_uniqueId() const { return _uniqueId; }
  int get_renderOrderId() const { return _renderOrderId; }
  int get_depthPassId() const { return _depthPassId; }
  int get_numPasses() const { return _numPasses; }
  const std::vector<core::base::IMaterialOwner*>& get_owners() const { return _owners; }
  // Compared by identity; an animation set that adds no GPU code may be any object.
  const rt::ObjectPtr& get_animationSet() const { return _animationSet; }
  const std::vector<PassPtr>& passes() const { return _passes; }
  const std::shared_ptr<passes::DepthMapPass>& depthPass() const { return _depthPass; }
  const std::shared_ptr<passes::DistanceMapPass>& distancePass() const { return _distancePass; }

  void addOwner(core::base::IMaterialOwner* owner);
  void removeOwner(core::base::IMaterialOwner* owner);
  // addOwner as scripts call it: the owner is held while it is listed.
  void addOwnerByName(const rt::ObjectPtr& owner);

  void addPass(const PassPtr& pass);
  void removePass(const PassPtr& pass);
  void clearPasses();
  void invalidatePasses(passes::MaterialPassBase* triggerPass);

  virtual void updateMaterial(const nme::display3D::Context3DPtr& context) {}
  bool passRendersToTexture(int index) const;
  virtual void activatePass(int index, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera);
  void renderPass(int index, core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                  core::traverse::EntityCollector* entityCollector, const nme::geom::Matrix3DPtr& viewProjection);
  void deactivatePass(int index, const Stage3DProxyPtr& stage3DProxy);
  virtual void deactivate(const Stage3DProxyPtr& stage3DProxy);

  bool hasDepthAlphaThreshold() const;
  virtual void activateForDepth(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera, bool distanceBased = false);
  void renderDepth(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
                   const nme::geom::Matrix3DPtr& viewProjection);
  void deactivateForDepth(const Stage3DProxyPtr& stage3DProxy);

  void onPassChange(nme::events::Event& event);
  void onDepthPassChange(nme::events::Event& event);
  void onDistancePassChange(nme::events::Event& event);

  virtual void dispose();

  rt::Dynamic extra;
  std::string _classification;

 protected:
  // The picker a listed pass lights with: the material's own, unless a
  // subclass gives a pass one of its own.
  virtual LightPickerPtr lightPickerFor(const passes::MaterialPassBase& pass) const { return _lightPicker; }
  passes::MaterialPassBase& passAt(int index) const;
  passes::MaterialPassBase& depthPassInUse() const;

  int _uniqueId;
  int _renderOrderId = 0;
  int _depthPassId = 0;
  bool _bothSides = false;
  rt::ObjectPtr _animationSet;
  std::vector<core::base::IMaterialOwner*> _owners;  // owners unregister before they go
  // Owners a script listed by name, held while they are listed: they know
  // nothing of the list and would not take themselves off it.
  std::vector<rt::ObjectPtr> _ownersListedByName;
  bool _alphaPremultiplied = false;
  BlendMode _blendMode = BlendMode::NORMAL;
  int _numPasses = 0;
  std::vector<PassPtr> _passes;
  bool _mipmap = true;
  bool _smooth = true;
  bool _repeat = false;
  Anisotropy _anisotropy = Anisotropy::ANISOTROPIC2X;
  std::shared_ptr<passes::DepthMapPass> _depthPass;
  std::shared_ptr<passes::DistanceMapPass> _distancePass;
  LightPickerPtr _lightPicker;
  bool _distanceBasedDepthRender = false;
  CompareMode _depthCompareMode = CompareMode::LESS_EQUAL;

 private:
  rt::Dynamic _passListener, _depthListener, _distanceListener;
};

using MaterialBasePtr = std::shared_ptr<MaterialBase>;

}  // namespace q3d::materials
