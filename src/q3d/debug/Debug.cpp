/*
 * Sends engine diagnostics to the trace output or, for warnings, to an installed console. A
 * warning turns into an error when the flag asks for it; otherwise it takes a copy of the console
 * under the lock and calls it after the lock is released. Traces and errors go past the console.
 * The console slot has one owner at a time, and setting a new one replaces the old.
 */
#include "q3d/debug/Debug.h"

#include <memory>
#include <mutex>

#include "nme/errors/Error.h"
#include "rt/Bind.h"
#include "rt/Trace.h"

namespace q3d::debug {

bool Debug::active = false;
bool Debug::warningsAsErrors = false;

namespace {
// Set and used on the main thread; a session that ends on another thread
// only looks whether it is the owner.
struct ConsoleSlot {
  std::mutex mutex;
  const void* owner = nullptr;
  Debug::Console console;
};

// Built on first use, which the language makes thread-safe, so code that runs during static
// initialisation also finds it ready.
ConsoleSlot& debugConsole() {
  static ConsoleSlot slot;
  return slot;
}

rt::PosInfos where(const char* method, int line) {
  rt::PosInfos pos;
  pos.fileName = "Debug";
  pos.className = "q3d.debug.Debug";
  pos.methodName = method;
  pos.lineNumber = line;
  return pos;
}
}  // namespace

void Debug::trace(const rt::Dynamic& message) {
  if (active) rt::trace(message, where("trace", 20));
}

void Debug::warning(const rt::Dynamic& message) {
  // error does not return, so with the flag on nothing below runs and the console gets no line.
  if (warningsAsErrors) error(message);
  const rt::Dynamic line("WARNING: " + message.toString());
  const rt::PosInfos pos = where("warning", 28);
  Console show;
  {
    // A copy: the console may end its session, and take itself away.
    auto& slot = debugConsole();
    std::lock_guard lock(slot.mutex);
    show = slot.console;
  }
  if (show)
    show(line, pos);
  else
    rt::trace(line, pos);
}

void Debug::setConsole(const void* owner, Console sink) {
  auto& slot = debugConsole();
  std::lock_guard lock(slot.mutex);
  slot.owner = owner;
  slot.console = std::move(sink);
}

void Debug::clearConsole(const void* owner) {
  auto& slot = debugConsole();
  Console gone;  // released outside the lock
  std::lock_guard lock(slot.mutex);
  // A session that has been replaced in the meantime finds another owner here and leaves the newer
  // console in place.
  if (slot.owner != owner) return;
  slot.owner = nullptr;
  gone = std::move(slot.console);
  // A moved-from std::function has an unspecified state, so it is emptied by hand for the test in
  // warning.
  slot.console = nullptr;
}

void Debug::error(const rt::Dynamic& message) {
  const std::string text = message.toString();
  rt::trace(rt::Dynamic("ERROR: " + text), where("error", 32));
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>(text, 0));
}

QN_REGISTER_CLASS(Debug, "q3d.debug.Debug", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.staticField("active", &Debug::active);
  c.staticField("warningsAsErrors", &Debug::warningsAsErrors);
  c.staticFn("trace", 1, [](rt::DynamicArgs a) {
    Debug::trace(rt::arg(a, 0));
    return rt::Dynamic();
  });
  c.staticFn("warning", 1, [](rt::DynamicArgs a) {
    Debug::warning(rt::arg(a, 0));
    return rt::Dynamic();
  });
  c.staticFn("error", 1, [](rt::DynamicArgs a) -> rt::Dynamic { Debug::error(rt::arg(a, 0)); });
  c.staticFn("clear", 0, [](rt::DynamicArgs) { return rt::Dynamic(); });
  c.staticFn("delimiter", 0, [](rt::DynamicArgs) { return rt::Dynamic(); });
}

}  // namespace q3d::debug
