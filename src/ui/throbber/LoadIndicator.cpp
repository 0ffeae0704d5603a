/*
 * Builds a ring of bars once the object reaches the stage, then animates it by rotating the whole
 * sprite instead of redrawing the bars. The constructor only stores the settings and waits for the
 * stage event; onAdded makes the bars and starts the frame listener, and onFrame counts frames and
 * turns the wheel. destroy ends this from either state.
 */
#include "ui/throbber/LoadIndicator.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace ui::throbber {

using nme::events::Event;

LoadIndicator::LoadIndicator(double x, double y, double radius, int numBars, int barLength, int barHeight, int colour,
                             int speed) {
  // The bars divide the turn and the frames are counted modulo the speed.
  if (numBars < 1) throw rt::Error(std::string("LoadIndicator needs at least one bar"));
  if (speed < 1) throw rt::Error(std::string("LoadIndicator needs a speed of at least 1"));
  // The listeners are kept in fields because removing one takes the same object that was added.
  onAdded_ = nme::events::EventDispatcher::makeListener([this](Event& e) { onAdded(&e); });
  onFrame_ = nme::events::EventDispatcher::makeListener([this](Event& e) { onFrame(&e); });
  addEventListener(Event::ADDED_TO_STAGE, onAdded_);
  set_x(x);
  set_y(y);
  _radius = radius;
  _num_bars = numBars;
  _bar_length = barLength;
  _bar_height = barHeight;
  _colour = colour;
  _speed = speed;
}

std::shared_ptr<LoadIndicator> LoadIndicator::create(const nme::display::DisplayObjectContainerPtr& parent, double x,
                                                     double y, double radius, int numBars, int barLength,
                                                     int barHeight, int colour, int speed) {
  auto indicator = std::make_shared<LoadIndicator>(x, y, radius, numBars, barLength, barHeight, colour, speed);
  // The constructor is already listening by now, so a parent that is on the stage can trigger
  // onAdded. With a null parent the indicator has no bars until someone adds it.
  if (parent) parent->addChild(indicator);
  return indicator;
}

void LoadIndicator::onAdded(Event*) {
  // Runs once: without this, putting the indicator back on the stage would add a second set of
  // bars.
  removeEventListener(Event::ADDED_TO_STAGE, onAdded_);
  for (int i = 0; i < _num_bars; ++i) {
    auto bar = getBar();
    bar->set_rotation(360.0 / _num_bars * i);
    // With 16 bars, bar 4 stands at 90 degrees with opacity 0.25; bar 0 is fully transparent and
    // bar 15 reaches 15/16.
    bar->set_alpha(1.0 / _num_bars * i);
    addChild(bar);
  }
  _frameCount = 0;
  addEventListener(Event::ENTER_FRAME, onFrame_);
}

nme::display::SpritePtr LoadIndicator::getBar() const {
  auto bar = std::make_shared<nme::display::Sprite>();
  auto g = bar->get_graphics();
  g->clear();
  g->beginFill(static_cast<std::uint32_t>(_colour), 1);
  // Drawn away from the bar's own origin, so that rotating the bar swings it round the wheel's
  // centre. With the default sizes it spans x from 10 to 18 and y from -1.5 to 1.5.
  g->drawRect(_radius - _bar_length, -_bar_height * 0.5, _bar_length, _bar_height);
  g->endFill();
  return bar;
}

void LoadIndicator::onFrame(Event*) {
  ++_frameCount;
  // A turn of exactly one bar puts the bars on their neighbours' places, so only the opacities
  // seem to move. With 16 bars and speed 3 the wheel turns 22.5 degrees on frames 3, 6, 9 and so
  // on. The fields are public and may have changed since the constructor checked them, hence the
  // tests for zero.
  if (_speed > 0 && _num_bars > 0 && _frameCount % _speed == 0) set_rotation(get_rotation() + 360.0 / _num_bars);
}

void LoadIndicator::destroy() {
  // The frame step, the pending "addedToStage" of one destroyed before it
  // reached the stage, and any listener its owner registered on it.
  removeAllEvents();
  while (get_numChildren() > 0) removeChildAt(0);
  // Comes last because the parent may hold the final reference; the temporary pointer keeps the
  // object alive during the call.
  if (auto parent = get_parent()) parent->removeChild(std::static_pointer_cast<LoadIndicator>(shared_from_this()));
}

QN_REGISTER_CLASS(LoadIndicator, "ui.throbber.LoadIndicator", nme::display::Sprite) {
  using T = LoadIndicator;
  c.ctorFn(
      [](rt::DynamicArgs args) -> std::shared_ptr<rt::Object> {
        // Construction by name goes through create, so the first argument is the parent and
        // missing ones take the defaults.
        return LoadIndicator::create(rt::argOr(args, 0, nme::display::DisplayObjectContainerPtr()),
                                     rt::argOr(args, 1, T::DEFAULT_X), rt::argOr(args, 2, T::DEFAULT_Y),
                                     rt::argOr(args, 3, T::DEFAULT_RADIUS), rt::argOr(args, 4, T::DEFAULT_NUM_BARS),
                                     rt::argOr(args, 5, T::DEFAULT_BAR_LENGTH),
                                     rt::argOr(args, 6, T::DEFAULT_BAR_HEIGHT), rt::argOr(args, 7, T::DEFAULT_COLOUR),
                                     rt::argOr(args, 8, T::DEFAULT_SPEED));
      },
      9);
  c.field("_radius", &T::_radius);
  c.field("_num_bars", &T::_num_bars);
  c.field("_bar_length", &T::_bar_length);
  c.field("_bar_height", &T::_bar_height);
  c.field("_colour", &T::_colour);
  c.field("_speed", &T::_speed);
  c.field("_frameCount", &T::_frameCount);
  // The handler ignores its event, so a call without arguments may pass null.
  c.methodFn("onAdded", 1, [](rt::Object* o, rt::DynamicArgs args) {
    static_cast<T*>(o)->onAdded(args.empty() ? nullptr : args[0].as<Event>().get());
    return rt::Dynamic();
  });
  c.method("getBar", &T::getBar);
  c.methodFn("onFrame", 1, [](rt::Object* o, rt::DynamicArgs args) {
    static_cast<T*>(o)->onFrame(args.empty() ? nullptr : args[0].as<Event>().get());
    return rt::Dynamic();
  });
  c.method("destroy", &T::destroy);
}

}  // namespace ui::throbber
