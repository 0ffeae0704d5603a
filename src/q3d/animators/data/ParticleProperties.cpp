/*
 * Registers the per-particle initialisation record, so that its fields can be read and written by
 * name at run time.
 */
#include "q3d/animators/data/ParticleProperties.h"

#include "rt/Bind.h"

namespace q3d::animators::data {

QN_REGISTER_CLASS(ParticleProperties, "q3d.animators.data.ParticleProperties", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("index", &ParticleProperties::index);
  c.field("total", &ParticleProperties::total);
  c.field("startTime", &ParticleProperties::startTime);
  c.field("duration", &ParticleProperties::duration);
  c.field("delay", &ParticleProperties::delay);
  // Assigning this replaces the whole record, including values under other nodes' keys.
  c.field("nodes", &ParticleProperties::nodes);
}

}  // namespace q3d::animators::data
