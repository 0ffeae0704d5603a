#pragma once

#include "q3d/events/LightEvent.h"
#include "q3d/materials/lightpickers/LightPickerBase.h"

namespace q3d::materials::lightpickers {

// The picker of a fixed list of lights. It keeps its groups right as lights
// start or stop casting shadows and says "change" whenever the materials
// that use it must rebuild their programs.
class StaticLightPicker : public LightPickerBase {
  QN_OBJECT(StaticLightPicker)
 public:
  explicit StaticLightPicker(const LightList& lights = {});
  ~StaticLightPicker() override;

  const LightList& get_lights() const { return _lights; }
  // Sorts the lights into the groups; "change" when a count changed.
  LightList set_lights(const LightList& value);
  void clearListeners();
  void onCastShadowChange(events::LightEvent& event);
  void updatePointCasting(const lights::PointLightPtr& light);
  void updateDirectionalCasting(const lights::DirectionalLightPtr& light);

  LightList _lights;

 private:
  rt::Dynamic _castShadowListener;
  // The lights that hear the listener, whatever is written to _lights by name.
  LightList _listened;
};

using StaticLightPickerPtr = std::shared_ptr<StaticLightPicker>;

}  // namespace q3d::materials::lightpickers
