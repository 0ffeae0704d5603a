#pragma once

#include <map>
#include <memory>

#include "nme/display3D/IndexBuffer3D.h"
#include "nme/display3D/VertexBuffer3D.h"
#include "nme/events/EventDispatcher.h"
#include "nme/geom/Rectangle.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"

namespace q3d::core::managers {

// The token without which an RTTBufferManager cannot be made.
class SingletonEnforcer : public rt::Object {
  QN_OBJECT(SingletonEnforcer)
 public:
  SingletonEnforcer() = default;
};

// Per proxy, what off-screen passes share: the view size, the power-of-two
// texture size, where the image lies in the texture, the ratio of the two,
// and two quads (into a texture, onto the screen) with their index buffer.
// Quads and ratios are rebuilt on the first read after a size change.
// Each effective size change dispatches "resize".
class RTTBufferManager : public nme::events::EventDispatcher {
  QN_OBJECT(RTTBufferManager)
 public:
  static std::shared_ptr<RTTBufferManager> getInstance(const Stage3DProxyPtr& stage3DProxy);
  RTTBufferManager(const std::shared_ptr<SingletonEnforcer>& token, const Stage3DProxyPtr& stage3DProxy);
  ~RTTBufferManager() override;

  int get_viewWidth() const { return _viewWidth; }
  int set_viewWidth(int value);
  int get_viewHeight() const { return _viewHeight; }
  int set_viewHeight(int value);
  int get_textureWidth() const { return _textureWidth; }
  int get_textureHeight() const { return _textureHeight; }
  double get_textureRatioX();
  double get_textureRatioY();
  const nme::geom::RectanglePtr& get_renderToTextureRect();
  const nme::display3D::VertexBuffer3DPtr& get_renderToTextureVertexBuffer();
  const nme::display3D::VertexBuffer3DPtr& get_renderToScreenVertexBuffer();
  const nme::display3D::IndexBuffer3DPtr& get_indexBuffer() const { return _indexBuffer; }

  void updateRTTBuffers();
  void dispose();
  // How many managers are registered (for leak checks).
  static int numInstances() { return static_cast<int>(instances().size()); }

  Stage3DProxyPtr _stage3DProxy;
  int _viewWidth = -1;
  int _viewHeight = -1;
  int _textureWidth = -1;
  int _textureHeight = -1;
  nme::geom::RectanglePtr _renderToTextureRect;
  double _textureRatioX = 0;
  double _textureRatioY = 0;
  bool _buffersInvalid = true;
  nme::display3D::VertexBuffer3DPtr _renderToTextureVertexBuffer;
  nme::display3D::VertexBuffer3DPtr _renderToScreenVertexBuffer;
  nme::display3D::IndexBuffer3DPtr _indexBuffer;

 private:
  static std::map<const Stage3DProxy*, std::shared_ptr<RTTBufferManager>>& instances();
};

using RTTBufferManagerPtr = std::shared_ptr<RTTBufferManager>;

}  // namespace q3d::core::managers
