#pragma once

#include <memory>
#include <string>

#include "nme/display3D/Program3D.h"
#include "nme/display3D/textures/Texture.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "rt/Object.h"

namespace q3d::cameras {
class Camera3D;
}

namespace q3d::filters::tasks {

// One step of a post filter: a full-screen pass that samples its main input
// texture with its own program and renders into its target, or into the
// back buffer when it has none. The input texture is 2^textureScale times
// smaller than the image on each side; it and the program are made on first
// use after a change, in the context of the proxy passed then.
class Filter3DTaskBase : public rt::Object {
  QN_OBJECT(Filter3DTaskBase)
 public:
  using TexturePtr = nme::display3D::textures::TexturePtr;
  using ProxyPtr = core::managers::Stage3DProxyPtr;

  explicit Filter3DTaskBase(bool requireDepthRender = false);

  int get_textureScale() const { return _textureScale; }
  int set_textureScale(int value);
  const TexturePtr& get_target() const { return _target; }
  TexturePtr set_target(const TexturePtr& value) { return _target = value; }
  int get_textureWidth() const { return _textureWidth; }
  int set_textureWidth(int value);
  int get_textureHeight() const { return _textureHeight; }
  int set_textureHeight(int value);
  bool get_requireDepthRender() const { return _requireDepthRender; }

  TexturePtr getMainInputTexture(const ProxyPtr& stage3DProxy);
  nme::display3D::Program3DPtr getProgram3D(const ProxyPtr& stage3DProxy);
  void invalidateProgram3D() { _program3DInvalid = true; }
  virtual void updateTextures(const ProxyPtr& stage3DProxy);
  virtual void updateProgram3D(const ProxyPtr& stage3DProxy);
  // The full-screen quad: position from va0, texture coordinates to v0.
  virtual std::string getVertexCode();
  virtual std::string getFragmentCode();
  virtual void activate(const ProxyPtr& stage3DProxy, const std::shared_ptr<cameras::Camera3D>& camera,
                        const TexturePtr& depthTexture) {}
  virtual void deactivate(const ProxyPtr& stage3DProxy) {}
  virtual void dispose();

  TexturePtr _mainInputTexture;
  int _scaledTextureWidth = -1;
  int _scaledTextureHeight = -1;
  int _textureWidth = -1;
  int _textureHeight = -1;
  bool _textureDimensionsInvalid = true;
  bool _program3DInvalid = true;
  nme::display3D::Program3DPtr _program3D;
  TexturePtr _target;
  bool _requireDepthRender;
  int _textureScale = 0;
};

using Filter3DTaskBasePtr = std::shared_ptr<Filter3DTaskBase>;

}  // namespace q3d::filters::tasks
