/*
 * Builds one particle's timing and vertex range record and registers it with the runtime.
 */
#include "q3d/animators/data/ParticleAnimationData.h"

#include "q3d/core/base/CompactSubGeometry.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::data {

// Copies the vertex range out of the particle and keeps no reference to it. The total is worked
// out once, so duration 2 and delay 0.5 give 2.5, and later writes to either field leave it
// unchanged.
ParticleAnimationData::ParticleAnimationData(int index, double startTime, double duration, double delay,
                                             const core::base::data::ParticleDataPtr& particle)
    : index(index),
      startTime(startTime),
      totalTime(duration + delay),
      duration(duration),
      delay(delay),
      startVertexIndex(rt::deref(particle).startVertexIndex),
      numVertices(rt::deref(particle).numVertices) {}

QN_REGISTER_CLASS(ParticleAnimationData, "q3d.animators.data.ParticleAnimationData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  // The particle defaults to null, so a construction that omits it raises the error.
  c.ctor<int, double, double, double, core::base::data::ParticleDataPtr>(0, 0.0, 0.0, 0.0, nullptr);
  c.field("index", &ParticleAnimationData::index);
  c.field("startTime", &ParticleAnimationData::startTime);
  c.field("totalTime", &ParticleAnimationData::totalTime);
  c.field("duration", &ParticleAnimationData::duration);
  c.field("delay", &ParticleAnimationData::delay);
  c.field("startVertexIndex", &ParticleAnimationData::startVertexIndex);
  c.field("numVertices", &ParticleAnimationData::numVertices);
}

}  // namespace q3d::animators::data
