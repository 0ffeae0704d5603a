/*
 * Turns a joint's orientation and translation into a matrix and copies them between poses, raising
 * an error when either part is null.
 */
#include "q3d/animators/data/JointPose.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::data {

nme::geom::Matrix3DPtr JointPose::toMatrix3D(const nme::geom::Matrix3DPtr& target) const {
  auto m = target ? target : std::make_shared<nme::geom::Matrix3D>();
  rt::deref(orientation).toMatrix3D(m);
  const auto& t = rt::deref(translation);
  // Appended after the rotation, the translation is not itself rotated: (5, 0, 0) moves the joint
  // 5 along x whatever its orientation.
  m->appendTranslation(t.x, t.y, t.z);
  return m;
}

void JointPose::copyFrom(const JointPose& source) {
  // Values go into the existing quaternion and vector, so pointers already held to them see the
  // new pose.
  auto& q = rt::deref(orientation);
  const auto& sq = rt::deref(source.orientation);
  q.x = sq.x;
  q.y = sq.y;
  q.z = sq.z;
  q.w = sq.w;
  auto& t = rt::deref(translation);
  const auto& st = rt::deref(source.translation);
  t.x = st.x;
  t.y = st.y;
  t.z = st.z;
}

QN_REGISTER_CLASS(JointPose, "q3d.animators.data.JointPose", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("name", &JointPose::name);
  c.field("orientation", &JointPose::orientation);
  c.field("translation", &JointPose::translation);
  c.method("toMatrix3D", &JointPose::toMatrix3D);
  c.methodFn("copyFrom", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<JointPose*>(o)->copyFrom(rt::deref(rt::arg(a, 0).as<JointPose>()));
    return rt::Dynamic();
  });
}

}  // namespace q3d::animators::data
