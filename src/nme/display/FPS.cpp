#include "nme/display/FPS.h"

#include <string>

#include "nme/events/Event.h"
#include "rt/Bind.h"

namespace nme::display {

FPS::FPS(double x, double y, int color) {
  set_x(x);
  set_y(y);
  set_selectable(false);
  set_textColor(color);
  set_text("FPS: 0");
  set_width(150);
  // The listener lives in this object's own listener map, so the object
  // outlives every call of it.
  addEventListener(events::Event::ENTER_FRAME, [this](events::Event&) { nmeFrame(std::chrono::steady_clock::now()); });
}

void FPS::nmeFrame(std::chrono::steady_clock::time_point now) {
  times_.push_back(now);
  while (!times_.empty() && now - times_.front() >= std::chrono::seconds(1)) times_.pop_front();
  int count = nmeCount();
  if (count != shown_) {
    shown_ = count;
    set_text("FPS: " + std::to_string(count));
  }
}

QN_REGISTER_CLASS(FPS, "nme.display.FPS", text::TextField) {
  c.ctor<double, double, int>(FPS::DEFAULT_POSITION, FPS::DEFAULT_POSITION, rt::declared);
}

}  // namespace nme::display
