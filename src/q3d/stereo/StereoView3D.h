#pragma once

#include <memory>

#include "q3d/containers/View3D.h"
#include "q3d/stereo/StereoCamera3D.h"
#include "q3d/stereo/StereoRenderer.h"

namespace q3d::stereo {

// A 3D view through a stereo camera. With stereo off it draws like a plain
// view through that camera; with stereo on every frame draws the scene
// once per eye into the eye's texture (through the view's filters, when it
// has any), mixes both onto the back buffer with the stereo renderer's
// method and presents once. Picking sees through the left eye.
class StereoView3D : public containers::View3D {
  QN_OBJECT(StereoView3D)
 public:
  using MethodPtr = methods::StereoRenderMethodBasePtr;

  // The camera must be a stereo camera.
  StereoView3D(Scene3DPtr scene = nullptr, Camera3DPtr camera = nullptr, RendererPtr renderer = nullptr,
               MethodPtr stereoRenderMethod = nullptr);
  ~StereoView3D() override;

  const Camera3DPtr& get_camera() const override { return _stereoCamAsCamera; }
  // Anything but a stereo camera is refused.
  Camera3DPtr set_camera(const Camera3DPtr& value) override;
  bool get_stereoEnabled() const { return _stereoEnabled; }
  bool set_stereoEnabled(bool value) { return _stereoEnabled = value; }
  MethodPtr get_stereoRenderMethod() const { return _stereoRenderer->get_renderMethod(); }
  MethodPtr set_stereoRenderMethod(const MethodPtr& value) { return _stereoRenderer->set_renderMethod(value); }
  const StereoRendererPtr& get_stereoRenderer() const { return _stereoRenderer; }
  void render() override;
  void renderWithCamera(const Camera3DPtr& camera, const TexturePtr& texture, bool doMouse);
  void dispose() override;

  StereoCamera3DPtr _stereoCam;
  StereoRendererPtr _stereoRenderer;
  bool _stereoEnabled = false;

 private:
  // Makes `camera` the one the frame draws through.
  void look(const Camera3DPtr& camera);
  Camera3DPtr _stereoCamAsCamera;
  const void* _sizedLens = nullptr;  // the lens that last took the view's scissor and viewport
};

}  // namespace q3d::stereo
