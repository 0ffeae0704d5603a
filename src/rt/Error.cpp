/*
 * Turns failures into values and back: the constructors pair a value with its text, and errorValue
 * recovers a value from whatever was caught.
 */
#include "rt/Error.h"

#include <new>
#include <string>

namespace rt {

Error::Error(std::string message) : value_(message), text_(std::move(message)) {}

// value_ is declared before text_ and so initialized first; the text must come from the member, as
// the parameter is already moved from.
Error::Error(Dynamic value) : value_(std::move(value)), text_(value_.toString()) {}

Dynamic errorValue(const std::exception& e) {
  if (auto* error = dynamic_cast<const Error*>(&e)) return error->value();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return Dynamic(OUT_OF_MEMORY);
  return Dynamic(e.what());
}

Dynamic errorValue(std::exception_ptr error, const char* unknown) {
  try {
    // Rethrowing is how the held type is found; error must not be null.
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return errorValue(e);
  } catch (...) {
    return Dynamic(unknown);
  }
}

void throwOutOfMemory(std::size_t bytes) {
  throw Error(std::string(OUT_OF_MEMORY) + " (" + std::to_string(bytes) + " bytes asked for)");
}

void throwNullReference() { throw Error(std::string(NULL_OBJECT_REFERENCE)); }

void throwInvalidCast() { throw Error(std::string(INVALID_CAST)); }

}  // namespace rt
