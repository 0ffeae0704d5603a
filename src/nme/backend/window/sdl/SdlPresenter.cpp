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

void SdlSurfacePresenter::refresh() {
  cairo_surface_t* image = compositor_.image();
  if (!window_ || !image) return;
  // Fetched every frame: a resize invalidates the previous one.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  // Cairo's RGB24 is SDL's XRGB8888 on this machine's byte order.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      cairo_image_surface_get_data(image), cairo_image_surface_get_width(image), cairo_image_surface_get_height(image),
      32, cairo_image_surface_get_stride(image), SDL_PIXELFORMAT_RGB888);
  if (!source) return;
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace nme::backend
