#pragma once

#include <functional>
#include <memory>
#include <string>

#include "nme/app/MainLoop.h"
#include "nme/app/Window.h"
#include "nme/backend/window/WindowBackend.h"
#include "rt/Dynamic.h"

namespace rt {
class ClassInfo;
}

namespace nme::app {

// The program's side of the platform: the package it declares, the one
// window it asks for and the main loop that runs it.
//
// Start-up: setPackage, then createWindow (opens the window and its stage,
// puts Lib.current on it, then calls the ready callback), then
// runMainLoop until the window closes.
class Application {
 public:
  static const rt::ClassInfo& staticClass();

  static constexpr int FULLSCREEN = backend::WindowFlags::FULLSCREEN;
  static constexpr int BORDERLESS = backend::WindowFlags::BORDERLESS;
  static constexpr int RESIZABLE = backend::WindowFlags::RESIZABLE;
  static constexpr int HARDWARE = backend::WindowFlags::HARDWARE;
  static constexpr int VSYNC = backend::WindowFlags::VSYNC;
  static constexpr int DEPTH_BUFFER = backend::WindowFlags::DEPTH_BUFFER;
  static constexpr int STENCIL_BUFFER = backend::WindowFlags::STENCIL_BUFFER;
  static constexpr int ALWAYS_ON_TOP = backend::WindowFlags::ALWAYS_ON_TOP;
  static constexpr int ORIENTATION_ANY = 9;

  static std::string company;
  static std::string file;
  static std::string packageName;
  static std::string version;
  static int orientation;

  static void setPackage(const std::string& company, const std::string& file, const std::string& packageName,
                         const std::string& version);
  static void setFixedOrientation(int orientation);

  // Opens the window (raising an error with the reason when it cannot),
  // makes its stage with the colour and frame rate, then calls onReady with
  // the window inside the loop's guard. The icon is not used on this target.
  static void createWindow(std::function<void(const WindowPtr&)> onReady, int width, int height, double frameRate,
                           int color, int flags, const std::string& title, const rt::Dynamic& icon = rt::Dynamic());
  // Runs the main loop until the window closes. Honours QN_SCREENSHOT.
  static void runMainLoop();

  // The main window and its loop; null before createWindow.
  static WindowPtr get_window();
  static MainLoop* loop();

  // Makes the window system of createWindow; the installed default unless
  // replaced (the headless driver replaces it).
  using BackendFactory = backend::WindowFactory;
  static void setBackendFactory(BackendFactory factory);

  // Seconds on the loop's clock: the window's, or the process's before it.
  static double nmeNow();
  // Closes everything createWindow made: timers, loop, window, stage.
  static void nmeShutdown();
};

}  // namespace nme::app
