/*
 * Exposes the script error class and throws its objects through the runtime's own exception type.
 */
#include "nme/errors/Error.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace nme::errors {

// The object itself becomes the thrown value, so its errorID and name travel with the message.
void Error::raise(std::shared_ptr<Error> error) { throw rt::Error(rt::Dynamic::fromObject(std::move(error))); }

QN_REGISTER_CLASS(Error, "nme.errors.Error", rt::Object) {
  c.ctor<std::string, int>(rt::declared, rt::declared);
  c.field("message", &Error::message);
  c.field("errorID", &Error::errorID);
  c.field("name", &Error::name);
  c.method("getStackTrace", &Error::getStackTrace);
  c.method("toString", &Error::toString);
}

}  // namespace nme::errors
