#pragma once

#include "q3d/containers/View3D.h"

namespace q3d::stereo {

// A 3D view that renders one image per eye.
class StereoView3D : public containers::View3D {
  QN_OBJECT(StereoView3D)
 public:
  StereoView3D(rt::Dynamic scene = rt::Dynamic(), rt::Dynamic camera = rt::Dynamic(),
               rt::Dynamic renderer = rt::Dynamic(), rt::Dynamic stereoRenderMethod = rt::Dynamic())
      : View3D(std::move(scene), std::move(camera), std::move(renderer)),
        stereoRenderMethod(std::move(stereoRenderMethod)) {}

  rt::Dynamic stereoRenderMethod;
};

}  // namespace q3d::stereo
