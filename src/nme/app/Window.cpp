/*
 * Passes a window's title through to its back end and registers the class with the rt binding
 * layer, where the names used there map onto getters and calls that forward to that back end.
 */
#include "nme/app/Window.h"

#include "nme/display/Stage.h"
#include "rt/Bind.h"

namespace nme::app {

Window::Window(std::unique_ptr<backend::WindowBackend> backend, std::shared_ptr<display::Stage> stage)
    : stage(std::move(stage)), backend_(std::move(backend)) {}

Window::~Window() = default;

// The result is read back from the back end, so the caller gets the title it now reports.
std::string Window::set_title(const std::string& title) {
  backend_->setTitle(title);
  return backend_->title();
}

QN_REGISTER_CLASS(Window, "nme.app.Window", rt::Object) {
  c.prop("x", &Window::get_x);
  c.prop("y", &Window::get_y);
  c.prop("width", &Window::get_width);
  c.prop("height", &Window::get_height);
  c.prop("title", &Window::get_title, &Window::set_title);
  c.prop("active", &Window::get_active);
  c.field("stage", &Window::stage);
  c.method("setPosition", &Window::setPosition);
  c.method("resize", &Window::resize);
  c.method("close", &Window::close);
  c.staticProp("supportsSecondary", &Window::get_supportsSecondary);
  c.staticMethod("get_supportsSecondary", &Window::get_supportsSecondary);
}

}  // namespace nme::app
