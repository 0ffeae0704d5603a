#include "q3d/containers/View3D.h"

#include "rt/Bind.h"

namespace q3d::containers {

View3D::View3D(rt::Dynamic scene, rt::Dynamic camera, rt::Dynamic renderer, bool forceSoftware, std::string profile,
               int contextIndex)
    : scene(std::move(scene)),
      camera(std::move(camera)),
      renderer(std::move(renderer)),
      forceSoftware(forceSoftware),
      profile(std::move(profile)),
      contextIndex(contextIndex) {}

void View3D::dispose() {
  if (disposed_) return;
  disposed_ = true;
  scene = camera = renderer = rt::Dynamic();
}

QN_REGISTER_CLASS(View3D, "q3d.containers.View3D", nme::display::Sprite) {
  c.ctor<rt::Dynamic, rt::Dynamic, rt::Dynamic, bool, std::string, int>(
      rt::Dynamic(), rt::Dynamic(), rt::Dynamic(), false, std::string(View3D::DEFAULT_PROFILE), -1);
  c.field("scene", &View3D::scene);
  c.field("camera", &View3D::camera);
  c.field("renderer", &View3D::renderer);
  c.field("forceSoftware", &View3D::forceSoftware);
  c.field("profile", &View3D::profile);
  c.field("contextIndex", &View3D::contextIndex);
  c.prop("disposed", &View3D::get_disposed);
  c.method("dispose", &View3D::dispose);
}

}  // namespace q3d::containers
