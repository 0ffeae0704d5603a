#pragma once

#include <memory>
#include <string>

#include "rt/Object.h"

namespace nme::errors {

// An error object with a message and a numeric id; its text is the
// message. Raised as the value of an rt::Error (see raise).
class Error : public rt::Object {
  QN_OBJECT(Error)
 public:
  explicit Error(std::string message = std::string(), int id = 0) : message(std::move(message)), errorID(id) {}

  std::string toString() const override { return message; }
  std::string getStackTrace() const { return std::string(); }

  // Throws the object as an rt::Error whose value it is.
  [[noreturn]] static void raise(std::shared_ptr<Error> error);

  std::string message;
  int errorID;
  std::string name = "Error";
};

}  // namespace nme::errors
