/*
 * Registers ParticleGeometry with the runtime's binding layer, exposing its particle list as a
 * converted value and its particle count as a plain field.
 */
#include "q3d/core/base/ParticleGeometry.h"

#include "rt/Bind.h"

namespace q3d::core::base {

QN_REGISTER_CLASS(ParticleGeometry, "q3d.core.base.ParticleGeometry", Geometry) {
  c.ctor<>();
  c.propFn(
      "particles",
      [](rt::Object* o) -> rt::Dynamic {
        const auto& list = static_cast<ParticleGeometry*>(o)->particles;
        if (!list) return rt::Dynamic();
        return rt::Conv<std::vector<data::ParticleDataPtr>>::to(*list);
      },
      [](rt::Object* o, const rt::Dynamic& v) {
        // Null clears the list; anything else is converted into a new vector, so holders of the
        // previous one are unaffected.
        auto& list = static_cast<ParticleGeometry*>(o)->particles;
        if (v.isNull()) list.reset();
        else list = std::make_shared<std::vector<data::ParticleDataPtr>>(rt::Conv<std::vector<data::ParticleDataPtr>>::from(v));
        return v;
      });
  c.field("numParticles", &ParticleGeometry::numParticles);
}

}  // namespace q3d::core::base
