#pragma once

#include <memory>
#include <string>

#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/Stage.h"

namespace hlua {

class LuaWindow;

// What a Lua program sees as its stage: a container that the host adds to a
// window's real stage and that stands in for that stage. Stage properties
// and listeners are the real stage's; the parent is hidden. Each one is
// entered in LuaManager::luaStages under its real stage (a later one over
// the same stage takes the entry). Main thread only.
class LuaStage : public nme::display::DisplayObjectContainer {
  QN_OBJECT(LuaStage)
 public:
  static constexpr double MIN_MAIN_FRAME_RATE = 12;
  static constexpr double MAX_MAIN_FRAME_RATE = 1000;

  explicit LuaStage(std::shared_ptr<nme::display::Stage> realStage);
  static std::shared_ptr<LuaStage> create(const std::shared_ptr<nme::display::Stage>& realStage);

  std::shared_ptr<LuaWindow> get_window() const { return _window; }
  int get_stageWidth() const;
  int get_stageHeight() const;
  double get_frameRate() const;
  // On the main window only 12 to 1000; other windows take any rate.
  double set_frameRate(double value);
  int get_color() const;
  int set_color(int value);
  nme::geom::RectanglePtr get_softKeyboardRect() const;
  std::vector<nme::display::Stage3DPtr> get_stage3Ds() const;
  rt::Dynamic get_stageVideos() const;
  int getOrientation() const;

  void addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false,
                        int priority = 0, bool useWeakReference = false) override;
  void removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false) override;
  std::shared_ptr<nme::display::DisplayObjectContainer> get_parent() override { return nullptr; }

  // The wrapped stage; null once it is gone. The real stage holds its
  // wrapper as a child, so the link back is weak.
  std::shared_ptr<nme::display::Stage> realStage() const { return realStage_.lock(); }
  std::shared_ptr<LuaWindow> _window;

 private:
  std::shared_ptr<nme::display::Stage> real() const;
  std::weak_ptr<nme::display::Stage> realStage_;
};

}  // namespace hlua
