/*
 * Holds a light's colour terms and its shadow mapper. Each setter stores its value and then reruns
 * the update method that multiplies colour by strength, so the per-channel factors match as long
 * as changes go through the setters. Diffuse and specular share one colour, while ambient has its
 * own. The mapper is made on demand by the virtual createShadowMapper or handed in from outside,
 * and _ownsShadowMapper records which.
 */
#include "q3d/lights/LightBase.h"

#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/partition/LightNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/events/LightEvent.h"
#include "q3d/lights/shadowmaps/ShadowMapperBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::lights {

namespace {
// Takes one byte of a packed colour as 0..1: for 0xFF8000 a shift of 8 picks 0x80, which gives 128
// / 255, about 0.502.
double channel(std::uint32_t colour, int shift) { return static_cast<double>((colour >> shift) & 0xFF) / 255; }
}  // namespace

LightBase::LightBase() = default;

std::shared_ptr<LightBase> LightBase::self() {
  // Locking the weak pointer gives null instead of throwing when no shared pointer holds the
  // light, as during construction.
  return std::static_pointer_cast<LightBase>(weak_from_this().lock());
}

bool LightBase::set_castsShadows(bool value) {
  if (value == _castsShadows) return value;
  if (value) {
    // A kind without a mapper raises here, before the flag changes: a light
    // never says it casts shadows while it has no mapper.
    if (!_shadowMapper) {
      // Reached only without a mapper: one handed in beforehand through set_shadowMapper is used
      // as it is, and createShadowMapper is not called.
      _shadowMapper = createShadowMapper();
      _ownsShadowMapper = true;
    }
    _shadowMapper->set_light(self());
    _castsShadows = true;
  } else {
    _castsShadows = false;
    // Applies to a mapper from either source, so one handed in is disposed here too.
    if (_shadowMapper) _shadowMapper->dispose();
    _shadowMapper = nullptr;
    _ownsShadowMapper = false;
  }
  // Sent last, so listeners find the flag and the mapper already in their new state.
  dispatchEvent(std::make_shared<events::LightEvent>(events::LightEvent::CASTS_SHADOW_CHANGE));
  return value;
}

double LightBase::set_specular(double value) {
  // Negative strengths become 0, but there is no upper limit, so values above 1 brighten. The
  // stored value is returned, not the one passed in.
  _specular = value < 0 ? 0 : value;
  updateSpecular();
  return _specular;
}

double LightBase::set_diffuse(double value) {
  _diffuse = value < 0 ? 0 : value;
  updateDiffuse();
  return _diffuse;
}

std::uint32_t LightBase::set_color(std::uint32_t value) {
  _color = value;
  // The channels must be set before the two updates, which read them. With 0xFF8000 and a diffuse
  // strength of 0.5, the diffuse factors become 0.5, about 0.251 and 0. Bits above the low 24 stay
  // in _color but reach no channel.
  _colorR = channel(value, 16);
  _colorG = channel(value, 8);
  _colorB = channel(value, 0);
  updateDiffuse();
  updateSpecular();
  return value;
}

double LightBase::set_ambient(double value) {
  // Unlike diffuse and specular, ambient is held to 0..1 at both ends.
  _ambient = value < 0 ? 0 : value > 1 ? 1 : value;
  updateAmbient();
  return _ambient;
}

std::uint32_t LightBase::set_ambientColor(std::uint32_t value) {
  _ambientColor = value;
  updateAmbient();
  return value;
}

LightBase::ShadowMapperPtr LightBase::set_shadowMapper(const ShadowMapperPtr& mapper) {
  // The result is dropped; the check on the pointer has to come before the old mapper is disposed
  // and replaced.
  rt::deref(mapper);
  // A mapper the light made for itself would keep its depth map otherwise.
  if (_shadowMapper && _shadowMapper != mapper && _ownsShadowMapper) _shadowMapper->dispose();
  // From here the mapper counts as handed in, even if it is the one the light made, so a later
  // replacement will not dispose it.
  _ownsShadowMapper = false;
  _shadowMapper = mapper;
  mapper->set_light(self());
  return mapper;
}

void LightBase::updateAmbient() {
  _ambientR = channel(_ambientColor, 16) * _ambient;
  _ambientG = channel(_ambientColor, 8) * _ambient;
  _ambientB = channel(_ambientColor, 0) * _ambient;
}

void LightBase::updateSpecular() {
  _specularR = _colorR * _specular;
  _specularG = _colorG * _specular;
  _specularB = _colorB * _specular;
}

void LightBase::updateDiffuse() {
  _diffuseR = _colorR * _diffuse;
  _diffuseG = _colorG * _diffuse;
  _diffuseB = _colorB * _diffuse;
}

// A light kind that can cast shadows must override this; otherwise set_castsShadows(true) raises
// unless a mapper was handed in first.
LightBase::ShadowMapperPtr LightBase::createShadowMapper() { errors::AbstractMethodError::raise(); }

nme::geom::Matrix3DPtr LightBase::getObjectProjectionMatrix(core::base::IRenderable*, const nme::geom::Matrix3DPtr&) {
  errors::AbstractMethodError::raise();
}

core::partition::EntityNodePtr LightBase::createEntityPartitionNode() {
  return std::make_shared<core::partition::LightNode>(this);
}

// Computes nothing and only clears the flag; a light kind whose bounds depend on its own values
// overrides this.
void LightBase::updateBounds() { _boundsInvalid = false; }

QN_REGISTER_CLASS(LightBase, "q3d.lights.LightBase", entities::Entity) {
  using T = LightBase;
  c.prop("castsShadows", &T::get_castsShadows, &T::set_castsShadows);
  c.prop("specular", &T::get_specular, &T::set_specular);
  c.prop("diffuse", &T::get_diffuse, &T::set_diffuse);
  c.prop("color", &T::get_color, &T::set_color);
  c.prop("ambient", &T::get_ambient, &T::set_ambient);
  c.prop("ambientColor", &T::get_ambientColor, &T::set_ambientColor);
  c.prop("shadowMapper", &T::get_shadowMapper, &T::set_shadowMapper);
  // These bind the stored values directly, past the setters. After writing _diffuse this way, for
  // example, updateDiffuse must be called to bring its channel factors into line.
  c.field("_color", &T::_color);
  c.field("_colorR", &T::_colorR);
  c.field("_colorG", &T::_colorG);
  c.field("_colorB", &T::_colorB);
  c.field("_ambientColor", &T::_ambientColor);
  c.field("_ambient", &T::_ambient);
  c.field("_ambientR", &T::_ambientR);
  c.field("_ambientG", &T::_ambientG);
  c.field("_ambientB", &T::_ambientB);
  c.field("_specular", &T::_specular);
  c.field("_specularR", &T::_specularR);
  c.field("_specularG", &T::_specularG);
  c.field("_specularB", &T::_specularB);
  c.field("_diffuse", &T::_diffuse);
  c.field("_diffuseR", &T::_diffuseR);
  c.field("_diffuseG", &T::_diffuseG);
  c.field("_diffuseB", &T::_diffuseB);
  c.field("_castsShadows", &T::_castsShadows);
  c.field("_shadowMapper", &T::_shadowMapper, rt::notNull);
  c.method("createShadowMapper", &T::createShadowMapper);
  c.method("updateAmbient", &T::updateAmbient);
  c.method("updateSpecular", &T::updateSpecular);
  c.method("updateDiffuse", &T::updateDiffuse);
  // Members the subclasses use, reachable by name too.
  struct Reach : LightBase {
    using LightBase::updateBounds;
  };
  c.method("updateBounds", &Reach::updateBounds);
  c.method("getObjectProjectionMatrix", &LightBase::getObjectProjectionMatrix);
}

}  // namespace q3d::lights
