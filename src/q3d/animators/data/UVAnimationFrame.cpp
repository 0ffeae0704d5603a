/*
 * Registers the UV key frame with the runtime, constructor defaults included.
 */
#include "q3d/animators/data/UVAnimationFrame.h"

#include "rt/Bind.h"

namespace q3d::animators::data {

QN_REGISTER_CLASS(UVAnimationFrame, "q3d.animators.data.UVAnimationFrame", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  // The scales sit third and fourth and default to 1, so a frame built without arguments leaves
  // the UVs unchanged; rotation comes last.
  c.ctor<double, double, double, double, double>(rt::declared, rt::declared, UVAnimationFrame::DEFAULT_SCALE,
                                                 UVAnimationFrame::DEFAULT_SCALE, rt::declared);
  c.field("offsetU", &UVAnimationFrame::offsetU);
  c.field("offsetV", &UVAnimationFrame::offsetV);
  c.field("scaleU", &UVAnimationFrame::scaleU);
  c.field("scaleV", &UVAnimationFrame::scaleV);
  c.field("rotation", &UVAnimationFrame::rotation);
}

}  // namespace q3d::animators::data
