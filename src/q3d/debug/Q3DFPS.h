#pragma once

#include <memory>

#include "nme/display/Sprite.h"
#include "nme/text/TextField.h"
#include "nme/utils/Timer.h"

namespace q3d::containers {
class View3D;
}

namespace q3d::debug {

// An overlay for a 3D view: the frame rate and, below it, the triangle
// count of the view's last frame ("PLY:n"), refreshed twice a second. The
// counter runs only for a view that already had its GPU slot when the
// overlay was made. dispose stops the refresh.
class Q3DFPS : public nme::display::Sprite {
  QN_OBJECT(Q3DFPS)
 public:
  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_OFFSET = 10;  // x and y
  static constexpr int DEFAULT_COLOR = 0x000000;
  static constexpr double DEFAULT_SCALE = 4;

  explicit Q3DFPS(const std::shared_ptr<containers::View3D>& view = nullptr, double xOffset = DEFAULT_OFFSET,
                  double yOffset = DEFAULT_OFFSET, int color = DEFAULT_COLOR, double scale = DEFAULT_SCALE);
  ~Q3DFPS() override;

  void dispose();
  const std::shared_ptr<nme::text::TextField>& get_ply() const { return _ply; }
  const std::shared_ptr<nme::utils::Timer>& get_timer() const { return _timer; }
  // What the timer does each time it fires.
  void onTimer();

  std::shared_ptr<nme::text::TextField> _ply;
  std::weak_ptr<containers::View3D> _view;

 private:
  std::shared_ptr<nme::utils::Timer> _timer;
  rt::Dynamic _timerListener;
};

}  // namespace q3d::debug
