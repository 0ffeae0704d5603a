/*
 * Draws a scene through a stereo camera, either once through the camera itself or once per eye. In
 * stereo, render prepares the back buffer and position, runs renderWithCamera for the left and
 * then the right eye into their textures, and lets the stereo renderer mix them. Both eye passes
 * share one collector, renderer and buffer manager, so each pass has to set its own camera and
 * sizes before it collects anything.
 */
#include "q3d/stereo/StereoView3D.h"

#include "nme/errors/Error.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/managers/Mouse3DManager.h"
#include "q3d/core/managers/RTTBufferManager.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/render/Filter3DRenderer.h"
#include "q3d/core/render/RendererBase.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/filters/Filter3DBase.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::stereo {

StereoView3D::StereoView3D(Scene3DPtr scene, Camera3DPtr camera, RendererPtr renderer, MethodPtr stereoRenderMethod)
    : View3D(std::move(scene), camera, std::move(renderer)) {
  // Virtual calls made inside the base constructor do not reach this class, so the camera is set
  // again here to run the stereo check.
  set_camera(camera);
  _stereoRenderer = std::make_shared<StereoRenderer>(stereoRenderMethod);
}

StereoView3D::~StereoView3D() = default;

StereoView3D::Camera3DPtr StereoView3D::set_camera(const Camera3DPtr& value) {
  // Also lets null through while no camera is set, so a view can be built without one. Once a
  // camera is set, null fails the cast below and is refused.
  if (value == _stereoCamAsCamera) return value;
  auto stereo = std::dynamic_pointer_cast<StereoCamera3D>(value);
  if (!stereo)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>("StereoView3D must be used with StereoCamera3D"));
  // Assigned after the check, so a refused camera leaves the old one in place. The same object is
  // kept under both types: one gives the eyes, the other is what get_camera returns by reference.
  _stereoCam = stereo;
  _stereoCamAsCamera = value;
  return value;
}

void StereoView3D::look(const Camera3DPtr& camera) {
  _camera = camera;
  _entityCollector->set_camera(camera);
  // Eyes made without a common lens each need the view's sizes.
  const void* lens = camera->get_lens().get();
  // The address is compared, never followed. Eyes sharing a lens raise the flags for the first eye
  // at most; eyes with two different lenses raise them on every pass, as the lens alternates.
  if (lens != _sizedLens) {
    _sizedLens = lens;
    _scissorRectDirty = true;
    _viewportDirty = true;
  }
}

void StereoView3D::render() {
  if (!_stereoEnabled) {
    rt::deref(_stereoCamAsCamera);
    look(_stereoCamAsCamera);
    View3D::render();
    return;
  }
  // Reset once per frame, before the eyes, so the right eye's pass does not wipe the left eye's
  // count.
  core::managers::Stage3DProxy::drawTriangleCount = 0;
  auto& proxy = rt::deref(_stage3DProxy);
  // No context, or one the platform took away: no frame until it is back.
  if (!proxy.get_context3D() || !proxy.recoverFromDisposal()) {
    // Makes the first frame after the context returns go through updateBackBuffer.
    _backBufferInvalid = true;
    return;
  }
  if (_backBufferInvalid) updateBackBuffer();
  if (!_parentIsStage) {
    // Under a parent other than the stage, the view can move without its own position changing, so
    // the global position is worked out each frame and flagged only when it differs.
    auto global = rt::deref(get_parent()).localToGlobal(_localPos);
    if (global->x != _globalPos->x || global->y != _globalPos->y) {
      _globalPos = global;
      _globalPosDirty = true;
    }
  }
  if (_globalPosDirty) updateGlobalPos();
  updateTime();
  auto& cameras = rt::deref(_stereoCam);
  auto& stereo = rt::deref(_stereoRenderer);
  // Both textures must be filled before the mix below.
  renderWithCamera(cameras.get_leftCamera(), stereo.getLeftInputTexture(_stage3DProxy), true);
  renderWithCamera(cameras.get_rightCamera(), stereo.getRightInputTexture(_stage3DProxy), false);
  stereo.render(_stage3DProxy);
  if (!_shareContext) proxy.present();
  rt::deref(_mouse3DManager).fireMouseEvents();
}

void StereoView3D::renderWithCamera(const Camera3DPtr& camera, const TexturePtr& texture, bool doMouse) {
  auto& collector = rt::deref(_entityCollector);
  collector.clear();
  // Must precede the size update and the traversal, which both work for the current camera.
  look(camera);
  updateViewSizeData();
  auto& manager = rt::deref(_rttBufferManager);
  rt::deref(_renderer).set_textureRatioX(manager.get_textureRatioX());
  rt::deref(_renderer).set_textureRatioY(manager.get_textureRatioY());
  rt::deref(_scene).traversePartitions(&collector);
  // Runs for the left eye while the collector still holds what that eye sees; the right pass
  // clears it.
  if (doMouse) rt::deref(_mouse3DManager).updateCollider(selfPtr());
  if (_requireDepthRender) renderSceneDepthToTexture(collector);
  // Each eye draws into a texture of its own, which has to start out empty.
  rt::deref(_renderer).set_clearOnRender(true);
  if (_filter3DRenderer && rt::deref(_stage3DProxy).get_context3D()) {
    // The filters' result goes into the eye's texture, as an unfiltered
    // eye would; the frame presents once, after the eyes are mixed.
    rt::deref(_renderer).render(collector, rt::deref(_filter3DRenderer).getMainInputTexture(_stage3DProxy),
                      manager.get_renderToTextureRect());
    rt::deref(_filter3DRenderer).renderInto(_stage3DProxy, get_camera(), _depthRender, texture);
  } else {
    rt::deref(_renderer).set_shareContext(_shareContext);
    rt::deref(_renderer).render(collector, texture, _shareContext ? _scissorRect : manager.get_renderToTextureRect());
  }
  collector.cleanUp();
}

void StereoView3D::dispose() {
  // The eye textures, program and resize listener are released before the base takes the view
  // apart.
  if (_stereoRenderer) _stereoRenderer->dispose();
  View3D::dispose();
}

QN_REGISTER_CLASS(StereoView3D, "q3d.stereo.StereoView3D", containers::View3D) {
  using T = StereoView3D;
  c.ctor<T::Scene3DPtr, T::Camera3DPtr, T::RendererPtr, T::MethodPtr>(rt::declared, rt::declared, rt::declared,
                                                                      rt::declared);
  c.prop("camera", &T::get_camera, &T::set_camera);
  c.prop("stereoEnabled", &T::get_stereoEnabled, &T::set_stereoEnabled);
  c.prop("stereoRenderMethod", &T::get_stereoRenderMethod, &T::set_stereoRenderMethod);
  c.field("_stereoCam", &T::_stereoCam, rt::notNull);
  c.field("_stereoRenderer", &T::_stereoRenderer, rt::notNull);
  c.field("_stereoEnabled", &T::_stereoEnabled);
  c.method("render", &T::render);
  c.method("renderWithCamera", &T::renderWithCamera);
}

}  // namespace q3d::stereo
