#include "nme/backend/window/sdl/SdlWindow.h"

#include "nme/backend/window/sdl/SdlX11Clipboard.h"
#include "nme/backend/window/sdl/SdlX11Loss.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "rt/Error.h"
#include "sys/Sys.h"

namespace nme::backend {
namespace {

constexpr double FALLBACK_DPI = 72;
// How long another program may keep silent while it hands over its
// clipboard (each piece of a large text).
constexpr double CLIPBOARD_SECONDS = 3;

[[noreturn]] void cannotOpen(const std::string& reason) {
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  throw rt::Error("Cannot open the window: " + reason);
}

// Without a display SDL falls back to drivers that show nothing; those are
// for whoever asks for them by name.
bool invisibleFallback() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || sys::Sys::getEnv("SDL_VIDEODRIVER")) return false;
  return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

}  // namespace

void installSdlWindows() {
  setDefaultWindowFactory([](const WindowRequest& request) { return std::make_unique<SdlWindow>(request); });
}

namespace {

// The system's font configuration is a good part of a start to load, and
// the program's own fonts draw its first frame. It loads on a thread of its
// own once that frame shows, ready for the first text in a system font;
// such text before then loads it itself, and the font library takes
// whichever loading finishes first. Started sooner, the thread would take
// its share of a start from the window system's set-up, and make every
// stream read there pay for locking.
void loadFontConfigurationAside() {
  static std::once_flag once;
  std::call_once(once, [] { std::thread([] { FcInit(); }).detach(); });
}

}  // namespace

void SdlWindow::present(const Frame& frame) {
  if (x11WindowLost()) return;
  presenter_->present(frame);
  loadFontConfigurationAside();
}

Uint32 SdlWindow::sdlFlags(int f) {
  Uint32 out = 0;
  if (f & WindowFlags::FULLSCREEN) out |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (f & WindowFlags::BORDERLESS) out |= SDL_WINDOW_BORDERLESS;
  if (f & WindowFlags::RESIZABLE) out |= SDL_WINDOW_RESIZABLE;
  if (f & WindowFlags::ALWAYS_ON_TOP) out |= SDL_WINDOW_ALWAYS_ON_TOP;
  return out;
}

SdlWindow::SdlWindow(const WindowRequest& request, std::unique_ptr<SdlPresenter> presenter)
    : presenter_(presenter ? std::move(presenter) : std::make_unique<SdlSurfacePresenter>()), start_(sys::Sys::stamp()) {
  // The window surface is a plain copy: a GL texture in between costs more
  // than it saves under software GL. The environment may still ask for it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  guardX11WindowLoss();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::string reason = SDL_GetError();
    throw rt::Error("Cannot open the window: " + reason);
  }
  guardX11DisplayLoss();
  if (invisibleFallback()) cannotOpen("no display found");
  // Buffers a GL presenter will want; harmless for the others.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, (request.flags & WindowFlags::DEPTH_BUFFER) ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, (request.flags & WindowFlags::STENCIL_BUFFER) ? 8 : 0);
  window_ = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request.width,
                             request.height, sdlFlags(request.flags) | presenter_->windowFlags(request.flags));
  if (!window_) cannotOpen(SDL_GetError());
  try {
    presenter_->attach(window_, request.flags);
  } catch (...) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw;
  }
  watchX11Window(window_);
  wakeEvent_ = SDL_RegisterEvents(1);
  // The window system's own events, for the keys SDL does not pass on.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_StartTextInput();
}

SdlWindow::~SdlWindow() {
  clipboard_.reset();
  presenter_.reset();
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // A window lost from outside stays watched: what is still on its way
  // about it is no error of this program's.
  if (!x11WindowLost()) watchX11Window(nullptr);
}

void SdlWindow::pollInput(std::vector<InputEvent>& out) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Frames are presented when they change: what the window system lost is
    // shown again from the last one.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED && !x11WindowLost())
      presenter_->refresh();
    noteX11WindowLoss(event);
    mapper_.map(event, out);
  }
  // A window destroyed from outside closes as a close that cannot be
  // refused: what the close saves is saved, then the program ends.
  if (x11WindowLost() && !lossReported_) {
    lossReported_ = true;
    InputEvent quit{InputEvent::Type::Quit};
    quit.windowLost = true;
    out.push_back(std::move(quit));
  }
}

void SdlWindow::peekInput(std::vector<InputEvent>& out) {
  SDL_PumpEvents();
  SDL_Event events[64];
  // The window system's own copies of events are left out: they would take
  // the room of the input itself.
  int n = std::max(0, SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_WINDOWEVENT));
  n += std::max(0, SDL_PeepEvents(events + n, 64 - n, SDL_PEEKEVENT, SDL_SYSWMEVENT + 1, SDL_LASTEVENT));
  // A copy maps them: the real mapper's modifier and pointer state moves on
  // only when the events are taken.
  SdlEventMapper mapper = mapper_;
  for (int i = 0; i < n; ++i) mapper.map(events[i], out);
}

double SdlWindow::now() { return sys::Sys::stamp() - start_; }

void SdlWindow::waitUntil(double time) {
  double ms = std::ceil((time - now()) * 1000);
  if (ms <= 0) return;
  // Returns early when any event arrives, a wake-up included; it stays queued.
  SDL_WaitEventTimeout(nullptr, ms > 1e6 ? 1000000 : static_cast<int>(ms));
}

void SdlWindow::wake() {
  if (wakeEvent_ == static_cast<Uint32>(-1)) return;
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

int SdlWindow::x() const {
  int x = 0;
  SDL_GetWindowPosition(window_, &x, nullptr);
  return x;
}

int SdlWindow::y() const {
  int y = 0;
  SDL_GetWindowPosition(window_, nullptr, &y);
  return y;
}

int SdlWindow::width() const {
  int w = 0;
  SDL_GetWindowSize(window_, &w, nullptr);
  return w;
}

int SdlWindow::height() const {
  int h = 0;
  SDL_GetWindowSize(window_, nullptr, &h);
  return h;
}

void SdlWindow::setPosition(int x, int y) { SDL_SetWindowPosition(window_, x, y); }

void SdlWindow::resize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

std::string SdlWindow::title() const { return SDL_GetWindowTitle(window_); }

void SdlWindow::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

bool SdlWindow::active() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

void SdlWindow::close() {
  SDL_HideWindow(window_);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

double SdlWindow::screenDpi() const {
  float ddpi = 0;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetDisplayDPI(display < 0 ? 0 : display, &ddpi, nullptr, nullptr) != 0 || !(ddpi > 0)) return FALLBACK_DPI;
  return ddpi;
}

int SdlWindow::screenWidth() const {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  return SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.w : width();
}

int SdlWindow::screenHeight() const {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  return SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.h : height();
}

// Made on first use: its connection to the display costs a start several
// round trips to the window system for what most sessions never use.
X11ClipboardReader& SdlWindow::clipboard() {
  if (!clipboard_) clipboard_ = std::make_unique<X11ClipboardReader>();
  return *clipboard_;
}

std::optional<std::string> SdlWindow::clipboardText() {
  X11ClipboardReader& reader = clipboard();
  if (reader.available()) {
    unsigned long owner = reader.owner();
    if (owner == 0) return std::nullopt;
    if (owner != ownClipboard_) {
      auto text = reader.read(CLIPBOARD_SECONDS);
      if (!text || text->empty()) return std::nullopt;
      return text;
    }
  }
  // One transfer: asking SDL first whether there is text fetches it twice.
  char* text = SDL_GetClipboardText();
  if (!text) return std::nullopt;
  std::string out = text;
  SDL_free(text);
  if (out.empty()) return std::nullopt;
  return out;
}

void SdlWindow::setClipboardText(const std::string& text) {
  SDL_SetClipboardText(text.c_str());
  // SDL's window holds it now: reading it back goes through SDL.
  ownClipboard_ = clipboard().ownerAfterSdl(window_);
}

}  // namespace nme::backend
