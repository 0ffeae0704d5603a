#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nme/display/Enums.h"
#include "nme/display3D/Context3D.h"
#include "nme/events/EventDispatcher.h"
#include "nme/geom/Matrix3D.h"
#include "nme/geom/Rectangle.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "q3d/textures/Anisotropy.h"

namespace q3d::materials {
class MaterialBase;
}
namespace q3d::materials::lightpickers {
class LightPickerBase;
}
namespace q3d::animators {
class IAnimationSet;
}
namespace q3d::animators::data {
class AnimationRegisterCache;
}
namespace q3d::cameras {
class Camera3D;
}
namespace q3d::core::base {
class IRenderable;
}

namespace q3d::materials::passes {

// One draw configuration of a material: a GPU program per GPU context slot,
// built lazily from the pass's program text through the program cache, and
// the render state set around the pass's draws (depth test, blending,
// culling, the streams and textures the previous pass left bound).
class MaterialPassBase : public nme::events::EventDispatcher {
  QN_OBJECT(MaterialPassBase)
 public:
  using Stage3DProxyPtr = core::managers::Stage3DProxyPtr;
  using Camera3DPtr = std::shared_ptr<cameras::Camera3D>;
  using LightPickerPtr = std::shared_ptr<lightpickers::LightPickerBase>;
  using AnimationSetPtr = std::shared_ptr<animators::IAnimationSet>;
  using Anisotropy = textures::Anisotropy;
  using CompareMode = nme::display3D::Context3DCompareMode;
  using BlendFactor = nme::display3D::Context3DBlendFactor;

  explicit MaterialPassBase(bool renderToTexture = false);
  ~MaterialPassBase() override;

  std::shared_ptr<MaterialBase> get_material() const;
  MaterialBase* materialPtr() const { return _material; }
  MaterialBase* set_material(MaterialBase* material) { return _material = material; }
  bool get_writeDepth() const { return _writeDepth; }
  bool set_writeDepth(bool v) { return _writeDepth = v; }
  bool get_mipmap() const { return _mipmap; }
  virtual bool set_mipmap(bool value);
  bool get_smooth() const { return _smooth; }
  bool set_smooth(bool value);
  bool get_repeat() const { return _repeat; }
  bool set_repeat(bool value);
  Anisotropy get_anisotropy() const { return _anisotropy; }
  virtual Anisotropy set_anisotropy(Anisotropy value);
  bool get_bothSides() const { return _bothSides; }
  bool set_bothSides(bool v) { return _bothSides = v; }
  CompareMode get_depthCompareMode() const { return _depthCompareMode; }
  CompareMode set_depthCompareMode(CompareMode v) { return _depthCompareMode = v; }
  const AnimationSetPtr& get_animationSet() const { return _animationSet; }
  AnimationSetPtr set_animationSet(const AnimationSetPtr& value);
  bool get_renderToTexture() const { return _renderToTexture; }
  int get_numUsedStreams() const { return _numUsedStreams; }
  int get_numUsedTextures() const { return _numUsedTextures; }
  int get_numUsedVertexConstants() const { return _numUsedVertexConstants; }
  int get_numUsedFragmentConstants() const { return _numUsedFragmentConstants; }
  int get_numUsedVaryings() const { return _numUsedVaryings; }
  bool get_needFragmentAnimation() const { return _needFragmentAnimation; }
  bool get_needUVAnimation() const { return _needUVAnimation; }
  const LightPickerPtr& get_lightPicker() const { return _lightPicker; }
  LightPickerPtr set_lightPicker(const LightPickerPtr& value);
  bool get_alphaPremultiplied() const { return _alphaPremultiplied; }
  bool set_alphaPremultiplied(bool value);
  BlendFactor get_blendFactorSource() const { return _blendFactorSource; }
  BlendFactor get_blendFactorDest() const { return _blendFactorDest; }
  bool get_enableBlending() const { return _enableBlending; }

  virtual void dispose();
  virtual void render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
                      const nme::geom::Matrix3DPtr& viewProjection);
  virtual std::string getVertexCode();
  virtual std::string getFragmentCode(const std::string& fragmentAnimatorCode);
  virtual void activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera);
  virtual void deactivate(const Stage3DProxyPtr& stage3DProxy);
  virtual void invalidateShaderProgram(bool updateMaterial = true);
  virtual void updateProgram(const Stage3DProxyPtr& stage3DProxy);
  virtual void updateLights() {}

  void setBlendMode(nme::display::BlendMode mode);
  // Blending for a pass drawn over others whose colour is already scaled by
  // its alpha (premultiplied): the colour is added as it stands to what its
  // alpha leaves of the picture below (ONE, ONE_MINUS_SOURCE_ALPHA).
  void setOverlayBlend();
  void updateAnimationState(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                            const Camera3DPtr& camera);
  void onLightsChange(nme::events::Event& event);

  // The fragment program is built at high precision whatever the default:
  // a method of the pass needs it.
  bool get_highPrecisionFragment() const { return _highPrecisionFragment; }

  // Written by the program cache; -1 and null where a slot holds no program.
  std::vector<int> _program3Dids;
  std::vector<nme::display3D::Program3DPtr> _program3Ds;

  // What the last deactivated pass of each context slot left bound.
  static std::vector<int> _previousUsedStreams;
  static std::vector<int> _previousUsedTexs;

  // Made by an animation set whose code the GPU runs wholly; this class
  // neither reads nor writes it.
  std::shared_ptr<animators::data::AnimationRegisterCache> animationRegisterCache;

 protected:
  MaterialBase* _material = nullptr;  // the owner; it outlives its passes
  AnimationSetPtr _animationSet;
  std::vector<nme::display3D::Context3DPtr> _context3Ds;
  int _numUsedStreams = 1;
  int _numUsedTextures = 0;
  int _numUsedVertexConstants = 5;
  int _numUsedFragmentConstants = 0;
  int _numUsedVaryings = 0;
  bool _smooth = true;
  bool _repeat = false;
  bool _mipmap = true;
  Anisotropy _anisotropy = Anisotropy::ANISOTROPIC2X;
  CompareMode _depthCompareMode = CompareMode::LESS_EQUAL;
  BlendFactor _blendFactorSource = BlendFactor::ONE;
  BlendFactor _blendFactorDest = BlendFactor::ZERO;
  bool _enableBlending = false;
  bool _bothSides = false;
  LightPickerPtr _lightPicker;
  std::vector<std::string> _animatableAttributes{"va0"};
  std::vector<std::string> _animationTargetRegisters{"vt0"};
  std::string _shadedTarget = "ft0";
  nme::display3D::Context3DTriangleFace _defaultCulling = nme::display3D::Context3DTriangleFace::BACK;
  bool _renderToTexture;
  nme::display3D::textures::TextureBasePtr _oldTarget;
  int _oldSurface = 0;
  bool _oldDepthStencil = false;
  nme::geom::RectanglePtr _oldRect;
  bool _alphaPremultiplied = false;
  bool _needFragmentAnimation = false;
  bool _highPrecisionFragment = false;
  bool _needUVAnimation = false;
  std::string _UVTarget;
  std::string _UVSource;
  bool _writeDepth = true;

 private:
  rt::Dynamic _lightsListener;
};

using MaterialPassBasePtr = std::shared_ptr<MaterialPassBase>;

}  // namespace q3d::materials::passes
