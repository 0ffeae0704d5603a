#include "hlua/LuaWindow.h"

#include "hlua/LuaManager.h"
#include "hlua/LuaStage.h"
#include "nme/app/Window.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace hlua {

nme::app::Window& LuaWindow::window() const {
  auto stage = _stage.lock();
  auto real = stage ? stage->realStage() : nullptr;
  if (!real) rt::throwNullReference();
  auto w = real->window.as<nme::app::Window>();
  if (!w) rt::throwNullReference();
  return *w;
}

bool LuaWindow::get_active() const { return window().get_active(); }
std::string LuaWindow::get_title() const { return window().get_title(); }

std::string LuaWindow::set_title(const std::string& title) {
  window().set_title(title);
  return title;
}

int LuaWindow::get_x() const { return window().get_x(); }
int LuaWindow::get_y() const { return window().get_y(); }
int LuaWindow::get_width() const { return window().get_width(); }
int LuaWindow::get_height() const { return window().get_height(); }
void LuaWindow::resize(int width, int height) { window().resize(width, height); }
void LuaWindow::setPosition(int x, int y) { window().setPosition(x, y); }

void LuaWindow::close() {
  auto stage = _stage.lock();
  if (!stage) rt::throwNullReference();
  LuaManager::luaStages().erase(stage->realStage().get());
  window().close();
}

QN_REGISTER_CLASS(LuaWindow, "hlua.LuaWindow", rt::Object) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        auto stage = rt::arg(a, 0).as<LuaStage>();
        if (!stage) rt::throwNullReference();
        return std::make_shared<LuaWindow>(stage);
      },
      1);
  c.prop("active", &LuaWindow::get_active);
  c.prop("title", &LuaWindow::get_title, &LuaWindow::set_title);
  c.prop("x", &LuaWindow::get_x);
  c.prop("y", &LuaWindow::get_y);
  c.prop("height", &LuaWindow::get_height);
  c.prop("width", &LuaWindow::get_width);
  c.prop("_stage", &LuaWindow::get_stage);
  c.prop("stage", &LuaWindow::get_stage);
  c.method("resize", &LuaWindow::resize);
  c.method("setPosition", &LuaWindow::setPosition);
  c.method("close", &LuaWindow::close);
}

}  // namespace hlua
