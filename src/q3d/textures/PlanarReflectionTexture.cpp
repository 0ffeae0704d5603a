/*
 * Renders a mirrored view of a scene into a texture for flat mirrors. applyTransform or the plane
 * setter fixes the mirror plane first; render then tests the view's camera against it, sizes the
 * target, places the mirrored camera, collects the scene and draws it. The size step must precede
 * the camera step, which reads the view size for its aspect ratio. _matrix is scratch space shared
 * by applyTransform and updateCamera, so nothing may rely on its content between calls.
 */
#include "q3d/textures/PlanarReflectionTexture.h"

#include <algorithm>
#include <cmath>

#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/containers/View3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/math/Matrix3DUtils.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/render/DefaultRenderer.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

namespace {
// Caps each view side before the scale is applied: a 3000 wide view at scale 0.5 gives 1024, not
// 1500.
constexpr double MAX_VIEW_SIDE = 2048;
}

PlanarReflectionTexture::PlanarReflectionTexture() : RenderTexture(2, 2) {
  _camera = std::make_shared<cameras::Camera3D>();
  _lens = std::make_shared<cameras::lenses::PerspectiveLens>();
  _camera->set_lens(_lens);
  _matrix = std::make_shared<nme::geom::Matrix3D>();
  _vector = std::make_shared<nme::geom::Vector3D>();
  _plane = std::make_shared<core::math::Plane3D>();
  _unitPlane = std::make_shared<core::math::Plane3D>();
  _scissorRect = std::make_shared<nme::geom::Rectangle>();
  _renderer = std::make_shared<core::render::DefaultRenderer>();
  // A collector comes from the renderer it will feed, so the two are replaced together in
  // set_renderer.
  _entityCollector = _renderer->createEntityCollector();
  initMockTexture();
}

PlanarReflectionTexture::~PlanarReflectionTexture() = default;

void PlanarReflectionTexture::initMockTexture() {
  _mockBitmapData = std::make_shared<nme::display::BitmapData>(2, 2, true, 0);
  _mockTexture = std::make_shared<BitmapTexture>(_mockBitmapData);
}

PlanarReflectionTexture::RendererPtr PlanarReflectionTexture::set_renderer(const RendererPtr& value) {
  // A refused value leaves the texture with the renderer it had.
  auto collector = rt::deref(value).createEntityCollector();
  // Setting the current renderer again must not dispose it; only its collector is renewed.
  if (_renderer && _renderer != value) _renderer->dispose();
  _renderer = value;
  _entityCollector = collector;
  return value;
}

double PlanarReflectionTexture::set_scale(double value) {
  // Only the stored value is clamped: passing 1.5 stores 1 but returns 1.5, so read get_scale for
  // the scale in use.
  _scale = value > 1 ? 1 : value < 0 ? 0 : value;
  return value;
}

double PlanarReflectionTexture::get_textureRatioX() const { return rt::deref(_renderer).get_textureRatioX(); }
double PlanarReflectionTexture::get_textureRatioY() const { return rt::deref(_renderer).get_textureRatioY(); }

void PlanarReflectionTexture::applyTransform(const nme::geom::Matrix3DPtr& matrix) {
  _matrix->copyFrom(matrix);
  _matrix->invert();
  // Row 2 of the inverse gives a scene point's local z as x·px + y·py + z·pz + w. Negating it
  // makes the plane positive on the local -z side. An object scaled by 2 and moved to z = 5 has
  // the row (0, 0, 0.5, -2.5), hence k = 2 and the plane (0, 0, -1, 5).
  _matrix->copyRowTo(2, _vector);
  // Unit normal: a scaled mirror has a longer row, and the reflection
  // takes the normal as it is.
  const double length = std::sqrt(_vector->x * _vector->x + _vector->y * _vector->y + _vector->z * _vector->z);
  // A row of length zero is left unscaled, which avoids dividing by zero.
  const double k = length > 0 ? 1 / length : 1;
  auto& plane = rt::deref(_plane);
  plane.a = -_vector->x * k;
  plane.b = -_vector->y * k;
  plane.c = -_vector->z * k;
  plane.d = -_vector->w * k;
}

// Where the camera is in the scene counts, also when it hangs under others.
bool PlanarReflectionTexture::isCameraBehindPlane(const std::shared_ptr<cameras::Camera3D>& camera) {
  const auto& p = *rt::deref(camera).get_scenePosition();
  const auto& plane = rt::deref(_plane);
  // With the plane (0, 0, -1, 5), a camera at z = -10 gives 15 and is in front, one at z = 8 gives
  // -3 and is behind. A camera exactly on the plane gives 0 and still counts as in front.
  return p.x * plane.a + p.y * plane.b + p.z * plane.c + plane.d < 0;
}

void PlanarReflectionTexture::render(const std::shared_ptr<containers::View3D>& view) {
  auto& v = rt::deref(view);
  const auto& camera = v.get_camera();
  // Leaving here keeps the target size, the mirrored camera and the last image untouched.
  if (isCameraBehindPlane(camera)) return;
  _isRendering = true;
  // Cleared on every way out: a failed render must not leave the stand-in.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{_isRendering};
  // A changed size releases the old GPU textures, so this has to run before the target is fetched
  // below.
  updateSize(v.get_width(), v.get_height());
  updateCamera(camera);
  auto& collector = rt::deref(_entityCollector);
  collector.set_camera(_camera);
  collector.clear();
  rt::deref(v.get_scene()).traversePartitions(&collector);
  auto& renderer = rt::deref(_renderer);
  renderer.set_stage3DProxy(v.get_stage3DProxy());
  auto target = RenderTexture::getTextureForStage3D(v.get_stage3DProxy());
  renderer.render(collector, target, _scissorRect);
  collector.cleanUp();
}

void PlanarReflectionTexture::updateSize(double width, double height) {
  using tools::utils::TextureUtils;
  _viewWidth = std::min(width, MAX_VIEW_SIDE) * _scale;
  _viewHeight = std::min(height, MAX_VIEW_SIDE) * _scale;
  const int w = TextureUtils::getBestPowerOf2(static_cast<int>(_viewWidth));
  const int h = TextureUtils::getBestPowerOf2(static_cast<int>(_viewHeight));
  auto& renderer = rt::deref(_renderer);
  setSize(w, h);
  // The ratios tell what part of the power-of-two texture the image covers, and the scissor
  // rectangle centres that part. If 800 gets a side of 1024, the ratio is 0.78125 and x is (1024 -
  // 800) / 2 = 112.
  renderer.set_textureRatioX(_viewWidth / w);
  renderer.set_textureRatioY(_viewHeight / h);
  _scissorRect->x = (w - _viewWidth) * 0.5;
  _scissorRect->y = (h - _viewHeight) * 0.5;
  _scissorRect->width = _viewWidth;
  _scissorRect->height = _viewHeight;
}

// Expects updateSize to have set the view size. The plane is normalised into _unitPlane rather
// than in place, because the plane may be an object shared with whoever set it; (0, 0, -2, 10) is
// reflected as (0, 0, -1, 5).
void PlanarReflectionTexture::updateCamera(const std::shared_ptr<cameras::Camera3D>& camera) {
  const auto& plane = rt::deref(_plane);
  const double length = std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
  const double k = length > 0 ? 1 / length : 1;
  _unitPlane->a = plane.a * k;
  _unitPlane->b = plane.b * k;
  _unitPlane->c = plane.c * k;
  _unitPlane->d = plane.d * k;
  core::math::Matrix3DUtils::reflection(_unitPlane, _matrix);
  // Prepended transforms act first: a camera-space point is flipped in y, taken to the scene by
  // the camera's transform, then reflected. Reflection alone would reverse handedness; the y flip
  // reverses it once more, so triangles keep their winding.
  _matrix->prepend(rt::deref(camera).get_sceneTransform());
  _matrix->prependScale(1, -1, 1);
  _camera->set_transform(_matrix);
  _lens->set_aspectRatio(_viewWidth / _viewHeight);
}

PlanarReflectionTexture::TextureBasePtr PlanarReflectionTexture::getTextureForStage3D(
    const std::shared_ptr<core::managers::Stage3DProxy>& stage3DProxy) {
  // Sampling the target while it is being drawn into would be a feedback loop, so materials get
  // the 2x2 transparent bitmap instead.
  if (_isRendering) return _mockTexture->getTextureForStage3D(stage3DProxy);
  return RenderTexture::getTextureForStage3D(stage3DProxy);
}

void PlanarReflectionTexture::dispose() {
  RenderTexture::dispose();
  _mockTexture->dispose();
  _camera->dispose();
  _mockBitmapData->dispose();
  // The renderer is the texture's own (its setter disposes the one before).
  if (_renderer) _renderer->dispose();
}

QN_REGISTER_CLASS(PlanarReflectionTexture, "q3d.textures.PlanarReflectionTexture", RenderTexture) {
  using T = PlanarReflectionTexture;
  c.ctor<>();
  c.prop("plane", &T::get_plane, &T::set_plane);
  c.prop("renderer", &T::get_renderer, &T::set_renderer);
  c.prop("scale", &T::get_scale, &T::set_scale);
  c.prop("textureRatioX", &T::get_textureRatioX);
  c.prop("textureRatioY", &T::get_textureRatioY);
  // The methods use most rt::notNull fields directly through the pointer; _plane and
  // _entityCollector lack the mark and are reached through rt::deref.
  c.field("_mockTexture", &T::_mockTexture, rt::notNull);
  c.field("_mockBitmapData", &T::_mockBitmapData, rt::notNull);
  c.field("_renderer", &T::_renderer, rt::notNull);
  c.field("_scale", &T::_scale);
  c.field("_isRendering", &T::_isRendering);
  c.field("_entityCollector", &T::_entityCollector);
  c.field("_camera", &T::_camera, rt::notNull);
  c.field("_plane", &T::_plane);
  c.field("_matrix", &T::_matrix, rt::notNull);
  c.field("_vector", &T::_vector, rt::notNull);
  c.field("_scissorRect", &T::_scissorRect, rt::notNull);
  c.field("_lens", &T::_lens, rt::notNull);
  c.field("_viewWidth", &T::_viewWidth);
  c.field("_viewHeight", &T::_viewHeight);
  c.method("applyTransform", &T::applyTransform);
  c.method("isCameraBehindPlane", &T::isCameraBehindPlane);
  c.method("render", &T::render);
  c.method("updateSize", &T::updateSize);
  c.method("updateCamera", &T::updateCamera);
  c.method("initMockTexture", &T::initMockTexture);
  c.method("dispose", &T::dispose);
}

}  // namespace q3d::textures
