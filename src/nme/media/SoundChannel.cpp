/*
 * Drives one playing of a sound: nmeStart builds a voice and hands it to the mixer, and ended, run
 * later on the main thread, closes the playing and reports completion unless it was stopped. The
 * position is worked out from the voice's frame counter until finalFrames_ fixes it.
 */
#include "nme/media/SoundChannel.h"

#include <algorithm>

#include "nme/Lib.h"
#include "rt/Bind.h"

namespace nme::media {

SoundChannel::SoundChannel() : transform_(std::make_shared<SoundTransform>()) {}

SoundChannel::~SoundChannel() = default;

double SoundChannel::get_position() const {
  std::int64_t frames = finalFrames_ >= 0 ? finalFrames_ : voice_ ? voice_->frames.load() : 0;
  if (segmentFrames_ == 0 || frames <= 0) return startMs_;
  auto segment = static_cast<std::int64_t>(segmentFrames_);
  // With a start at 1000 ms, a segment of 44100 frames at 44100 Hz and one loop, 66150 frames are
  // 22050 into the second pass, so 1500 ms. Counts above 88200 are cut to that, which reads as
  // 2000 ms.
  frames = std::min(frames, segment * (static_cast<std::int64_t>(loops_) + 1));
  std::int64_t within = frames % segment;
  if (within == 0) within = segment;  // at the very end of a pass
  return startMs_ + static_cast<double>(within) * 1000.0 / Mixer::frequency();
}

double SoundChannel::get_leftPeak() const { return playing_ && voice_ ? voice_->leftPeak.load() : 0.0; }
double SoundChannel::get_rightPeak() const { return playing_ && voice_ ? voice_->rightPeak.load() : 0.0; }

SoundTransformPtr SoundChannel::get_soundTransform() const { return transform_->copy(); }

SoundTransformPtr SoundChannel::set_soundTransform(const SoundTransformPtr& transform) {
  // Copied here and on return, so changing the caller's object has no effect until it is set
  // again.
  transform_ = transform ? transform->copy() : std::make_shared<SoundTransform>();
  if (voice_) {
    float g[4];
    transform_->gains(g);
    for (int i = 0; i < 4; ++i) voice_->gain[i] = g[i];
  }
  return transform_->copy();
}

bool SoundChannel::nmeStart(const PcmPtr& pcm, std::size_t startFrame, int loops) {
  // Not a failure: false is kept for a mixer without a free channel.
  if (stopped_ || playing_) return true;
  std::size_t total = pcm ? pcm->frames() : 0;
  startFrame = std::min(startFrame, total);
  startMs_ = static_cast<double>(startFrame) * 1000.0 / Mixer::frequency();
  segmentFrames_ = total - startFrame;
  loops_ = std::max(0, loops);
  auto self = std::static_pointer_cast<SoundChannel>(shared_from_this());
  if (segmentFrames_ == 0) {
    // Started at or past the end: done before it began.
    playing_ = true;
    finalFrames_ = 0;
    // Posted so that the caller holds the channel before completion is dispatched; playing_ must
    // be true or ended would ignore it.
    Lib::postUICallback([self] { self->ended(); });
    return true;
  }
  auto voice = std::make_shared<Voice>();
  float g[4];
  transform_->gains(g);
  for (int i = 0; i < 4; ++i) voice->gain[i] = g[i];
  // The slice makes loops repeat from the start frame instead of from the sound's beginning.
  voice->pcm = startFrame == 0 ? pcm : Pcm::slice(pcm, startFrame);
  voice->onEnd = [self] { self->ended(); };
  voice_ = voice;
  playing_ = true;
  if (!Mixer::start(voice, loops_)) {
    // Voice and channel hold each other through onEnd; clearing it breaks that cycle.
    voice->onEnd = nullptr;
    voice_.reset();
    playing_ = false;
    return false;
  }
  return true;
}

void SoundChannel::ended() {
  if (!playing_) return;
  playing_ = false;
  if (voice_) {
    if (finalFrames_ < 0) finalFrames_ = voice_->frames;
    // Catches a halt through stopAll, which does not go through this channel's stop.
    if (voice_->stopped) stopped_ = true;
  }
  if (!stopped_) dispatchEvent(std::make_shared<events::Event>(events::Event::SOUND_COMPLETE));
}

void SoundChannel::stop() {
  if (stopped_) return;
  stopped_ = true;  // a channel still waiting for its sound's data never starts
  if (playing_ && voice_) {
    // Must be set before the halt, so that the end is not taken for a completion.
    voice_->stopped = true;
    Mixer::halt(voice_);
    finalFrames_ = voice_->frames;
  }
}

void SoundChannel::stopAll() { Mixer::haltAll(); }

QN_REGISTER_CLASS(SoundChannel, "nme.media.SoundChannel", events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.prop("position", &SoundChannel::get_position);
  c.prop("leftPeak", &SoundChannel::get_leftPeak);
  c.prop("rightPeak", &SoundChannel::get_rightPeak);
  c.prop("soundTransform", &SoundChannel::get_soundTransform, &SoundChannel::set_soundTransform);
  c.method("stop", &SoundChannel::stop);
  c.staticMethod("stopAll", &SoundChannel::stopAll);
}

}  // namespace nme::media
