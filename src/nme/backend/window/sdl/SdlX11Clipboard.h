#pragma once

#include <memory>
#include <optional>
#include <string>

struct SDL_Window;

namespace nme::backend {

// Reads the X11 clipboard that another program holds, on a display
// connection of its own. SDL's own reading waits one second at most and then
// takes the clipboard over with an empty text, so a slow owner (a large text,
// a loaded machine) loses the user's clipboard for good; here a slow owner
// costs a wait and nothing else. Large texts come in pieces (INCR). Kept
// apart: the X headers' macros clash with ordinary names.
class X11ClipboardReader {
 public:
  // Connects to the display SDL uses; available() is false without one.
  X11ClipboardReader();
  ~X11ClipboardReader();
  X11ClipboardReader(const X11ClipboardReader&) = delete;
  X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

  bool available() const;
  // The window that holds the clipboard; 0 when nobody does.
  unsigned long owner() const;
  // The window that holds it once SDL's requests for `window` have reached
  // the display (SDL sends its own when it is ready to).
  unsigned long ownerAfterSdl(SDL_Window* window) const;
  // The owner's text (UTF-8); nullopt when it gives none, or not within
  // `timeoutSeconds` of silence.
  std::optional<std::string> read(double timeoutSeconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nme::backend
