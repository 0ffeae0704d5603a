#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "nme/backend/window/SoftwareCompositor.h"
#include "nme/backend/window/WindowBackend.h"
#include "nme/backend/window/sdl/SdlEventMapper.h"

namespace nme::backend {

// A window without a display, for tests. Its clock is virtual: it starts
// at 0 and moves only when the loop waits, straight to the time it waits
// for, so frames and timers keep exact cadence however fast the test runs.
// Input given in the platform's terms becomes the SDL events a window system
// would send, and goes through the SDL mapping the real window uses.
class HeadlessWindow : public WindowBackend {
 public:
  explicit HeadlessWindow(const WindowRequest& request);

  // Queues one SDL event as if the window system had sent it.
  void inject(const SDL_Event& event);

  void mouseMove(double x, double y);
  // button: 0 left, 1 middle, 2 right.
  void mouseButton(bool down, double x, double y, int button);
  // Notches of the wheel at the pointer, positive away from the user (each
  // a delta of three lines).
  void wheel(int notches);
  // keyCode: the platform's key code; modifiers: KeyModifiers held.
  void key(bool down, int keyCode, int modifiers);
  // UTF-8 text as the text-input events of a keyboard deliver it.
  void typeText(const std::string& text);
  void focus(bool gained);
  // The window system asks the program to quit.
  void quit();

  void pollInput(std::vector<InputEvent>& out) override;
  void peekInput(std::vector<InputEvent>& out) override;
  double now() override { return time_; }
  void waitUntil(double time) override;
  void wake() override {}
  void present(const Frame& frame) override;
  void saveFrame(const std::string& pngPath) override { compositor_.writePng(pngPath); }
  // The last presented frame, composited; null before the first.
  cairo_surface_t* lastFrame() const { return compositor_.image(); }

  int x() const override { return x_; }
  int y() const override { return y_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  void setPosition(int x, int y) override;
  void resize(int width, int height) override;
  std::string title() const override { return title_; }
  void setTitle(const std::string& title) override { title_ = title; }
  bool active() const override { return active_; }
  void close() override;

  double screenDpi() const override { return 72; }
  int screenWidth() const override { return 1920; }
  int screenHeight() const override { return 1080; }

  std::optional<std::string> clipboardText() override { return clipboard_; }
  void setClipboardText(const std::string& text) override;

 private:
  void windowEvent(Uint8 kind, int data1 = 0, int data2 = 0);

  SdlEventMapper mapper_;
  std::vector<InputEvent> pending_;
  SoftwareCompositor compositor_;
  double time_ = 0;
  int x_ = 0, y_ = 0, width_, height_;
  std::string title_;
  bool active_ = true;
  std::optional<std::string> clipboard_;
};

}  // namespace nme::backend
