/*
 * Sorts a list of lights into groups by type and shadow casting and keeps them sorted while the
 * lights change. set_lights rebuilds the groups from scratch and puts one shared listener on each
 * light; when a light's shadow casting flips, onCastShadowChange moves just that light to the
 * opposite group. Both paths can end in a CHANGE event for whoever uses the picker. The counts are
 * kept beside the lists, so code that touches a group must adjust its count too.
 */
#include "q3d/materials/lightpickers/StaticLightPicker.h"

#include <algorithm>

#include "q3d/events/LightEvent.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::lightpickers {

namespace {
// Erases the first match only and appends at the end, so the lights behind it move up a slot. A
// light not found in the first list is still added to the second.
template <class List, class Light>
void moveBetween(List& from, List& to, const Light& light) {
  auto it = std::find(from.begin(), from.end(), light);
  if (it != from.end()) from.erase(it);
  to.push_back(light);
}
}  // namespace

StaticLightPicker::StaticLightPicker(const LightList& lights) {
  // Made once and kept, because removing a listener takes the same object that was added. It holds
  // a bare pointer to this picker, so it must not stay on a light after the picker is destroyed.
  _castShadowListener =
      nme::events::EventDispatcher::makeListener([this](events::LightEvent& e) { onCastShadowChange(e); });
  set_lights(lights);
}

// The lights may outlive the picker: they keep no listener of a picker
// that is gone.
StaticLightPicker::~StaticLightPicker() { clearListeners(); }

StaticLightPicker::LightList StaticLightPicker::set_lights(const LightList& value) {
  // Comes first, so that a light dropped from the list no longer reports to this picker and one
  // that stays is not recorded twice in _listened.
  clearListeners();
  _lights = value;
  _allPickedLights = value;
  _pointLights.clear();
  _castingPointLights.clear();
  _directionalLights.clear();
  _castingDirectionalLights.clear();
  _lightProbes.clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    const lights::LightBasePtr& light = value[i];
    if (!light) {
      // The lights before stay sorted and listened to; the list holds them only.
      _lights.resize(i);
      _allPickedLights.resize(i);
      throw rt::Error("Null Object Reference: light " + std::to_string(i) + " of the list is null");
    }
    light->addEventListener(events::LightEvent::CASTS_SHADOW_CHANGE, _castShadowListener);
    _listened.push_back(light);
    // The first type that fits decides the group. A light of none of the three types stays in
    // _allPickedLights and is listened to, but enters no group and no count.
    if (auto point = std::dynamic_pointer_cast<lights::PointLight>(light)) {
      (point->get_castsShadows() ? _castingPointLights : _pointLights).push_back(point);
    } else if (auto directional = std::dynamic_pointer_cast<lights::DirectionalLight>(light)) {
      (directional->get_castsShadows() ? _castingDirectionalLights : _directionalLights).push_back(directional);
    } else if (auto probe = std::dynamic_pointer_cast<lights::LightProbe>(light)) {
      _lightProbes.push_back(probe);
    }
  }
  const int numPoint = static_cast<int>(_pointLights.size());
  const int numCastingPoint = static_cast<int>(_castingPointLights.size());
  const int numDirectional = static_cast<int>(_directionalLights.size());
  const int numCastingDirectional = static_cast<int>(_castingDirectionalLights.size());
  const int numProbes = static_cast<int>(_lightProbes.size());
  // Swapping one point light for another with the same shadow setting leaves all five counts
  // equal, so the new lists are in place but no event is sent. The weight buffer can stay as well,
  // since its length depends on the probe count alone.
  if (numDirectional == _numDirectionalLights && numPoint == _numPointLights && numProbes == _numLightProbes &&
      numCastingPoint == _numCastingPointLights && numCastingDirectional == _numCastingDirectionalLights)
    return value;
  _numDirectionalLights = numDirectional;
  _numCastingDirectionalLights = numCastingDirectional;
  _numPointLights = numPoint;
  _numCastingPointLights = numCastingPoint;
  _numLightProbes = numProbes;
  // Whole blocks of four: the passes upload the weights four to a register.
  _lightProbeWeights.assign(static_cast<std::size_t>((numProbes + 3) / 4 * 4), 0.0);
  // Nobody can listen while the picker is still being made.
  if (!weak_from_this().expired()) dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::CHANGE));
  return value;
}

// After this, a change of shadow casting no longer moves a light between groups until set_lights
// runs again. A second call finds _listened empty and does nothing.
void StaticLightPicker::clearListeners() {
  for (const auto& light : _listened) light->removeEventListener(events::LightEvent::CASTS_SHADOW_CHANGE, _castShadowListener);
  _listened.clear();
}

void StaticLightPicker::onCastShadowChange(events::LightEvent& event) {
  auto light = event.targetAs<lights::LightBase>();
  if (!light) throw rt::Error("Invalid Cast: the event does not come from a light");
  // A light that is neither a point nor a directional light moves nowhere, yet the event below is
  // still sent.
  if (auto point = std::dynamic_pointer_cast<lights::PointLight>(light)) updatePointCasting(point);
  else if (auto directional = std::dynamic_pointer_cast<lights::DirectionalLight>(light))
    updateDirectionalCasting(directional);
  dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::CHANGE));
}

// Runs after the light has changed, so a light that casts now was counted as not casting until
// this moment: 3 plain and 1 casting become 2 and 2. The counts change without a look at the
// lists, so it must be called exactly once per real change.
void StaticLightPicker::updatePointCasting(const lights::PointLightPtr& light) {
  if (rt::deref(light).get_castsShadows()) {
    --_numPointLights;
    ++_numCastingPointLights;
    moveBetween(_pointLights, _castingPointLights, light);
  } else {
    ++_numPointLights;
    --_numCastingPointLights;
    moveBetween(_castingPointLights, _pointLights, light);
  }
}

// Follows the same rule as updatePointCasting, one call per change, on the directional groups.
void StaticLightPicker::updateDirectionalCasting(const lights::DirectionalLightPtr& light) {
  if (rt::deref(light).get_castsShadows()) {
    --_numDirectionalLights;
    ++_numCastingDirectionalLights;
    moveBetween(_directionalLights, _castingDirectionalLights, light);
  } else {
    ++_numDirectionalLights;
    --_numCastingDirectionalLights;
    moveBetween(_castingDirectionalLights, _directionalLights, light);
  }
}

QN_REGISTER_CLASS(StaticLightPicker, "q3d.materials.lightpickers.StaticLightPicker", LightPickerBase) {
  using T = StaticLightPicker;
  c.ctor<T::LightList>(rt::declared);
  c.prop("lights", &T::get_lights, &T::set_lights);
  // Writing this field by name only replaces the stored list; the "lights" property above is what
  // sorts the lights and attaches the listener.
  c.field("_lights", &T::_lights);
  c.method("clearListeners", &T::clearListeners);
  c.method("updatePointCasting", &T::updatePointCasting);
  c.method("updateDirectionalCasting", &T::updateDirectionalCasting);
  rt::bindMethod(c, "onCastShadowChange", &StaticLightPicker::onCastShadowChange);
}

}  // namespace q3d::materials::lightpickers
