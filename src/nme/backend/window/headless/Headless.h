#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "nme/app/Window.h"

namespace nme::display {
class Stage;
}

namespace nme::backend {

class HeadlessWindow;

// The program's main window without a display, for tests: the stage runs
// on a HeadlessWindow, the test steps the loop frame by frame on the
// virtual clock and injects input as SDL events, which reach the stage
// through the SDL mapping at the next pass. One at a time.
class Headless {
 public:
  explicit Headless(int width = 800, int height = 600, double frameRate = 60, int color = 0xFFFFFF,
                    std::function<void(const app::WindowPtr&)> onReady = nullptr);
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // Runs the loop until n more frames were drawn (timers and jobs between
  // them run at their own times).
  void stepFrames(int n = 1);
  // Seconds on the virtual clock.
  double time() const;

  void inject(const SDL_Event& event);
  // Modifiers held come from the key events injected before.
  void mouseMove(double x, double y);
  void mouseDown(double x, double y, Uint8 button = SDL_BUTTON_LEFT);
  void mouseUp(double x, double y, Uint8 button = SDL_BUTTON_LEFT);
  void click(double x, double y, Uint8 button = SDL_BUTTON_LEFT);
  // Lines at the pointer, positive away from the user.
  void wheel(int lines);
  void keyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE);
  void keyUp(SDL_Keycode key, Uint16 mod = KMOD_NONE);
  void pressKey(SDL_Keycode key, Uint16 mod = KMOD_NONE);
  // UTF-8 text as the text-input events of a keyboard deliver it.
  void typeText(const std::string& text);
  void focus(bool gained);

  // Writes the last frame, composited, as PNG.
  void capture(const std::string& pngPath);

  const app::WindowPtr& window() const { return window_; }
  std::shared_ptr<display::Stage> stage() const;
  HeadlessWindow& backend() const { return *backend_; }

 private:
  void mouseButton(Uint32 type, double x, double y, Uint8 button);
  void key(Uint32 type, SDL_Keycode key, Uint16 mod);

  app::WindowPtr window_;
  HeadlessWindow* backend_ = nullptr;
};

}  // namespace nme::backend
