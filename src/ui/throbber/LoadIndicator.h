#pragma once

#include <memory>

#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/Sprite.h"
#include "nme/events/Event.h"
#include "rt/Dynamic.h"

namespace ui::throbber {

// A wheel of bars of rising opacity that turns one bar step every `speed`
// frames, from the moment it is on the stage until destroy. Its position
// is the centre of the wheel.
class LoadIndicator : public nme::display::Sprite {
  QN_OBJECT(LoadIndicator)
 public:
  // Made through create, which adds it to its parent. Fewer than one bar
  // or a speed below 1 is refused with an error.
  static constexpr double DEFAULT_X = 0;
  static constexpr double DEFAULT_Y = 0;
  static constexpr double DEFAULT_RADIUS = 18;
  static constexpr int DEFAULT_NUM_BARS = 16;
  static constexpr int DEFAULT_BAR_LENGTH = 8;
  static constexpr int DEFAULT_BAR_HEIGHT = 3;
  static constexpr int DEFAULT_COLOUR = 0;
  static constexpr int DEFAULT_SPEED = 1;

  explicit LoadIndicator(double x = DEFAULT_X, double y = DEFAULT_Y, double radius = DEFAULT_RADIUS,
                         int numBars = DEFAULT_NUM_BARS, int barLength = DEFAULT_BAR_LENGTH,
                         int barHeight = DEFAULT_BAR_HEIGHT, int colour = DEFAULT_COLOUR, int speed = DEFAULT_SPEED);
  static std::shared_ptr<LoadIndicator> create(const nme::display::DisplayObjectContainerPtr& parent, double x,
                                               double y, double radius = DEFAULT_RADIUS,
                                               int numBars = DEFAULT_NUM_BARS, int barLength = DEFAULT_BAR_LENGTH,
                                               int barHeight = DEFAULT_BAR_HEIGHT, int colour = DEFAULT_COLOUR,
                                               int speed = DEFAULT_SPEED);

  double _radius = 18;
  int _num_bars = 16;
  int _bar_length = 8;
  int _bar_height = 3;
  int _colour = 0;
  int _speed = 1;
  int _frameCount = 0;

  void onAdded(nme::events::Event* event);
  nme::display::SpritePtr getBar() const;
  void onFrame(nme::events::Event* event);
  void destroy();

 private:
  rt::Dynamic onAdded_;
  rt::Dynamic onFrame_;
};

}  // namespace ui::throbber
