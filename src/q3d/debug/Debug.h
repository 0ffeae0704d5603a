#pragma once

#include <functional>

#include "rt/Dynamic.h"
#include "rt/Object.h"
#include "rt/Trace.h"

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

  // Where the user of a script reads the engine's warnings in place of the
  // trace output, as a script's own lines go to its console: the session
  // that drives the engine installs its console (main thread), and only
  // that session takes it away again.
  using Console = std::function<void(const rt::Dynamic& line, const rt::PosInfos& pos)>;
  static void setConsole(const void* owner, Console console);
  static void clearConsole(const void* owner);
};

}  // namespace q3d::debug
