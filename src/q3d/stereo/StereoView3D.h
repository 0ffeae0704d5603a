#pragma once

#include "q3d/containers/View3D.h"

namespace q3d::stereo {

// A 3D view that renders one image per eye.
class StereoView3D : public containers::View3D {
  QN_OBJECT(StereoView3D)
 public:
  StereoView3D(Scene3DPtr scene = nullptr, Camera3DPtr camera = nullptr, RendererPtr renderer = nullptr,
               rt::Dynamic stereoRenderMethod = rt::Dynamic())
      : View3D(std::move(scene), std::move(camera), std::move(renderer)),
        stereoRenderMethod(std::move(stereoRenderMethod)) {}

  rt::Dynamic stereoRenderMethod;
};

}  // namespace q3d::stereo
