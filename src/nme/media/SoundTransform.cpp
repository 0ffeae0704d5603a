/*
 * Turns volume, pan and the four side amounts into a mix of four gains, and registers the class
 * for the main thread. gains only reads the fields, which hold whatever was assigned, and limits
 * each value through within as it goes.
 */
#include "nme/media/SoundTransform.h"

#include <algorithm>
#include <cmath>

#include "rt/Bind.h"

namespace nme::media {
namespace {

// A NaN or infinite value becomes 0, so an infinite volume is silent and an infinite pan is
// centred.
double within(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo < 0 ? 0 : lo; }

}  // namespace

void SoundTransform::gains(float g[4]) const {
  double v = within(volume, 0, 1);
  double p = within(pan, -1, 1);
  // Pan only lowers the far side: volume 0.8 and pan 0.5 give left 0.4 and right 0.8.
  double left = v * (p > 0 ? 1 - p : 1);
  double right = v * (p < 0 ? 1 + p : 1);
  g[0] = static_cast<float>(left * within(leftToLeft, 0, 1));
  g[1] = static_cast<float>(left * within(rightToLeft, 0, 1));
  g[2] = static_cast<float>(right * within(leftToRight, 0, 1));
  g[3] = static_cast<float>(right * within(rightToRight, 0, 1));
}

std::shared_ptr<SoundTransform> SoundTransform::copy() const {
  auto t = std::make_shared<SoundTransform>(volume, pan);
  t->leftToLeft = leftToLeft;
  t->leftToRight = leftToRight;
  t->rightToLeft = rightToLeft;
  t->rightToRight = rightToRight;
  return t;
}

QN_REGISTER_CLASS(SoundTransform, "nme.media.SoundTransform", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<double, double>(SoundTransform::DEFAULT_VOLUME, rt::declared);
  c.field("volume", &SoundTransform::volume);
  c.field("pan", &SoundTransform::pan);
  c.field("leftToLeft", &SoundTransform::leftToLeft);
  c.field("leftToRight", &SoundTransform::leftToRight);
  c.field("rightToLeft", &SoundTransform::rightToLeft);
  c.field("rightToRight", &SoundTransform::rightToRight);
}

}  // namespace nme::media
