/*
 * Lets code written for timelines run on a plain sprite: the frame getters answer 1, and the
 * playback calls accept their arguments and do nothing.
 */
#pragma once

#include "nme/display/Sprite.h"

namespace nme::display {

// A sprite with a timeline of exactly one frame.
class MovieClip : public Sprite {
  QN_OBJECT(MovieClip)
 public:
  MovieClip() = default;

  bool enabled = true;
  int get_currentFrame() const { return 1; }
  int get_totalFrames() const { return 1; }
  int get_framesLoaded() const { return 1; }
  void gotoAndPlay(const rt::Dynamic& frame) {}
  void gotoAndStop(const rt::Dynamic& frame) {}
  void nextFrame() {}
  void prevFrame() {}
  void play() {}
  void stop() {}
};

using MovieClipPtr = std::shared_ptr<MovieClip>;

}  // namespace nme::display
