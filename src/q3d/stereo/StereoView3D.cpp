#include "q3d/stereo/StereoView3D.h"

#include "rt/Bind.h"

namespace q3d::stereo {

QN_REGISTER_CLASS(StereoView3D, "q3d.stereo.StereoView3D", containers::View3D) {
  c.ctor<rt::Dynamic, rt::Dynamic, rt::Dynamic, rt::Dynamic>(rt::Dynamic(), rt::Dynamic(), rt::Dynamic(), rt::Dynamic());
  c.field("stereoRenderMethod", &StereoView3D::stereoRenderMethod);
}

}  // namespace q3d::stereo
