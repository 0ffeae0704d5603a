#include "rt/Error.h"

namespace rt {

Error::Error(std::string message) : value_(message), text_(std::move(message)) {}

Error::Error(Dynamic value) : value_(std::move(value)), text_(value_.toString()) {}

void throwNullReference() { throw Error(std::string(NULL_OBJECT_REFERENCE)); }

void throwInvalidCast() { throw Error(std::string(INVALID_CAST)); }

}  // namespace rt
