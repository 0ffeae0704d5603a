#include "q3d/lights/PointLight.h"

#include <algorithm>
#include <cmath>

#include "q3d/bounds/BoundingSphere.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/math/Matrix3DUtils.h"
#include "q3d/core/partition/LightNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/lights/shadowmaps/CubeMapShadowMapper.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::lights {

PointLight::PointLight() {
  _bounds = std::make_shared<bounds::BoundingSphere>();
  _worldBounds = std::make_shared<bounds::BoundingSphere>();
  updateFallOffFactor();
}

// The shaders multiply by the factor: an infinite one where the radius
// meets the fall-off distance would turn the edge of the light into NaNs.
void PointLight::updateFallOffFactor() {
  _fallOffFactor = 1 / std::max(_fallOff * _fallOff - _radius * _radius, 1e-6);
}

double PointLight::set_radius(double value) {
  _radius = value;
  if (_radius < 0) {
    _radius = 0;
  } else if (_radius > _fallOff) {
    _fallOff = _radius;
    invalidateBounds();
  }
  updateFallOffFactor();
  return value;
}

double PointLight::set_fallOff(double value) {
  _fallOff = value < 0 ? 0 : value;
  if (_fallOff < _radius) _radius = _fallOff;
  updateFallOffFactor();
  invalidateBounds();
  return value;
}

void PointLight::updateBounds() {
  _bounds->fromSphere(std::make_shared<nme::geom::Vector3D>(), _fallOff);
  _boundsInvalid = false;
}

core::partition::EntityNodePtr PointLight::createEntityPartitionNode() {
  return std::make_shared<core::partition::PointLightNode>(this);
}

PointLight::ShadowMapperPtr PointLight::createShadowMapper() {
  return std::make_shared<shadowmaps::CubeMapShadowMapper>();
}

nme::geom::Matrix3DPtr PointLight::getObjectProjectionMatrix(core::base::IRenderable* renderable,
                                                             const nme::geom::Matrix3DPtr& target) {
  auto& r = rt::deref(renderable);
  auto& bounds = rt::deref(rt::deref(r.get_sourceEntity()).get_bounds());
  const double* scene = rt::deref(r.get_sceneTransform()).raw().data();
  // The renderable in the parent's space, where the light stands.
  double inParent[16];
  core::math::Matrix3DUtils::multiplyRaw(rt::deref(get_parent()).get_inverseSceneTransform()->raw().data(), scene,
                                         inParent);
  // The light's own frame turned towards the renderable's origin, as a
  // look-at would turn it: z towards the target, x across the up axis.
  const double px = get_x(), py = get_y(), pz = get_z();
  double z[3] = {inParent[12] - px, inParent[13] - py, inParent[14] - pz};
  const double zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  double m[16];
  if (zl == 0) {
    // A renderable at the light's own place gives no direction: the light's
    // present orientation serves.
    core::math::Matrix3DUtils::multiplyRaw(get_inverseSceneTransform()->raw().data(), scene, m);
  } else {
    for (double& c : z) c /= zl;
    double x[3] = {z[2], 0, -z[0]};  // (0, 1, 0) × z
    double xl = std::sqrt(x[0] * x[0] + x[2] * x[2]);
    if (xl < 0.05) {
      x[0] = 1;  // (0, 1, 0) × (0, 0, 1)
      x[2] = 0;
      xl = 1;
    }
    x[0] /= xl;
    x[2] /= xl;
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    // Inverse of translate(p) · basis · scale: scale⁻¹ · basisᵀ · translate(−p).
    const double s[3] = {1 / get_scaleX(), 1 / get_scaleY(), 1 / get_scaleZ()};
    const double* axes[3] = {x, y, z};
    double view[16] = {0};
    for (int row = 0; row < 3; ++row) {
      const double* a = axes[row];
      view[row] = a[0] * s[row];
      view[4 + row] = a[1] * s[row];
      view[8 + row] = a[2] * s[row];
      view[12 + row] = -(a[0] * px + a[1] * py + a[2] * pz) * s[row];
    }
    view[15] = 1;
    core::math::Matrix3DUtils::multiplyRaw(view, inParent, m);
  }
  // The farthest corner of the bounds from the renderable's origin, so that
  // the whole volume lies inside the cone.
  const std::vector<double>& corners = bounds.get_aabbPoints();
  double d2 = 0;
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    const double cx = m[0] * corners[i] + m[4] * corners[i + 1] + m[8] * corners[i + 2];
    const double cy = m[1] * corners[i] + m[5] * corners[i + 1] + m[9] * corners[i + 2];
    const double cz = m[2] * corners[i] + m[6] * corners[i + 1] + m[10] * corners[i + 2];
    d2 = std::max(d2, cx * cx + cy * cy + cz * cz);
  }
  const double d = std::sqrt(d2);
  const double depth = m[14];
  // A light within the bounds still needs a near plane in front of it.
  const double zMin = std::max(depth - d, 1e-3 * (depth + d));
  const double zMax = depth + d;
  std::vector<double> raw(16, 0.0);
  raw[0] = raw[5] = zMin / d;
  raw[10] = zMax / (zMax - zMin);
  raw[11] = 1;
  raw[14] = -zMin * raw[10];
  auto out = target ? target : std::make_shared<nme::geom::Matrix3D>();
  out->copyRawDataFrom(raw);
  out->prepend(std::make_shared<nme::geom::Matrix3D>(std::vector<double>(m, m + 16)));
  return out;
}

QN_REGISTER_CLASS(PointLight, "q3d.lights.PointLight", LightBase) {
  using T = PointLight;
  c.ctor<>();
  c.prop("radius", &T::get_radius, &T::set_radius);
  c.prop("fallOff", &T::get_fallOff, &T::set_fallOff);
  c.method("fallOffFactor", &T::fallOffFactor);
  c.field("_radius", &T::_radius);
  c.field("_fallOff", &T::_fallOff);
  c.field("_fallOffFactor", &T::_fallOffFactor);
}

}  // namespace q3d::lights
