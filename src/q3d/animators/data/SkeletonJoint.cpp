/*
 * Registers a skeleton joint's fields with the runtime, handling the inverse bind pose through its
 * own accessor pair.
 */
#include "q3d/animators/data/SkeletonJoint.h"

#include "rt/Bind.h"

namespace q3d::animators::data {

QN_REGISTER_CLASS(SkeletonJoint, "q3d.animators.data.SkeletonJoint", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("parentIndex", &SkeletonJoint::parentIndex);
  c.field("name", &SkeletonJoint::name);
  c.propFn(
      "inverseBindPose",
      [](rt::Object* o) {
        const auto& m = static_cast<SkeletonJoint*>(o)->inverseBindPose;
        // An empty matrix reads as null rather than as an empty array, so callers can test for a
        // missing bind pose.
        return m.empty() ? rt::Dynamic() : rt::Conv<std::vector<double>>::to(m);
      },
      [](rt::Object* o, const rt::Dynamic& v) {
        static_cast<SkeletonJoint*>(o)->inverseBindPose = rt::Conv<std::vector<double>>::from(v);
        return v;
      });
}

}  // namespace q3d::animators::data
