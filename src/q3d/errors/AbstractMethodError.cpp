/*
 * Registers three error classes with the runtime binding as main-thread subclasses of
 * nme::errors::Error, with rt::declared marking the arguments whose defaults the C++ constructors
 * declare.
 */
#include "q3d/errors/AbstractMethodError.h"

#include "rt/Bind.h"

namespace q3d::errors {

QN_REGISTER_CLASS(AbstractMethodError, "q3d.errors.AbstractMethodError", nme::errors::Error) {
  c.threadRule(rt::ThreadRule::MainOnly);
  // The message is a Dynamic so that null can select the default text.
  c.ctor<rt::Dynamic, int>(rt::declared, rt::declared);
}
QN_REGISTER_CLASS(AnimationSetError, "q3d.errors.AnimationSetError", nme::errors::Error) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string>(rt::declared);
}
QN_REGISTER_CLASS(CastError, "q3d.errors.CastError", nme::errors::Error) { c.threadRule(rt::ThreadRule::MainOnly); c.ctor<std::string>(rt::declared); }

}  // namespace q3d::errors
