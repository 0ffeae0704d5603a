#include "q3d/stereo/StereoView3D.h"

#include "q3d/cameras/Camera3D.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/render/RendererBase.h"
#include "rt/Bind.h"

namespace q3d::stereo {

QN_REGISTER_CLASS(StereoView3D, "q3d.stereo.StereoView3D", containers::View3D) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<StereoView3D>(rt::arg(a, 0).as<containers::Scene3D>(),
                                              rt::arg(a, 1).as<cameras::Camera3D>(),
                                              rt::arg(a, 2).as<core::render::RendererBase>(), rt::arg(a, 3));
      },
      4);
  c.field("stereoRenderMethod", &StereoView3D::stereoRenderMethod);
}

}  // namespace q3d::stereo
