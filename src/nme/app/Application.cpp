/*
 * Builds the program's single window with its stage, root clip and main loop, keeps window and
 * loop in one shared State, and takes them down again. createWindow fills the State, runMainLoop
 * needs the loop left there, and nmeShutdown clears both, after which createWindow may be called
 * again. A backend factory set beforehand decides which window system is opened.
 */
#include "nme/app/Application.h"

#include <cstdio>

#include "nme/Lib.h"
#include "nme/display3D/Compositor.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "nme/utils/Timer.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Std.h"
#include "sys/Sys.h"

namespace nme::app {
namespace {

struct State {
  WindowPtr window;
  std::unique_ptr<MainLoop> loop;
  Application::BackendFactory factory;
};

// Made on first use, so it is ready whatever the order in which static objects are initialised.
State& state() {
  static State s;
  return s;
}

// The zero of the clock that nmeNow reads while there is no window.
const double processStart = sys::Sys::stamp();

// QN_SCREENSHOT="path:frame": the composited frame after that frame number.
void applyScreenshotVariable(MainLoop& loop) {
  auto value = sys::Sys::getEnv("QN_SCREENSHOT");
  if (!value || value->empty()) return;
  // The last colon splits, so the path may hold colons itself: out:a.png:3 gives out:a.png and
  // frame 3. With no colon the frame stays null and the message below is printed.
  auto colon = value->rfind(':');
  rt::Dynamic frame = colon == std::string::npos ? rt::Dynamic() : rt::Std::parseInt(value->substr(colon + 1));
  if (colon == 0 || !frame.isInt() || frame.asInt() < 1) {
    std::fprintf(stderr, "QN_SCREENSHOT must be file:frame (frame from 1), not \"%s\"\n", value->c_str());
    return;
  }
  loop.setScreenshot(value->substr(0, colon), frame.asInt());
}

}  // namespace

std::string Application::company;
std::string Application::file;
std::string Application::packageName;
std::string Application::version;
int Application::orientation = 0;

void Application::setPackage(const std::string& company, const std::string& file, const std::string& packageName,
                             const std::string& version) {
  // The parameters hide the fields of the same names, so the class name is needed to reach the
  // fields.
  Application::company = company;
  Application::file = file;
  Application::packageName = packageName;
  Application::version = version;
}

void Application::setFixedOrientation(int orientation) { Application::orientation = orientation; }

void Application::createWindow(std::function<void(const WindowPtr&)> onReady, int width, int height,
                               double frameRate, int color, int flags, const std::string& title,
                               const rt::Dynamic& icon) {
  State& s = state();
  if (s.window) throw rt::Error("multiple windows not supported on this target");
  backend::WindowRequest request{width, height, flags, title};
  // Opened before the State changes: if this throws, there is still no window and createWindow can
  // be tried again.
  std::unique_ptr<backend::WindowBackend> backend =
      s.factory ? s.factory(request) : backend::openDefaultWindow(request);

  auto stage = std::make_shared<display::Stage>(width, height);
  // Keeps the low 24 bits: 0xFF336699 becomes 0x336699.
  stage->color = static_cast<std::uint32_t>(color) & 0xFFFFFF;
  stage->set_frameRate(frameRate);
  display::Stage::setCurrent(stage);
  display::Stage::setURLOpener([](const std::string& url) { sys::Sys::openURL(url); });
  auto window = std::make_shared<Window>(std::move(backend), stage);
  stage->window = window->self();
  auto current = std::make_shared<display::MovieClip>();
  stage->addChild(current);
  Lib::nmeSetCurrent(current);

  s.window = window;
  display3D::installGpuLayer();
  s.loop = std::make_unique<MainLoop>(window);
  applyScreenshotVariable(*s.loop);
  // Comes last, when the window, Lib's current clip and the loop can all be reached. What onReady
  // throws goes to the stage's handler.
  if (onReady) s.loop->guard([&] { onReady(window); });
}

void Application::runMainLoop() {
  if (!state().loop) throw rt::Error("No window: createWindow comes first");
  state().loop->run();
}

WindowPtr Application::get_window() { return state().window; }

// The State keeps ownership; the pointer is good until nmeShutdown.
MainLoop* Application::loop() { return state().loop.get(); }

void Application::setBackendFactory(BackendFactory factory) { state().factory = std::move(factory); }

double Application::nmeNow() {
  if (const WindowPtr& w = state().window) return w->backend().now();
  return sys::Sys::stamp() - processStart;
}

void Application::nmeShutdown() {
  State& s = state();
  utils::Timer::nmeStopAll();
  // The loop goes while its window is still there: its destructor waits for wakes under way in
  // other threads and drops the jobs left in the queue.
  s.loop.reset();
  Lib::nmeSetCurrent(nullptr);
  if (s.window) {
    // The stage and its window point at each other.
    s.window->stage->window = rt::Dynamic();
    // If another stage has been made current since, it is left in place.
    if (display::Stage::current() == s.window->stage) display::Stage::setCurrent(nullptr);
  }
  s.window.reset();
}

QN_REGISTER_CLASS(Application, "nme.app.Application", rt::Object) {
  // The window flags, read-only.
  using A = Application;
  const std::pair<const char*, int> flags[] = {
      {"FULLSCREEN", A::FULLSCREEN}, {"BORDERLESS", A::BORDERLESS},     {"RESIZABLE", A::RESIZABLE},
      {"HARDWARE", A::HARDWARE},     {"VSYNC", A::VSYNC},               {"DEPTH_BUFFER", A::DEPTH_BUFFER},
      {"STENCIL_BUFFER", A::STENCIL_BUFFER}, {"ALWAYS_ON_TOP", A::ALWAYS_ON_TOP}};
  for (auto [name, value] : flags) {
    rt::Member m;
    m.name = name;
    m.isStatic = true;
    // Captured by value, as the flags array is gone once registration returns.
    m.get = [v = value](rt::Object*) { return rt::Dynamic(v); };
    c.info().add(std::move(m));
  }
  c.staticField("company", &Application::company);
  c.staticField("file", &Application::file);
  c.staticField("packageName", &Application::packageName);
  c.staticField("version", &Application::version);
  c.staticMethod("setPackage", &Application::setPackage);
  c.staticMethod("setFixedOrientation", &Application::setFixedOrientation);
  c.staticProp("window", &Application::get_window);
}

}  // namespace nme::app
