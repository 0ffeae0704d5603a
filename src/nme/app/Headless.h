#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "nme/app/Window.h"
#include "nme/backend/Input.h"

namespace nme::backend {
class HeadlessWindow;
}
namespace nme::display {
class Stage;
}

namespace nme::app {

// The program's main window without a display, for tests: the stage runs
// on a headless window, the test steps the loop frame by frame on the
// virtual clock and gives input in the platform's terms (key codes of
// nme.ui.Keyboard), which reaches the stage at the next pass. One at a time.
class Headless {
 public:
  // Modifier keys held with a key, combined with |.
  static constexpr int SHIFT = backend::KeyModifiers::SHIFT;
  static constexpr int CONTROL = backend::KeyModifiers::CONTROL;
  static constexpr int ALT = backend::KeyModifiers::ALT;
  static constexpr int COMMAND = backend::KeyModifiers::COMMAND;
  // Mouse buttons.
  static constexpr int LEFT_BUTTON = 0;
  static constexpr int MIDDLE_BUTTON = 1;
  static constexpr int RIGHT_BUTTON = 2;

  explicit Headless(int width = 800, int height = 600, double frameRate = 60, int color = 0xFFFFFF,
                    std::function<void(const WindowPtr&)> onReady = nullptr);
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // Runs the loop until n more frames passed (timers and jobs between them
  // run at their own times).
  void stepFrames(int n = 1);
  // Runs the loop as a window runs it, frames coming only while something
  // wants them, for that many seconds of the virtual clock.
  void runFor(double seconds);
  // Seconds on the virtual clock.
  double time() const;

  // Modifiers held come from the key events given before.
  void mouseMove(double x, double y);
  void mouseDown(double x, double y, int button = LEFT_BUTTON);
  void mouseUp(double x, double y, int button = LEFT_BUTTON);
  void click(double x, double y, int button = LEFT_BUTTON);
  // Notches of the wheel at the pointer, positive away from the user (each
  // a delta of three lines).
  void wheel(int notches);
  void keyDown(int keyCode, int modifiers = 0);
  void keyUp(int keyCode, int modifiers = 0);
  void pressKey(int keyCode, int modifiers = 0);
  // The key and modifiers that type an ASCII character on a US keyboard
  // (key 0 for characters no key types).
  static std::pair<int, int> keyOf(char c);
  // UTF-8 text as the text-input events of a keyboard deliver it.
  void typeText(const std::string& text);
  void focus(bool gained);
  // The window system asks the program to quit.
  void quit();

  // Writes the last frame, composited, as PNG.
  void capture(const std::string& pngPath);

  const WindowPtr& window() const { return window_; }
  std::shared_ptr<display::Stage> stage() const;
  backend::HeadlessWindow& backend() const { return *backend_; }

 private:
  WindowPtr window_;
  backend::HeadlessWindow* backend_ = nullptr;
};

}  // namespace nme::app
