#pragma once

#include <SDL.h>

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
  void present(const Frame& frame) override;
  void refresh() override;
  void saveFrame(const std::string& pngPath) override { compositor_.writePng(pngPath); }
  ~SdlSurfacePresenter() override;

 private:
  SDL_Window* window_ = nullptr;
  // The compositor's image as an SDL surface, made again when the image is.
  SDL_Surface* source_ = nullptr;
  SoftwareCompositor compositor_;
};

}  // namespace nme::backend
