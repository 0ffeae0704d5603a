#pragma once

#include <string>

#include "nme/display/Sprite.h"

namespace q3d::containers {

// A view onto a 3D scene: what it renders and with which camera and
// renderer. Scenes, cameras and renderers are the 3D engine's; the view
// keeps those it is given.
class View3D : public nme::display::Sprite {
  QN_OBJECT(View3D)
 public:
  static constexpr const char* DEFAULT_PROFILE = "baseline";

  View3D(rt::Dynamic scene = rt::Dynamic(), rt::Dynamic camera = rt::Dynamic(), rt::Dynamic renderer = rt::Dynamic(),
         bool forceSoftware = false, std::string profile = DEFAULT_PROFILE, int contextIndex = -1);

  // Releases the view; a second call does nothing.
  virtual void dispose();
  bool get_disposed() const { return disposed_; }

  rt::Dynamic scene;
  rt::Dynamic camera;
  rt::Dynamic renderer;
  bool forceSoftware;
  std::string profile;
  int contextIndex;

 private:
  bool disposed_ = false;
};

}  // namespace q3d::containers
