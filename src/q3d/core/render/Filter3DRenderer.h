#pragma once

#include <memory>
#include <vector>

#include "nme/display3D/textures/Texture.h"
#include "q3d/core/managers/RTTBufferManager.h"

namespace q3d::filters {
class Filter3DBase;
using Filter3DBasePtr = std::shared_ptr<Filter3DBase>;
}
namespace q3d::filters::tasks {
class Filter3DTaskBase;
using Filter3DTaskBasePtr = std::shared_ptr<Filter3DTaskBase>;
}

namespace q3d::cameras {
class Camera3D;
}

namespace q3d::core::render {

// Runs a view's chain of post filters: the scene is drawn into the first
// filter's input texture, then every task is drawn as a full-screen quad
// into its target, the last one onto the back buffer. The chain is linked
// again after a new list or a size change (when inputs may be new
// textures). The filters stay their owner's.
class Filter3DRenderer : public rt::Object {
  QN_OBJECT(Filter3DRenderer)
 public:
  using ProxyPtr = managers::Stage3DProxyPtr;
  using TexturePtr = nme::display3D::textures::TexturePtr;
  using FilterList = std::vector<filters::Filter3DBasePtr>;

  explicit Filter3DRenderer(const ProxyPtr& stage3DProxy);
  ~Filter3DRenderer() override;

  const FilterList& get_filters() const { return _filters; }
  // An empty list stands for none.
  FilterList set_filters(const FilterList& value);
  bool get_requireDepthRender() const { return _requireDepthRender; }
  TexturePtr getMainInputTexture(const ProxyPtr& stage3DProxy);
  void render(const ProxyPtr& stage3DProxy, const std::shared_ptr<cameras::Camera3D>& camera,
              const TexturePtr& depthTexture);
  // As render, with the chain's result drawn into `finalTarget` (at the
  // image rectangle of the render-to-texture buffers) when that is given.
  void renderInto(const ProxyPtr& stage3DProxy, const std::shared_ptr<cameras::Camera3D>& camera,
                  const TexturePtr& depthTexture, const TexturePtr& finalTarget);
  void updateFilterTasks(const ProxyPtr& stage3DProxy);
  void updateFilterSizes();
  void onRTTResize(const rt::Dynamic& event);
  void dispose();

  FilterList _filters;
  std::vector<filters::tasks::Filter3DTaskBasePtr> _tasks;
  bool _filterTasksInvalid = false;
  TexturePtr _mainInputTexture;
  bool _requireDepthRender = false;
  managers::RTTBufferManagerPtr _rttManager;
  ProxyPtr _stage3DProxy;
  bool _filterSizesInvalid = true;

 private:
  rt::Dynamic _resizeListener;
};

using Filter3DRendererPtr = std::shared_ptr<Filter3DRenderer>;

}  // namespace q3d::core::render
