#include "q3d/lights/PointLight.h"

#include "rt/Bind.h"

namespace q3d::lights {

PointLight::PointLight() : _fallOffFactor(1 / (_fallOff * _fallOff - _radius * _radius)) {}

double PointLight::set_radius(double value) {
  _radius = value;
  if (_radius < 0) {
    _radius = 0;
  } else if (_radius > _fallOff) {
    _fallOff = _radius;
    invalidateBounds();
  }
  _fallOffFactor = 1 / (_fallOff * _fallOff - _radius * _radius);
  return value;
}

double PointLight::set_fallOff(double value) {
  _fallOff = value < 0 ? 0 : value;
  if (_fallOff < _radius) _radius = _fallOff;
  _fallOffFactor = 1 / (_fallOff * _fallOff - _radius * _radius);
  invalidateBounds();
  return value;
}

// The sphere of the fall-off distance round the light's origin, as the
// extremes of its box.
void PointLight::updateBounds() {
  _bounds->fromExtremes(-_fallOff, -_fallOff, -_fallOff, _fallOff, _fallOff, _fallOff);
  _boundsInvalid = false;
}

PointLight::ShadowMapperPtr PointLight::createShadowMapper() {
  return std::make_shared<shadowmaps::CubeMapShadowMapper>();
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
