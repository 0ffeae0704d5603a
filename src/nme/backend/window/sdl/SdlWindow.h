#pragma once

#include <SDL.h>

#include <memory>

#include "nme/backend/window/WindowBackend.h"
#include "nme/backend/window/sdl/SdlEventMapper.h"
#include "nme/backend/window/sdl/SdlPresenter.h"

namespace nme::backend {

class X11ClipboardReader;

// A desktop window through SDL. Opening raises an error with SDL's reason
// when there is no display or the window cannot be made.
class SdlWindow : public WindowBackend {
 public:
  explicit SdlWindow(const WindowRequest& request, std::unique_ptr<SdlPresenter> presenter = nullptr);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // SDL window flags for the platform's flags (without the presenter's).
  static Uint32 sdlFlags(int platformFlags);

  void pollInput(std::vector<InputEvent>& out) override;
  void peekInput(std::vector<InputEvent>& out) override;
  double now() override;
  void waitUntil(double time) override;
  void wake() override;
  std::optional<MutablePixelView> paintTarget(int width, int height) override {
    return presenter_->paintTarget(width, height);
  }
  void present(const Frame& frame) override;
  void saveFrame(const std::string& pngPath) override { presenter_->saveFrame(pngPath); }

  int x() const override;
  int y() const override;
  int width() const override;
  int height() const override;
  void setPosition(int x, int y) override;
  void resize(int width, int height) override;
  std::string title() const override;
  void setTitle(const std::string& title) override;
  bool active() const override;
  void close() override;

  double screenDpi() const override;
  int screenWidth() const override;
  int screenHeight() const override;

  std::optional<std::string> clipboardText() override;
  void setClipboardText(const std::string& text) override;

  SDL_Window* sdlWindow() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  std::unique_ptr<SdlPresenter> presenter_;
  SdlEventMapper mapper_;
  Uint32 wakeEvent_ = 0;
  // The window's loss from outside was handed on as its close.
  bool lossReported_ = false;
  double start_;
  X11ClipboardReader& clipboard();

  // Another program's clipboard is read apart from SDL (see the reader);
  // what this window set, SDL holds and gives back.
  std::unique_ptr<X11ClipboardReader> clipboard_;
  unsigned long ownClipboard_ = 0;
};

// Makes SDL open the windows that ask for no window system of their own.
// Calling it again changes nothing.
void installSdlWindows();

}  // namespace nme::backend
