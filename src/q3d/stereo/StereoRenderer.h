#pragma once

#include <memory>

#include "nme/display3D/Program3D.h"
#include "nme/display3D/textures/Texture.h"
#include "q3d/core/managers/RTTBufferManager.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "q3d/stereo/methods/StereoRenderMethodBase.h"
#include "rt/Object.h"

namespace q3d::stereo {

// The two eye images of a stereo view, one power-of-two texture each (at
// the render-to-texture sizes of the view's proxy), and the pass that mixes
// them onto the back buffer through the combine method's program. The
// renderer owns its textures and program: a resize replaces the textures,
// a new method the program, and dispose releases what is left.
class StereoRenderer : public rt::Object {
  QN_OBJECT(StereoRenderer)
 public:
  using ProxyPtr = core::managers::Stage3DProxyPtr;
  using TexturePtr = nme::display3D::textures::TexturePtr;
  using MethodPtr = methods::StereoRenderMethodBasePtr;

  // Without a method the rows are interleaved.
  explicit StereoRenderer(const MethodPtr& renderMethod = nullptr);
  ~StereoRenderer() override;

  const MethodPtr& get_renderMethod() const { return _method; }
  MethodPtr set_renderMethod(const MethodPtr& value);
  TexturePtr getLeftInputTexture(const ProxyPtr& stage3DProxy);
  TexturePtr getRightInputTexture(const ProxyPtr& stage3DProxy);
  // Mixes both eyes onto the back buffer; does not present.
  void render(const ProxyPtr& stage3DProxy);
  void setupRTTManager(const ProxyPtr& stage3DProxy);
  nme::display3D::Program3DPtr getProgram3D(const ProxyPtr& stage3DProxy);
  void onRttBufferManagerResize(const rt::Dynamic& event);
  void dispose();

  MethodPtr _method;
  core::managers::RTTBufferManagerPtr _rttManager;
  TexturePtr _leftTexture;
  TexturePtr _rightTexture;
  nme::display3D::Program3DPtr _program3D;
  bool _program3DInvalid = true;
  bool _leftTextureInvalid = true;
  bool _rightTextureInvalid = true;

 private:
  TexturePtr eyeTexture(const ProxyPtr& stage3DProxy, TexturePtr& texture, bool& invalid);
  rt::Dynamic _resizeListener;
};

using StereoRendererPtr = std::shared_ptr<StereoRenderer>;

}  // namespace q3d::stereo
