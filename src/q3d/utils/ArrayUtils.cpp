/*
 * Binds the list helpers for scripts, checking and clamping the arguments before the templates in
 * the header use them.
 */
#include "q3d/utils/ArrayUtils.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::utils {

namespace {
// A missing argument and one that is not a list both fail as a null reference.
rt::Array& listArg(rt::DynamicArgs args) {
  rt::Array* list = args.empty() ? nullptr : args[0].asArray();
  if (!list) rt::throwNullReference();
  return *list;
}
// Negative counts become 0; cast to an unsigned size they would be enormous.
int countArg(rt::DynamicArgs args) { return args.size() > 1 ? std::max(0, args[1].asInt()) : 0; }
rt::Dynamic valueArg(rt::DynamicArgs args) { return args.size() > 2 ? args[2] : rt::Dynamic(); }
}  // namespace

QN_REGISTER_CLASS(ArrayUtils, "q3d.utils.ArrayUtils", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticFn("Prefill", 3, [](rt::DynamicArgs args) {
    ArrayUtils::Prefill(listArg(args), countArg(args), valueArg(args));
    return args[0];
  });
  c.fills({0});
  c.staticFn("reSize", 3, [](rt::DynamicArgs args) {
    ArrayUtils::reSize(listArg(args), countArg(args), valueArg(args));
    return rt::Dynamic();
  });
  c.fills({0});
}

}  // namespace q3d::utils
