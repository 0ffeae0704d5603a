#include "hlua/LuaView3D.h"

#include "hlua/LuaStereoView3D.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/render/RendererBase.h"
#include "rt/Bind.h"
#include "rt/MainThread.h"

namespace hlua {

LuaView3D::List& LuaView3D::view3DList() {
  static List list;
  return list;
}

LuaStereoView3D::List& LuaStereoView3D::viewStereo3DList() {
  static List list;
  return list;
}

QN_REGISTER_CLASS(LuaView3D, "hlua.LuaView3D", q3d::containers::View3D) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return LuaView3D::create(rt::arg(a, 0).as<q3d::containers::Scene3D>(), rt::arg(a, 1).as<q3d::cameras::Camera3D>(),
                                 rt::arg(a, 2).as<q3d::core::render::RendererBase>(), rt::argOr(a, 3, q3d::containers::View3D::DEFAULT_FORCE_SOFTWARE),
                                 rt::argOr<std::string>(a, 4, q3d::containers::View3D::DEFAULT_PROFILE),
                                 rt::argOr(a, 5, q3d::containers::View3D::DEFAULT_CONTEXT_INDEX));
      },
      6);
  c.method("dispose", &LuaView3D::dispose);
  // The session's views, read-only; the list belongs to the main thread.
  c.staticProp("view3DList", +[]() { return rt::isMainThread() ? LuaView3D::view3DList() : LuaView3D::List(); });
}

QN_REGISTER_CLASS(LuaStereoView3D, "hlua.LuaStereoView3D", q3d::stereo::StereoView3D) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return LuaStereoView3D::create(rt::arg(a, 0).as<q3d::containers::Scene3D>(),
                                       rt::arg(a, 1).as<q3d::cameras::Camera3D>(),
                                       rt::arg(a, 2).as<q3d::core::render::RendererBase>(),
                                       rt::arg(a, 3).as<q3d::stereo::methods::StereoRenderMethodBase>());
      },
      4);
  c.method("dispose", &LuaStereoView3D::dispose);
  c.staticProp("viewStereo3DList",
               +[]() { return rt::isMainThread() ? LuaStereoView3D::viewStereo3DList() : LuaStereoView3D::List(); });
}

}  // namespace hlua
