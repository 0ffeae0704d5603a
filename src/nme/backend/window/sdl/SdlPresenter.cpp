#include "nme/backend/window/sdl/SdlPresenter.h"

#include <cairo.h>

namespace nme::backend {

std::optional<MutablePixelView> SdlSurfacePresenter::paintTarget(int width, int height) {
  if (!window_) return std::nullopt;
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target || target->w != width || target->h != height || SDL_MUSTLOCK(target) ||
      (target->format->format != SDL_PIXELFORMAT_RGB888 && target->format->format != SDL_PIXELFORMAT_ARGB8888))
    return std::nullopt;
  return MutablePixelView{static_cast<std::uint32_t*>(target->pixels), target->pitch, width, height};
}

void SdlSurfacePresenter::present(const Frame& frame) {
  if (!window_) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // An opaque frame that covers the window goes to it as it stands: the
  // compositor's copy of it is made only when a screenshot asks.
  shown_ = frame;
  shownWidth_ = w;
  shownHeight_ = h;
  direct_ = frame.opaque && frame.pixels.data && frame.pixels.width >= w && frame.pixels.height >= h;
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  inPlace_ = target && frame.pixels.data == target->pixels;
  if (!direct_) compositor_.composite(frame, w, h);
  refresh();
}

SdlSurfacePresenter::~SdlSurfacePresenter() {
  if (source_) SDL_FreeSurface(source_);
}

void SdlSurfacePresenter::saveFrame(const std::string& pngPath) {
  if (direct_) compositor_.composite(shown_, shownWidth_, shownHeight_);
  compositor_.writePng(pngPath);
}

void SdlSurfacePresenter::refresh() {
  if (!window_) return;
  // Painted where the window shows it. Once the surface is made again (a
  // resize) its pixels are gone and SDL refuses; the next frame comes soon.
  if (direct_ && inPlace_) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // Cairo's RGB24 is SDL's XRGB8888 on this machine's byte order, and so is
  // an opaque frame's premultiplied ARGB, its alpha left unread.
  unsigned char* data = nullptr;
  int w = 0, h = 0, stride = 0;
  if (direct_) {
    data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(shown_.pixels.data));
    w = shown_.pixels.width;
    h = shown_.pixels.height;
    stride = shown_.pixels.stride;
  } else if (cairo_surface_t* image = compositor_.image()) {
    data = cairo_image_surface_get_data(image);
    w = cairo_image_surface_get_width(image);
    h = cairo_image_surface_get_height(image);
    stride = cairo_image_surface_get_stride(image);
  }
  if (!data) return;
  // Fetched every frame: a resize invalidates the previous one.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  if (source_ && (source_->pixels != data || source_->w != w || source_->h != h || source_->pitch != stride)) {
    SDL_FreeSurface(source_);
    source_ = nullptr;
  }
  if (!source_) {
    source_ = SDL_CreateRGBSurfaceWithFormatFrom(data, w, h, 32, stride, SDL_PIXELFORMAT_RGB888);
    if (!source_) return;
    SDL_SetSurfaceBlendMode(source_, SDL_BLENDMODE_NONE);
  }
  SDL_BlitSurface(source_, nullptr, target, nullptr);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace nme::backend
