/*
 * Registers the three mode values as static fields; no constructor is registered, as the class has
 * no state of its own to hold.
 */
#include "q3d/animators/data/ParticlePropertiesMode.h"

#include "rt/Bind.h"

namespace q3d::animators::data {

QN_REGISTER_CLASS(ParticlePropertiesMode, "q3d.animators.data.ParticlePropertiesMode", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticField("GLOBAL", &ParticlePropertiesMode::GLOBAL);
  c.staticField("LOCAL_STATIC", &ParticlePropertiesMode::LOCAL_STATIC);
  c.staticField("LOCAL_DYNAMIC", &ParticlePropertiesMode::LOCAL_DYNAMIC);
}

}  // namespace q3d::animators::data
