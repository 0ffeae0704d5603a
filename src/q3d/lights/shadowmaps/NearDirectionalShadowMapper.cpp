/*
 * Moves the far corners of the view frustum towards the near ones by the coverage ratio, then has
 * the inherited code fit the projection and pick the cull planes.
 */
#include "q3d/lights/shadowmaps/NearDirectionalShadowMapper.h"

#include <algorithm>

#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/FreeMatrixLens.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::lights::shadowmaps {

NearDirectionalShadowMapper::NearDirectionalShadowMapper(double coverageRatio) { set_coverageRatio(coverageRatio); }

// At 1 the whole view frustum is covered; at 0 the far corners fall onto the near ones.
double NearDirectionalShadowMapper::set_coverageRatio(double value) { return _coverageRatio = std::clamp(value, 0.0, 1.0); }

void NearDirectionalShadowMapper::updateDepthProjection(const Camera3DPtr& viewCamera) {
  const std::vector<double>& corners = rt::deref(rt::deref(viewCamera).get_lens()).get_frustumCorners();
  _localFrustum.resize(24);
  // The first 12 values are the near corners, the next 12 their far partners, and a missing value
  // counts as 0. A near z of 20, a far z of 3020 and a ratio of 0.5 give a new far z of 1520.
  for (std::size_t i = 0; i < 12; ++i) {
    const double near = i < corners.size() ? corners[i] : 0;
    const double far = i + 12 < corners.size() ? corners[i + 12] : 0;
    _localFrustum[i] = near;
    _localFrustum[i + 12] = near + (far - near) * _coverageRatio;
  }
  // The fit turns _localFrustum into light space in place, so the corners have to be built afresh
  // for each update.
  fitProjection(viewCamera, _localFrustum);
  // Without its own planes the caster collector would cull nothing and
  // draw every caster of the scene.
  updateCullPlanes(viewCamera);
}

QN_REGISTER_CLASS(NearDirectionalShadowMapper, "q3d.lights.shadowmaps.NearDirectionalShadowMapper",
                  DirectionalShadowMapper) {
  using T = NearDirectionalShadowMapper;
  c.ctor<double>(T::DEFAULT_COVERAGE_RATIO);
  c.prop("coverageRatio", &T::get_coverageRatio, &T::set_coverageRatio);
  c.field("_coverageRatio", &T::_coverageRatio);
}

}  // namespace q3d::lights::shadowmaps
