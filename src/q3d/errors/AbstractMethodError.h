#pragma once

#include "nme/errors/Error.h"

namespace q3d::errors {

// Raised by an operation that a subclass had to provide.
class AbstractMethodError : public nme::errors::Error {
  QN_OBJECT(AbstractMethodError)
 public:
  static constexpr const char* DEFAULT_MESSAGE =
      "An abstract method was called! Either an instance of an abstract class was created, or an abstract method "
      "was not overridden by the subclass.";

  explicit AbstractMethodError(const rt::Dynamic& message = rt::Dynamic(), int id = 0)
      : Error(message.isNull() ? DEFAULT_MESSAGE : message.toString(), id) {}

  // Raises a new error with the default message.
  [[noreturn]] static void raise() { Error::raise(std::make_shared<AbstractMethodError>()); }
};

// Raised when an animation set refuses an animation.
class AnimationSetError : public nme::errors::Error {
  QN_OBJECT(AnimationSetError)
 public:
  explicit AnimationSetError(std::string message = std::string()) : Error(std::move(message)) {}
};

// Raised when a value cannot be converted to the kind asked for.
class CastError : public nme::errors::Error {
  QN_OBJECT(CastError)
 public:
  explicit CastError(std::string message = std::string()) : Error(std::move(message)) {}
};

}  // namespace q3d::errors
