/*
 * Publishes the light source bits by name.
 */
#include "q3d/materials/LightSources.h"

#include "rt/Bind.h"

namespace q3d::materials {

namespace {
// staticField takes addresses, so the constants get storage that lasts as long as the program.
const int lights = LightSources::LIGHTS, probes = LightSources::PROBES, all = LightSources::ALL;
}

QN_REGISTER_CLASS(LightSources, "q3d.materials.LightSources", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticField("LIGHTS", &lights);
  c.staticField("PROBES", &probes);
  c.staticField("ALL", &all);
}

}  // namespace q3d::materials
