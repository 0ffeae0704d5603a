#pragma once

#include <chrono>
#include <deque>

#include "nme/text/TextField.h"

namespace nme::display {

// A text field that shows the frame rate: "FPS: " and the number of
// frames that began within the last second, updated every frame.
class FPS : public text::TextField {
  QN_OBJECT(FPS)
 public:
  static constexpr double DEFAULT_POSITION = 10;  // x and y

  explicit FPS(double x = DEFAULT_POSITION, double y = DEFAULT_POSITION, int color = 0x000000);

  // Counts a frame that began at `now` and shows the count.
  void nmeFrame(std::chrono::steady_clock::time_point now);
  int nmeCount() const { return static_cast<int>(times_.size()); }

 private:
  std::deque<std::chrono::steady_clock::time_point> times_;
  int shown_ = -1;
};

}  // namespace nme::display
