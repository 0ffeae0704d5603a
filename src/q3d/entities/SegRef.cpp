/*
 * Registers SegRef with the runtime for the main thread only, exposing its three fields by name
 * through getters without setters.
 */
#include "q3d/entities/SegRef.h"

#include "q3d/primitives/data/Segment.h"
#include "rt/Bind.h"

namespace q3d::entities {

namespace {
// static_cast checks nothing at run time: o must be a SegRef.
SegRef& self(rt::Object* o) { return *static_cast<SegRef*>(o); }
}  // namespace

QN_REGISTER_CLASS(SegRef, "q3d.entities.SegRef", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.propFn("index", [](rt::Object* o) { return rt::Dynamic(self(o).index); });
  c.propFn("subSetIndex", [](rt::Object* o) { return rt::Dynamic(self(o).subSetIndex); });
  c.propFn("segment", [](rt::Object* o) { return rt::Dynamic::fromObject(self(o).segment); });
}

}  // namespace q3d::entities
