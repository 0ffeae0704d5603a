#pragma once

// Small helpers that several of the screens' files use alike.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "env/Env.h"
#include "nme/events/KeyboardEvent.h"
#include "rt/Error.h"
#include "rt/Function.h"

namespace view {

// A press held this long (milliseconds) on a list row is a long press.
inline constexpr int LONG_PRESS_MS = 1000;

// A length in millimetres, in the screen's pixels.
inline double mm(double v) { return env::Env::mmToPixels(v); }

// Command, Ctrl or Control held: the key is a command, not typing.
inline bool isCommand(const nme::events::KeyboardEvent& e) { return e.commandKey || e.ctrlKey || e.controlKey; }

// The text of a caught error: a thrown value as its string, any other
// exception's what().
inline std::string errorText(const std::exception& e) {
  if (auto* error = dynamic_cast<const rt::Error*>(&e)) return error->value().toString();
  return e.what();
}

// A function of the given arity that calls f and ignores its arguments.
inline rt::Dynamic ignoringArgs(std::function<void()> f, int arity) {
  return rt::makeFunction(
      [f = std::move(f)](rt::DynamicArgs) {
        f();
        return rt::Dynamic();
      },
      arity);
}

// An event listener that calls f and ignores the event.
inline rt::Dynamic listener(std::function<void()> f) { return ignoringArgs(std::move(f), 1); }

// A function of no arguments that calls f.
inline rt::Dynamic noArgs(std::function<void()> f) { return ignoringArgs(std::move(f), 0); }

// The text with each CR LF made a plain LF.
inline std::string withoutCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace view
