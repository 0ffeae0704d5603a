#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "nme/events/EventDispatcher.h"
#include "nme/media/Mixer.h"
#include "nme/media/SoundTransform.h"

namespace nme::media {

// One playing of a sound, made by Sound.play. It plays the sound from its
// start time, then `loops` more times from there, and dispatches
// "soundComplete" on the main thread when the last one ends; stop ends it
// without that event. A channel that plays keeps itself alive.
class SoundChannel : public events::EventDispatcher {
  QN_OBJECT(SoundChannel)
 public:
  SoundChannel();
  ~SoundChannel() override;

  // Milliseconds into the sound of what was last handed to the output.
  double get_position() const;
  // Amplitude (0 to 1) of each side of what plays now.
  double get_leftPeak() const;
  double get_rightPeak() const;
  // A copy; setting one applies it at once.
  SoundTransformPtr get_soundTransform() const;
  SoundTransformPtr set_soundTransform(const SoundTransformPtr& transform);
  void stop();

  // Stops every channel that plays (the end of all sessions does).
  static void stopAll();

  // ---- the sound's side
  // Starts playing pcm from startFrame on; false when the output has no
  // free channel. Nothing to play completes at once.
  bool nmeStart(const PcmPtr& pcm, std::size_t startFrame, int loops);
  bool nmeIsPlaying() const { return playing_; }

 private:
  void ended();

  SoundTransformPtr transform_;
  VoicePtr voice_;
  double startMs_ = 0;
  std::size_t segmentFrames_ = 0;
  int loops_ = 0;
  bool playing_ = false;
  bool stopped_ = false;
  std::int64_t finalFrames_ = -1;  // set once the voice has ended
};

using SoundChannelPtr = std::shared_ptr<SoundChannel>;

}  // namespace nme::media
