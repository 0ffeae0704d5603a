#include "nme/backend/window/sdl/SdlPresenter.h"

#include <cairo.h>

namespace nme::backend {

void SdlSurfacePresenter::present(const Frame& frame) {
  if (!window_) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  compositor_.composite(frame, w, h);
  refresh();
}

SdlSurfacePresenter::~SdlSurfacePresenter() {
  if (source_) SDL_FreeSurface(source_);
}

void SdlSurfacePresenter::refresh() {
  cairo_surface_t* image = compositor_.image();
  if (!window_ || !image) return;
  // Fetched every frame: a resize invalidates the previous one.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  unsigned char* data = cairo_image_surface_get_data(image);
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  int stride = cairo_image_surface_get_stride(image);
  if (source_ && (source_->pixels != data || source_->w != w || source_->h != h || source_->pitch != stride)) {
    SDL_FreeSurface(source_);
    source_ = nullptr;
  }
  if (!source_) {
    // Cairo's RGB24 is SDL's XRGB8888 on this machine's byte order.
    source_ = SDL_CreateRGBSurfaceWithFormatFrom(data, w, h, 32, stride, SDL_PIXELFORMAT_RGB888);
    if (!source_) return;
    SDL_SetSurfaceBlendMode(source_, SDL_BLENDMODE_NONE);
  }
  SDL_BlitSurface(source_, nullptr, target, nullptr);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace nme::backend
