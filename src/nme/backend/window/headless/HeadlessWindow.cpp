#include "nme/backend/window/headless/HeadlessWindow.h"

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
  mapper_.map(event, pending_);
}

void HeadlessWindow::pollInput(std::vector<InputEvent>& out) {
  out.insert(out.end(), std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
  pending_.clear();
}

void HeadlessWindow::waitUntil(double time) {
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
  if (text.empty())
    clipboard_.reset();
  else
    clipboard_ = text;
}

}  // namespace nme::backend
