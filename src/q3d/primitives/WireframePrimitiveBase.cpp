#include "q3d/primitives/WireframePrimitiveBase.h"

#include "rt/Bind.h"

namespace q3d::primitives {

void WireframePrimitiveBase::dispose() {
  ObjectContainer3D::dispose();
  _disposed = true;
}

QN_REGISTER_CLASS(WireframePrimitiveBase, "q3d.primitives.WireframePrimitiveBase", containers::ObjectContainer3D) {
  c.ctor<int, double>(0xFFFFFF, 1.0);
  c.prop("color", &WireframePrimitiveBase::get_color, &WireframePrimitiveBase::set_color);
  c.prop("thickness", &WireframePrimitiveBase::get_thickness, &WireframePrimitiveBase::set_thickness);
}

QN_REGISTER_CLASS(WireframeCube, "q3d.primitives.WireframeCube", WireframePrimitiveBase) {
  c.ctor<double, double, double, int, double>(100.0, 100.0, 100.0, 0xFFFFFF, 1.0);
  c.prop("width", &WireframeCube::get_width);
  c.prop("height", &WireframeCube::get_height);
  c.prop("depth", &WireframeCube::get_depth);
}

QN_REGISTER_CLASS(WireframeSphere, "q3d.primitives.WireframeSphere", WireframePrimitiveBase) {
  c.ctor<double, int, int, int, double>(50.0, 16, 12, 0xFFFFFF, 1.0);
  c.prop("radius", &WireframeSphere::get_radius);
  c.prop("segmentsW", &WireframeSphere::get_segmentsW);
  c.prop("segmentsH", &WireframeSphere::get_segmentsH);
}

}  // namespace q3d::primitives
