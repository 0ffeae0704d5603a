#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/backend/Input.h"
#include "nme/backend/Pixels.h"

namespace nme::backend {

// Window flags of the platform, as programs combine them.
struct WindowFlags {
  static constexpr int FULLSCREEN = 1;
  static constexpr int BORDERLESS = 2;
  static constexpr int RESIZABLE = 4;
  static constexpr int HARDWARE = 8;
  static constexpr int VSYNC = 16;
  static constexpr int DEPTH_BUFFER = 512;
  static constexpr int STENCIL_BUFFER = 1024;
  static constexpr int ALWAYS_ON_TOP = 0x20000;
};

struct WindowRequest {
  int width = 800;
  int height = 600;
  int flags = 0;
  std::string title;
};

// One frame as the loop hands it to the window: the stage colour at the
// bottom, the 2D picture (GPU layers and display list) on top. The picture
// is premultiplied 0xAARRGGBB, transparent where nothing was drawn; no data
// shows the colour alone.
struct Frame {
  std::uint32_t background = 0xFFFFFF;
  PixelView pixels;
  // Every pixel of `pixels` is opaque: it is copied as it stands rather
  // than blended over the background.
  bool opaque = false;
};

// What the main loop needs of a window system. Everything is called on the
// main thread, except wake().
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // Input that arrived since the last call, in the neutral form.
  virtual void pollInput(std::vector<InputEvent>& out) = 0;
  // Input waiting for the next pollInput, left in place: for code that
  // holds the main thread for long and looks for the user's way out.
  virtual void peekInput(std::vector<InputEvent>& out) { (void)out; }
  // Seconds since the window opened.
  virtual double now() = 0;
  // Waits until the clock reaches time, input arrives or wake() is called.
  // A back end with a virtual clock returns at once.
  virtual void waitUntil(double time) = 0;
  // Cuts a waitUntil short; callable from any thread.
  virtual void wake() = 0;

  // Pixels of width x height that the next frame may be painted straight
  // into: the window's own picture in memory, when it keeps one of that
  // size. None when it keeps none, which is the default.
  virtual std::optional<MutablePixelView> paintTarget(int width, int height) { return std::nullopt; }
  // Shows a frame. Its pixels stay as they are until the next present: a
  // window may show them from where they lie rather than from a copy.
  virtual void present(const Frame& frame) = 0;
  // Writes the last presented frame, composited, as a PNG file.
  virtual void saveFrame(const std::string& pngPath) = 0;

  virtual int x() const = 0;
  virtual int y() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void setPosition(int x, int y) = 0;
  virtual void resize(int width, int height) = 0;
  virtual std::string title() const = 0;
  virtual void setTitle(const std::string& title) = 0;
  virtual bool active() const = 0;
  virtual void close() = 0;

  // The display's resolution in dots per inch, and its size in pixels.
  virtual double screenDpi() const = 0;
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;

  // The system clipboard's text; back ends without one keep it in memory.
  virtual std::optional<std::string> clipboardText() = 0;
  virtual void setClipboardText(const std::string& text) = 0;
};

// Opens windows of a window system. A back end installs its own as the
// default when the program starts (the SDL one does).
using WindowFactory = std::function<std::unique_ptr<WindowBackend>(const WindowRequest&)>;
void setDefaultWindowFactory(WindowFactory factory);
// Opens a window through the default factory; raises an error when none is
// installed or the window system refuses.
std::unique_ptr<WindowBackend> openDefaultWindow(const WindowRequest& request);

}  // namespace nme::backend
