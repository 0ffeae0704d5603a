/*
 * Runs the application on a HeadlessWindow and drives it from a test. The constructor lends the
 * application a factory just long enough to create the window, keeping a plain pointer to the back
 * end it made. After that the input helpers build SDL events and pass them through inject to that
 * back end, stepFrames runs the loop, and the destructor shuts the application down.
 */
#include "nme/backend/window/headless/Headless.h"

#include <cstring>

#include "nme/app/Application.h"
#include "nme/backend/window/headless/HeadlessWindow.h"
#include "nme/display/Stage.h"
#include "rt/Error.h"
#include "rt/Utf8.h"

namespace nme::backend {

Headless::Headless(int width, int height, double frameRate, int color,
                   std::function<void(const app::WindowPtr&)> onReady) {
  app::Application::setBackendFactory([this](const WindowRequest& request) {
    auto w = std::make_unique<HeadlessWindow>(request);
    // Ownership leaves with the return; backend_ only observes the window.
    backend_ = w.get();
    return w;
  });
  try {
    app::Application::createWindow(std::move(onReady), width, height, frameRate, color, 0, "Headless");
  } catch (...) {
    // The factory captures this, and no destructor runs when a constructor throws, so it has to be
    // taken out here before the object is gone.
    app::Application::setBackendFactory(nullptr);
    throw;
  }
  app::Application::setBackendFactory(nullptr);
  window_ = app::Application::get_window();
}

Headless::~Headless() { app::Application::nmeShutdown(); }

void Headless::stepFrames(int n) { app::Application::loop()->runFrames(n); }

double Headless::time() const { return backend_->now(); }

std::shared_ptr<display::Stage> Headless::stage() const { return window_->stage; }

void Headless::inject(const SDL_Event& event) { backend_->inject(event); }

void Headless::mouseMove(double x, double y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // The cast drops the fraction: 10.9 becomes 10.
  e.motion.x = static_cast<Sint32>(x);
  e.motion.y = static_cast<Sint32>(y);
  inject(e);
}

void Headless::mouseButton(Uint32 type, double x, double y, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<Sint32>(x);
  e.button.y = static_cast<Sint32>(y);
  inject(e);
}

void Headless::mouseDown(double x, double y, Uint8 button) { mouseButton(SDL_MOUSEBUTTONDOWN, x, y, button); }

void Headless::mouseUp(double x, double y, Uint8 button) { mouseButton(SDL_MOUSEBUTTONUP, x, y, button); }

void Headless::click(double x, double y, Uint8 button) {
  mouseMove(x, y);
  mouseDown(x, y, button);
  mouseUp(x, y, button);
}

void Headless::wheel(int lines) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = lines;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  inject(e);
}

void Headless::key(Uint32 type, SDL_Keycode key, Uint16 mod) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  // The scancode is looked up from the keycode through SDL's current key layout, so both fields
  // describe the same key.
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  e.key.keysym.mod = mod;
  inject(e);
}

void Headless::keyDown(SDL_Keycode k, Uint16 mod) { key(SDL_KEYDOWN, k, mod); }

void Headless::keyUp(SDL_Keycode k, Uint16 mod) { key(SDL_KEYUP, k, mod); }

void Headless::pressKey(SDL_Keycode k, Uint16 mod) {
  keyDown(k, mod);
  keyUp(k, mod);
}

void Headless::typeText(const std::string& text) {
  // SDL hands text over in pieces that fit its event, whole characters each.
  constexpr std::size_t room = sizeof(SDL_TextInputEvent::text) - 1;
  std::size_t pos = 0;
  // Each pass sends one event; empty text sends none.
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size()) {
      std::uint32_t code;
      std::size_t len = rt::Utf8::decodeAt(text, end, code);
      // Stops before a character that would not fit whole. With room for 31 bytes, 40 ASCII
      // letters go as 31 and 9, while a two-byte character starting at byte 30 moves to the next
      // event.
      if (end + len - pos > room) break;
      end += len;
    }
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event was zeroed and at most room bytes are copied, so the text stays null-terminated.
    std::memcpy(e.text.text, text.data() + pos, end - pos);
    inject(e);
    pos = end;
  }
}

void Headless::focus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  inject(e);
}

void Headless::capture(const std::string& pngPath) { backend_->saveFrame(pngPath); }

}  // namespace nme::backend
