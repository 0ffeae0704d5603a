/*
 * Runs the program on a headless window by giving Application a factory for the length of one
 * createWindow call, then drives time through the main loop and input through the window backend.
 * A test gives input first and then steps the loop, which delivers it. The destructor shuts down
 * the whole Application.
 */
#include "nme/app/Headless.h"

#include <cstring>

#include "nme/app/Application.h"
#include "nme/backend/window/headless/HeadlessWindow.h"
#include "nme/display/Stage.h"
#include "nme/ui/Keyboard.h"

namespace nme::app {

Headless::Headless(int width, int height, double frameRate, int color, std::function<void(const WindowPtr&)> onReady) {
  Application::setBackendFactory([this](const backend::WindowRequest& request) {
    auto w = std::make_unique<backend::HeadlessWindow>(request);
    // A plain pointer: the window owns the backend, and window_ keeps the window alive as long as
    // this object.
    backend_ = w.get();
    return w;
  });
  try {
    Application::createWindow(std::move(onReady), width, height, frameRate, color, 0, "Headless");
  } catch (...) {
    // The factory captures this, so it is taken out on failure as on success; a later createWindow
    // could otherwise call into a Headless that is gone.
    Application::setBackendFactory(nullptr);
    throw;
  }
  Application::setBackendFactory(nullptr);
  window_ = Application::get_window();
}

Headless::~Headless() { Application::nmeShutdown(); }

void Headless::stepFrames(int n) { Application::loop()->runFrames(n); }
// runUntil takes a point on the clock: at 2.0, runFor(0.5) runs to 2.5.
void Headless::runFor(double seconds) { Application::loop()->runUntil(time() + seconds); }

double Headless::time() const { return backend_->now(); }

std::shared_ptr<display::Stage> Headless::stage() const { return window_->stage; }

void Headless::mouseMove(double x, double y) { backend_->mouseMove(x, y); }

void Headless::mouseDown(double x, double y, int button) { backend_->mouseButton(true, x, y, button); }

void Headless::mouseUp(double x, double y, int button) { backend_->mouseButton(false, x, y, button); }

// Leaves no pass of the loop between press and release; to look at the pressed state, call
// mouseDown and mouseUp with a step between.
void Headless::click(double x, double y, int button) {
  mouseMove(x, y);
  mouseDown(x, y, button);
  mouseUp(x, y, button);
}

void Headless::wheel(int notches) { backend_->wheel(notches); }

void Headless::keyDown(int keyCode, int modifiers) { backend_->key(true, keyCode, modifiers); }

void Headless::keyUp(int keyCode, int modifiers) { backend_->key(false, keyCode, modifiers); }

void Headless::pressKey(int keyCode, int modifiers) {
  keyDown(keyCode, modifiers);
  keyUp(keyCode, modifiers);
}

std::pair<int, int> Headless::keyOf(char c) {
  using K = ui::Keyboard;
  // The punctuation keys, then what each types with Shift.
  static constexpr const char* PLAIN = "-=[]\\;',./`";
  static constexpr const char* SHIFTED = "_+{}|:\"<>?~";
  static constexpr int KEYS[] = {K::MINUS,     K::EQUAL, K::LEFTBRACKET, K::RIGHTBRACKET, K::BACKSLASH, K::SEMICOLON,
                                 K::QUOTE,     K::COMMA, K::PERIOD,      K::SLASH,        K::BACKQUOTE};
  static constexpr const char* SHIFTED_DIGITS = ")!@#$%^&*(";
  if (c >= 'a' && c <= 'z') return {K::A + (c - 'a'), 0};
  // Capitals and digits use their own ASCII code as the key code.
  if (c >= 'A' && c <= 'Z') return {c, SHIFT};
  if (c >= '0' && c <= '9') return {c, 0};
  switch (c) {
    case ' ': return {K::SPACE, 0};
    case '\n': return {K::ENTER, 0};
    case '\t': return {K::TAB, 0};
    case '\b': return {K::BACKSPACE, 0};
    default: break;
  }
  // strchr also finds the closing zero, so a null character would match at index 11, one past the
  // end of KEYS.
  if (c == 0) return {0, 0};
  if (const char* at = std::strchr(PLAIN, c)) return {KEYS[at - PLAIN], 0};
  // Both strings follow the order of KEYS: the colon is at 5, as the semicolon is, so it gives
  // SEMICOLON with Shift.
  if (const char* at = std::strchr(SHIFTED, c)) return {KEYS[at - SHIFTED], SHIFT};
  // The position is the digit: the percent sign is at 5.
  if (const char* at = std::strchr(SHIFTED_DIGITS, c)) return {K::NUMBER_0 + (at - SHIFTED_DIGITS), SHIFT};
  return {0, 0};
}

void Headless::typeText(const std::string& text) { backend_->typeText(text); }

void Headless::focus(bool gained) { backend_->focus(gained); }

void Headless::quit() { backend_->quit(); }

void Headless::capture(const std::string& pngPath) { backend_->saveFrame(pngPath); }

}  // namespace nme::app
