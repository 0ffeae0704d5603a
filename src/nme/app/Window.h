#pragma once

#include <memory>
#include <string>

#include "nme/backend/window/WindowBackend.h"
#include "rt/Object.h"

namespace nme::display {
class Stage;
}

namespace nme::app {

// A platform window and the stage it shows. Position and size are read from
// the window system each time; a resize reaches the stage as an event.
class Window : public rt::Object {
  QN_OBJECT(Window)
 public:
  Window(std::unique_ptr<backend::WindowBackend> backend, std::shared_ptr<display::Stage> stage);
  ~Window() override;

  int get_x() const { return backend_->x(); }
  int get_y() const { return backend_->y(); }
  int get_width() const { return backend_->width(); }
  int get_height() const { return backend_->height(); }
  std::string get_title() const { return backend_->title(); }
  std::string set_title(const std::string& title);
  bool get_active() const { return backend_->active(); }
  void setPosition(int x, int y) { backend_->setPosition(x, y); }
  void resize(int width, int height) { backend_->resize(width, height); }
  // Closing the main window ends the main loop.
  void close() { backend_->close(); }
  // One window per program on this target.
  static bool get_supportsSecondary() { return false; }

  std::shared_ptr<display::Stage> stage;

  backend::WindowBackend& backend() const { return *backend_; }

 private:
  std::unique_ptr<backend::WindowBackend> backend_;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace nme::app
