// The start-up anchor: a bare SDL2 program that opens an 800x600 window,
// presents one frame through the window surface, as the program does, and
// then writes the file named by its argument. It runs until closed or
// killed.
//   bare_sdl_window /tmp/marker

#include <SDL.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_sdl_window marker-file\n");
    return 2;
  }
  // The window surface in plain memory, as the program keeps it: no GL
  // context behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600,
                                        SDL_WINDOW_RESIZABLE);
  if (!window) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
  SDL_UpdateWindowSurface(window);
  if (std::FILE* f = std::fopen(argv[1], "w")) std::fclose(f);
  for (SDL_Event e; SDL_WaitEvent(&e);)
    if (e.type == SDL_QUIT) break;
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
