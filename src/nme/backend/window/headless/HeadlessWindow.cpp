/*
 * Turns simulated user and window actions into SDL events and passes each one through inject,
 * which updates the window's own state and lets the SDL mapper append records to a pending queue.
 * pollInput empties that queue, while peekInput leaves it as it is. Size and focus change as soon
 * as an event is injected, so the getters can be ahead of the records a caller has read.
 */
#include "nme/backend/window/headless/HeadlessWindow.h"

#include <cstring>

#include "rt/Utf8.h"

namespace nme::backend {

HeadlessWindow::HeadlessWindow(const WindowRequest& request)
    : width_(request.width), height_(request.height), title_(request.title) {}

void HeadlessWindow::inject(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT) {
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) active_ = true;
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) active_ = false;
    if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      width_ = event.window.data1;
      height_ = event.window.data2;
    }
  }
  // One event may add several records or none: a focus gain adds FocusIn and Activate, a wheel
  // event of 0 notches adds nothing.
  mapper_.map(event, pending_);
}

void HeadlessWindow::mouseMove(double x, double y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // The cast drops the fraction, so 10.9 arrives as 10.
  e.motion.x = static_cast<Sint32>(x);
  e.motion.y = static_cast<Sint32>(y);
  inject(e);
}

void HeadlessWindow::mouseButton(bool down, double x, double y, int button) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  // Numbers other than 1 and 2 count as the left button.
  e.button.button = button == 1 ? SDL_BUTTON_MIDDLE : button == 2 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<Sint32>(x);
  e.button.y = static_cast<Sint32>(y);
  inject(e);
}

void HeadlessWindow::wheel(int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  inject(e);
}

void HeadlessWindow::key(bool down, int keyCode, int modifiers) {
  // The mapper keeps these modifiers for later mouse, wheel and text events, so a held Shift lasts
  // until a key event without it or a focus loss.
  Uint16 mod = KMOD_NONE;
  if (modifiers & KeyModifiers::SHIFT) mod |= KMOD_LSHIFT;
  if (modifiers & KeyModifiers::CONTROL) mod |= KMOD_LCTRL;
  if (modifiers & KeyModifiers::ALT) mod |= KMOD_LALT;
  if (modifiers & KeyModifiers::COMMAND) mod |= KMOD_LGUI;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  // A code without an SDL key becomes SDLK_UNKNOWN; the event is still queued, with key code 0.
  e.key.keysym.sym = SdlEventMapper::sdlKey(keyCode);
  e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
  e.key.keysym.mod = mod;
  inject(e);
}

void HeadlessWindow::typeText(const std::string& text) {
  // SDL hands text over in pieces that fit its event, whole characters each.
  constexpr std::size_t room = sizeof(SDL_TextInputEvent::text) - 1;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size()) {
      std::uint32_t code;
      std::size_t len = rt::Utf8::decodeAt(text, end, code);
      // The byte kept back leaves a terminating zero, since the mapper reads the text as a C
      // string. With room for 31 bytes, 40 ASCII letters go out as 31 and 9.
      if (end + len - pos > room) break;
      end += len;
    }
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, text.data() + pos, end - pos);
    inject(e);
    pos = end;
  }
}

void HeadlessWindow::focus(bool gained) { windowEvent(gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST); }

void HeadlessWindow::quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  inject(e);
}

void HeadlessWindow::pollInput(std::vector<InputEvent>& out) {
  out.insert(out.end(), std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
  // The moved-from records are still in the queue and must go before the next poll.
  pending_.clear();
}

void HeadlessWindow::peekInput(std::vector<InputEvent>& out) { out.insert(out.end(), pending_.begin(), pending_.end()); }

void HeadlessWindow::waitUntil(double time) {
  // A time already past leaves the clock alone, so now() never runs backwards.
  if (time > time_) time_ = time;
}

void HeadlessWindow::present(const Frame& frame) { compositor_.composite(frame, width_, height_); }

void HeadlessWindow::windowEvent(Uint8 kind, int data1, int data2) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = kind;
  event.window.data1 = data1;
  event.window.data2 = data2;
  inject(event);
}

void HeadlessWindow::setPosition(int x, int y) {
  x_ = x;
  y_ = y;
}

// As a window system would, a new size arrives as an event.
void HeadlessWindow::resize(int width, int height) { windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, width, height); }

void HeadlessWindow::close() { windowEvent(SDL_WINDOWEVENT_CLOSE); }

void HeadlessWindow::setClipboardText(const std::string& text) {
  // Empty text counts as no text, so clipboardText then returns nullopt.
  if (text.empty())
    clipboard_.reset();
  else
    clipboard_ = text;
}

}  // namespace nme::backend
