#pragma once

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace q3d::debug {

// Engine-wide diagnostics: with `active` on, engine parts trace what they
// build; warnings and errors go to the program's trace output, and with
// `warningsAsErrors` on a warning raises as an error does.
class Debug : public rt::Object {
  QN_OBJECT(Debug)
 public:
  Debug() = default;

  static bool active;
  static bool warningsAsErrors;

  static void trace(const rt::Dynamic& message);
  static void warning(const rt::Dynamic& message);
  // Writes "ERROR: message", then raises an nme Error with the message.
  [[noreturn]] static void error(const rt::Dynamic& message);
  static void clear() {}
  static void delimiter() {}
};

}  // namespace q3d::debug
