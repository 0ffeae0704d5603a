/*
 * Registers the particle vertex-run record for main-thread script use, with a constructor without
 * arguments and its fields bound directly, so no setter checks index or count.
 */
#include "q3d/core/base/data/ParticleData.h"

#include "q3d/core/base/CompactSubGeometry.h"
#include "rt/Bind.h"

namespace q3d::core::base::data {

QN_REGISTER_CLASS(ParticleData, "q3d.core.base.data.ParticleData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("particleIndex", &ParticleData::particleIndex);
  c.field("numVertices", &ParticleData::numVertices);
  c.field("startVertexIndex", &ParticleData::startVertexIndex);
  c.field("subGeometry", &ParticleData::subGeometry);
}

}  // namespace q3d::core::base::data
