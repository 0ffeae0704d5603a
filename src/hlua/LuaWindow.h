#pragma once

#include <memory>
#include <string>

#include "rt/Object.h"

namespace nme::app {
class Window;
}

namespace hlua {

class LuaStage;

// A Lua program's handle on the native window that shows a LuaStage. Every
// member reads or writes the window itself; a handle whose stage or window
// is gone raises the null-reference error.
class LuaWindow : public rt::Object {
  QN_OBJECT(LuaWindow)
 public:
  explicit LuaWindow(const std::shared_ptr<LuaStage>& stage) : _stage(stage) {}

  bool get_active() const;
  std::string get_title() const;
  std::string set_title(const std::string& title);
  int get_x() const;
  int get_y() const;
  int get_width() const;
  int get_height() const;
  std::shared_ptr<LuaStage> get_stage() const { return _stage.lock(); }
  void resize(int width, int height);
  void setPosition(int x, int y);
  // Takes the stage out of LuaManager::luaStages and closes the window.
  void close();

  // The stage owns its window; the window's link back is weak.
  std::weak_ptr<LuaStage> _stage;

 private:
  nme::app::Window& window() const;
};

}  // namespace hlua
