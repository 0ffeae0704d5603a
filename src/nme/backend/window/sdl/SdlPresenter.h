#pragma once

#include <SDL.h>

#include <optional>
#include <string>

#include "nme/backend/window/SoftwareCompositor.h"
#include "nme/backend/window/WindowBackend.h"

namespace nme::backend {

// How an SDL window shows a frame. The GPU layer brings its own presenter
// (an OpenGL window that draws the GPU layer, then the 2D surface over it).
class SdlPresenter {
 public:
  virtual ~SdlPresenter() = default;
  // Extra SDL window flags the presenter needs (SDL_WINDOW_OPENGL, say).
  virtual Uint32 windowFlags(int platformFlags) const = 0;
  // Called once the window exists; raises an error when it cannot draw there.
  virtual void attach(SDL_Window* window, int platformFlags) = 0;
  // Pixels a frame may be painted straight into (WindowBackend::paintTarget).
  virtual std::optional<MutablePixelView> paintTarget(int width, int height) { return std::nullopt; }
  virtual void present(const Frame& frame) = 0;
  // Shows the last presented frame again (the window system lost what it showed).
  virtual void refresh() = 0;
  virtual void saveFrame(const std::string& pngPath) = 0;
};

// Composites in memory and copies the result to the window surface.
class SdlSurfacePresenter : public SdlPresenter {
 public:
  Uint32 windowFlags(int) const override { return 0; }
  void attach(SDL_Window* window, int) override { window_ = window; }
  // The window surface, when it is of that size and holds 32-bit XRGB words.
  std::optional<MutablePixelView> paintTarget(int width, int height) override;
  void present(const Frame& frame) override;
  void refresh() override;
  void saveFrame(const std::string& pngPath) override;
  ~SdlSurfacePresenter() override;

 private:
  SDL_Window* window_ = nullptr;
  // What is copied into the window surface, as an SDL surface: the
  // compositor's image, or the last frame itself when it was opaque and
  // covered the window. Made again when the pixels move.
  SDL_Surface* source_ = nullptr;
  SoftwareCompositor compositor_;
  // The last frame, its window's size then, and how it reached the window:
  // as it stands (direct_), and painted in the window surface itself
  // (inPlace_), so that nothing is copied.
  Frame shown_;
  int shownWidth_ = 0;
  int shownHeight_ = 0;
  bool direct_ = false;
  bool inPlace_ = false;
};

}  // namespace nme::backend
