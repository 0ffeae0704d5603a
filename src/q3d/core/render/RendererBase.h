#pragma once

#include <memory>

#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/textures/TextureBase.h"
#include "nme/geom/Matrix3D.h"
#include "nme/geom/Rectangle.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "q3d/core/sort/IEntitySorter.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "rt/Object.h"

namespace q3d::textures {
class Texture2DBase;
using Texture2DBasePtr = std::shared_ptr<Texture2DBase>;
}

namespace q3d::core::render {

class BackgroundImageRenderer;

// The base of the renderers that turn one collector's lists into draw
// calls on the context of their proxy. One render: sort, select the
// target, clear, reset the depth test, scissor, background, draw (the
// kind's part), restore the depth test, snapshot, unscissor, unbind the
// streams and samplers. Nothing is drawn while the proxy has no context.
class RendererBase : public rt::Object {
  QN_OBJECT(RendererBase)
 public:
  using TextureBasePtr = nme::display3D::textures::TextureBasePtr;
  using RectanglePtr = nme::geom::RectanglePtr;
  using SorterPtr = std::shared_ptr<sort::IEntitySorter>;

  // No renderer draws passes that render to textures of their own before
  // selecting its target: one made for that is refused.
  explicit RendererBase(bool renderToTexture = false);
  ~RendererBase() override;

  virtual traverse::EntityCollectorPtr createEntityCollector();
  // Nothing happens without a proxy and a context.
  void render(traverse::EntityCollector& entityCollector, const TextureBasePtr& target = nullptr,
              const RectanglePtr& scissorRect = nullptr, int surfaceSelector = 0);
  virtual void executeRender(traverse::EntityCollector& entityCollector, const TextureBasePtr& target,
                             const RectanglePtr& scissorRect, int surfaceSelector);
  virtual void draw(traverse::EntityCollector& entityCollector, const TextureBasePtr& target);
  // Renders the depth pass a render-to-texture renderer needs first; none
  // of ours does (the constructor refuses it), so the base raises.
  void executeRenderToTexturePass(traverse::EntityCollector& entityCollector);
  // A copy of the next image rendered without a shared context.
  void queueSnapshot(const nme::display::BitmapDataPtr& bitmapData);
  // Releases the proxy and the background image renderer; a later proxy
  // makes the renderer usable again.
  virtual void dispose();

  double get_viewWidth() const { return _viewWidth; }
  double set_viewWidth(double v) { return _viewWidth = v; }
  double get_viewHeight() const { return _viewHeight; }
  double set_viewHeight(double v) { return _viewHeight = v; }
  bool get_renderToTexture() const { return _renderToTexture; }
  const SorterPtr& get_renderableSorter() const { return _renderableSorter; }
  SorterPtr set_renderableSorter(const SorterPtr& v) { return _renderableSorter = v; }
  bool get_clearOnRender() const { return _clearOnRender; }
  bool set_clearOnRender(bool v) { return _clearOnRender = v; }
  double get_backgroundR() const { return _backgroundR; }
  virtual double set_backgroundR(double v) { return _backgroundR = v; }
  double get_backgroundG() const { return _backgroundG; }
  virtual double set_backgroundG(double v) { return _backgroundG = v; }
  double get_backgroundB() const { return _backgroundB; }
  virtual double set_backgroundB(double v) { return _backgroundB = v; }
  const managers::Stage3DProxyPtr& get_stage3DProxy() const { return _stage3DProxy; }
  virtual managers::Stage3DProxyPtr set_stage3DProxy(const managers::Stage3DProxyPtr& value);
  bool get_shareContext() const { return _shareContext; }
  bool set_shareContext(bool v) { return _shareContext = v; }
  double get_backgroundAlpha() const { return _backgroundAlpha; }
  double set_backgroundAlpha(double v) { return _backgroundAlpha = v; }
  const textures::Texture2DBasePtr& get_background() const { return _background; }
  textures::Texture2DBasePtr set_background(const textures::Texture2DBasePtr& value);
  const std::shared_ptr<BackgroundImageRenderer>& get_backgroundImageRenderer() const { return _backgroundImageRenderer; }
  int get_antiAlias() const { return _antiAlias; }
  int set_antiAlias(int v) { return _antiAlias = v; }
  double get_textureRatioX() const { return _textureRatioX; }
  double set_textureRatioX(double v) { return _textureRatioX = v; }
  double get_textureRatioY() const { return _textureRatioY; }
  double set_textureRatioY(double v) { return _textureRatioY = v; }
  // The camera's view-projection scaled into the render texture's used
  // part, as the last render computed it.
  const nme::geom::Matrix3DPtr& get_rttViewProjectionMatrix() const { return _rttViewProjectionMatrix; }

  nme::display3D::Context3DPtr _context;
  managers::Stage3DProxyPtr _stage3DProxy;
  double _backgroundR = 0, _backgroundG = 0, _backgroundB = 0;
  double _backgroundAlpha = 1;
  bool _shareContext = false;
  TextureBasePtr _renderTarget;
  int _renderTargetSurface = 0;
  double _viewWidth = 0, _viewHeight = 0;
  SorterPtr _renderableSorter;
  std::shared_ptr<BackgroundImageRenderer> _backgroundImageRenderer;
  textures::Texture2DBasePtr _background;
  bool _renderToTexture;
  int _antiAlias = 0;
  double _textureRatioX = 1, _textureRatioY = 1;
  nme::display::BitmapDataPtr _snapshotBitmapData;
  bool _snapshotRequired = false;
  bool _clearOnRender = true;
  nme::geom::Matrix3DPtr _rttViewProjectionMatrix;

 protected:
  void onContextUpdate();

 private:
  void listenTo(const managers::Stage3DProxyPtr& proxy, bool add);
  rt::Dynamic _contextListener;
};

using RendererBasePtr = std::shared_ptr<RendererBase>;

}  // namespace q3d::core::render
