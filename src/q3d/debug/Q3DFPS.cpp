/*
 * Builds a scaled overlay from a frame-rate display and, if the view has a proxy at construction,
 * a text line refreshed by a 500 ms timer. The view is held weakly, so the overlay does not keep
 * it alive. The timer's listener captures a raw this, so dispose, which the destructor also runs,
 * has to detach it.
 */
#include "q3d/debug/Q3DFPS.h"

#include <string>

#include "nme/display/FPS.h"
#include "nme/events/TimerEvent.h"
#include "nme/text/TextFormat.h"
#include "q3d/containers/View3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"

namespace q3d::debug {

Q3DFPS::Q3DFPS(const std::shared_ptr<containers::View3D>& view, double xOffset, double yOffset, int color,
               double scale) {
  addChild(std::make_shared<nme::display::FPS>(0, 0, color));
  set_x(xOffset);
  set_y(yOffset);
  // The scale covers the children too: at the default 4, the counter's y of 12 lies 48 units below
  // the overlay's own y.
  set_scaleX(scale);
  set_scaleY(scale);
  _view = view;
  if (view && view->get_stage3DProxy()) {
    _ply = std::make_shared<nme::text::TextField>();
    _ply->set_defaultTextFormat(std::make_shared<nme::text::TextFormat>("_sans", 12, color));
    _ply->set_selectable(false);
    _ply->set_y(12);
    addChild(_ply);
    _timer = std::make_shared<nme::utils::Timer>(500);
    _timerListener = nme::events::EventDispatcher::makeListener([this](nme::events::Event&) { onTimer(); });
    _timer->addEventListener(nme::events::TimerEvent::TIMER, _timerListener);
    _timer->start();
  }
}

Q3DFPS::~Q3DFPS() { dispose(); }

void Q3DFPS::onTimer() {
  auto view = _view.lock();
  // The view or its proxy may have gone since the timer started; the last text then stays.
  if (!view || !view->get_stage3DProxy() || !_ply) return;
  _ply->set_text("PLY:" + std::to_string(static_cast<unsigned>(view->get_renderedFacesCount())));
}

void Q3DFPS::dispose() {
  if (!_timer) return;
  _timer->stop();
  _timer->removeEventListener(nme::events::TimerEvent::TIMER, _timerListener);
  _timer = nullptr;
}

QN_REGISTER_CLASS(Q3DFPS, "q3d.debug.Q3DFPS", nme::display::Sprite) {
  using T = Q3DFPS;
  c.ctor<std::shared_ptr<containers::View3D>, double, double, int, double>(
      rt::declared, T::DEFAULT_OFFSET, T::DEFAULT_OFFSET, T::DEFAULT_COLOR, T::DEFAULT_SCALE);
  c.field("_ply", &T::_ply, rt::notNull);
  c.method("dispose", &T::dispose);
}

}  // namespace q3d::debug
