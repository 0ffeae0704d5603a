/*
 * Wraps a value as one of two tagged cases and opens it again: fromA and fromB pick the case by
 * index, get_value gives back what either one carries. They all share the single EnumInfo in
 * eitherInfo, whose address is what marks a value as an Either.
 */
#include "q3d/utils/Either.h"

#include "rt/Bind.h"

namespace q3d::utils {

const rt::EnumInfo& eitherInfo() {
  static const rt::EnumInfo info("q3d.utils.Either", {{"Left", 1}, {"Right", 1}});
  return info;
}

namespace {
// Known by name from the start.
const rt::EnumInfo& registered = eitherInfo();
}  // namespace

rt::Dynamic AcceptEither::fromA(const rt::Dynamic& list) { return eitherInfo().createByIndex(0, {list}); }

rt::Dynamic AcceptEither::fromB(const rt::Dynamic& vector) { return eitherInfo().createByIndex(1, {vector}); }

rt::Dynamic AcceptEither::get_value(const rt::Dynamic& wrapper) {
  const rt::EnumValue* e = wrapper.asEnum();
  // Compared by address, so a value of another enum gives null too.
  if (!e || &e->enumInfo() != &eitherInfo() || e->args().empty()) return rt::Dynamic();
  return e->args()[0];
}

QN_REGISTER_CLASS(AcceptEither, "q3d.utils.AcceptEither", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticMethod("_new", &AcceptEither::_new);
  c.staticMethod("fromA", &AcceptEither::fromA);
  c.staticMethod("fromB", &AcceptEither::fromB);
  c.staticMethod("get_value", &AcceptEither::get_value);
  c.staticMethod("get_type", &AcceptEither::get_type);
}

}  // namespace q3d::utils
