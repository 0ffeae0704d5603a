/*
 * Gives the two coordinate types their comma-separated text and registers them for scripts on the
 * main thread. Coordinates go through the same accessors under plain and underscored names.
 */
#include "q3d/core/base/data/UV.h"

#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/NumberText.h"

namespace q3d::core::base::data {

using rt::NumberText;

std::string UV::toString() const { return NumberText::floatToString(_u) + "," + NumberText::floatToString(_v); }

// The index is left out, so two vertices at one position give the same text whatever their
// indices.
std::string Vertex::toString() const {
  return NumberText::floatToString(_x) + "," + NumberText::floatToString(_y) + "," + NumberText::floatToString(_z);
}

QN_REGISTER_CLASS(UV, "q3d.core.base.data.UV", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<double, double>(rt::declared, rt::declared);
  c.prop("u", &UV::get_u, &UV::set_u);
  c.prop("v", &UV::get_v, &UV::set_v);
  c.method("clone", &UV::clone);
  c.method("toString", &UV::toString);
  // A second name for the same value, not separate storage: writing _u changes what u reads.
  c.prop("_u", &UV::get_u, &UV::set_u);
  c.prop("_v", &UV::get_v, &UV::set_v);
}

QN_REGISTER_CLASS(Vertex, "q3d.core.base.data.Vertex", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<double, double, double, int>(rt::declared, rt::declared, rt::declared, rt::declared);
  c.prop("x", &Vertex::get_x, &Vertex::set_x);
  c.prop("y", &Vertex::get_y, &Vertex::set_y);
  c.prop("z", &Vertex::get_z, &Vertex::set_z);
  c.prop("index", &Vertex::get_index, &Vertex::set_index);
  // Scripts get a copy whose index is 0, as in C++.
  c.method("clone", &Vertex::clone);
  c.method("toString", &Vertex::toString);
  c.prop("_x", &Vertex::get_x, &Vertex::set_x);
  c.prop("_y", &Vertex::get_y, &Vertex::set_y);
  c.prop("_z", &Vertex::get_z, &Vertex::set_z);
  c.prop("_index", &Vertex::get_index, &Vertex::set_index);
}

}  // namespace q3d::core::base::data
