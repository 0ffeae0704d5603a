/*
 * Holds the main window's root clip behind a mutex and passes the other calls on to Application,
 * Sys and MainLoop. Application sets the clip in createWindow and clears it at shutdown.
 */
#include "nme/Lib.h"

#include <cstdint>
#include <mutex>

#include "nme/app/Application.h"
#include "nme/display/MovieClip.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "sys/Sys.h"

namespace nme {
namespace {

std::mutex currentMutex;
std::shared_ptr<display::MovieClip> currentClip;

}  // namespace

std::shared_ptr<display::MovieClip> Lib::get_current() {
  std::lock_guard lock(currentMutex);
  return currentClip;
}

void Lib::nmeSetCurrent(std::shared_ptr<display::MovieClip> current) {
  std::lock_guard lock(currentMutex);
  currentClip = std::move(current);
}

int Lib::getTimer() {
  // Cuts to whole milliseconds and keeps the low 32 bits, so the value wraps: 2147483.648 seconds
  // gives -2147483648. Converting an out-of-range double straight to 32 bits would be undefined.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(app::Application::nmeNow() * 1000)));
}

void Lib::getURL(const rt::Dynamic& request, const std::optional<std::string>& target) {
  if (request.isNull()) rt::throwNullReference();
  // Read by name, so any object with a string url will do; without one the error is the same as
  // for null.
  rt::Dynamic url = rt::Reflect::field(request, "url");
  if (!url.isString()) rt::throwNullReference();
  sys::Sys::openURL(url.asString());
}

void Lib::postUICallback(std::function<void()> job) { app::MainLoop::post(std::move(job)); }

rt::Dynamic Lib::createSecondaryWindow(int, int, const std::string&, int, int, double, const rt::Dynamic&) {
  throw rt::Error("multiple windows not supported on this target");
}

QN_REGISTER_CLASS(Lib, "nme.Lib", rt::Object) {
  c.staticProp("current", &Lib::get_current);
  c.staticMethod("getTimer", &Lib::getTimer);
  c.staticMethod("getURL", &Lib::getURL);
  c.staticMethod("createSecondaryWindow", &Lib::createSecondaryWindow);
}

}  // namespace nme
