/*
 * Binds the one-frame timeline to scripts: the frame numbers are properties with a getter only,
 * and the playback methods can be called but change nothing.
 */
#include "nme/display/MovieClip.h"

#include "rt/Bind.h"

namespace nme::display {

QN_REGISTER_CLASS(MovieClip, "nme.display.MovieClip", Sprite) {
  c.ctor<>();
  c.field("enabled", &MovieClip::enabled);
  c.prop("currentFrame", &MovieClip::get_currentFrame);
  c.prop("totalFrames", &MovieClip::get_totalFrames);
  c.prop("framesLoaded", &MovieClip::get_framesLoaded);
  c.method("gotoAndPlay", &MovieClip::gotoAndPlay);
  c.method("gotoAndStop", &MovieClip::gotoAndStop);
  c.method("nextFrame", &MovieClip::nextFrame);
  c.method("prevFrame", &MovieClip::prevFrame);
  c.method("play", &MovieClip::play);
  c.method("stop", &MovieClip::stop);
}

}  // namespace nme::display
