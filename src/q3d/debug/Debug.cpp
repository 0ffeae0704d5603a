#include "q3d/debug/Debug.h"

#include <memory>

#include "nme/errors/Error.h"
#include "rt/Bind.h"
#include "rt/Trace.h"

namespace q3d::debug {

bool Debug::active = false;
bool Debug::warningsAsErrors = false;

namespace {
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
  if (warningsAsErrors) error(message);
  rt::trace(rt::Dynamic("WARNING: " + message.toString()), where("warning", 28));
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
