/*
 * Holds the one window factory of the process, which openDefaultWindow calls to make a window.
 */
#include "nme/backend/window/WindowBackend.h"

#include "rt/Error.h"

namespace nme::backend {
namespace {

// Built on first use, so it is ready even during static initialisation.
WindowFactory& defaultFactory() {
  static WindowFactory factory;
  return factory;
}

}  // namespace

void setDefaultWindowFactory(WindowFactory factory) { defaultFactory() = std::move(factory); }

std::unique_ptr<WindowBackend> openDefaultWindow(const WindowRequest& request) {
  if (!defaultFactory()) throw rt::Error("Cannot open the window: no window system");
  return defaultFactory()(request);
}

}  // namespace nme::backend
