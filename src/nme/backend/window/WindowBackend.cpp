#include "nme/backend/window/WindowBackend.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

#include "rt/Error.h"

namespace nme::backend {
namespace {

WindowFactory& defaultFactory() {
  static WindowFactory factory;
  return factory;
}

}  // namespace

void setDefaultWindowFactory(WindowFactory factory) { defaultFactory() = std::move(factory); }

std::unique_ptr<WindowBackend> openDefaultWindow(const WindowRequest& request) {
  if (!defaultFactory()) throw rt::Error("Cannot open the window: no window system");
  // The first text drawn needs the system's font configuration, a good part
  // of start-up to load; it loads on a thread of its own while the window
  // system sets up, which mostly waits on the display server. The font
  // library takes whichever loading finishes first.
  static std::once_flag fonts;
  std::call_once(fonts, [] { std::thread([] { FcInit(); }).detach(); });
  return defaultFactory()(request);
}

}  // namespace nme::backend
