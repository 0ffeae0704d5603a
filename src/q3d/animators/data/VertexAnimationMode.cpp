/*
 * Registers the two vertex animation mode strings as named runtime constants and puts the class
 * under the main-thread-only rule.
 */
#include "q3d/animators/data/VertexAnimationMode.h"

#include "rt/Bind.h"

namespace q3d::animators::data {

QN_REGISTER_CLASS(VertexAnimationMode, "q3d.animators.data.VertexAnimationMode", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.constants({{"ADDITIVE", VertexAnimationMode::ADDITIVE}, {"ABSOLUTE", VertexAnimationMode::ABSOLUTE}});
}

}  // namespace q3d::animators::data
