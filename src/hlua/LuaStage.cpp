#include "hlua/LuaStage.h"

#include "hlua/LuaManager.h"
#include "hlua/LuaWindow.h"
#include "nme/Lib.h"
#include "nme/display/MovieClip.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace hlua {

LuaStage::LuaStage(std::shared_ptr<nme::display::Stage> realStage)
    : DisplayObjectContainer("LuaStage"), realStage_(std::move(realStage)) {}

std::shared_ptr<LuaStage> LuaStage::create(const std::shared_ptr<nme::display::Stage>& realStage) {
  auto stage = std::make_shared<LuaStage>(realStage);
  if (realStage) LuaManager::luaStages()[realStage.get()] = stage;
  stage->_window = std::make_shared<LuaWindow>(stage);
  return stage;
}

std::shared_ptr<nme::display::Stage> LuaStage::real() const {
  auto stage = realStage_.lock();
  if (!stage) rt::throwNullReference();
  return stage;
}

int LuaStage::get_stageWidth() const { return real()->get_stageWidth(); }
int LuaStage::get_stageHeight() const { return real()->get_stageHeight(); }
double LuaStage::get_frameRate() const { return real()->get_frameRate(); }

double LuaStage::set_frameRate(double value) {
  auto root = nme::Lib::get_current();
  bool mainWindow = root && root->get_stage() == realStage();
  if (mainWindow && !(value >= MIN_MAIN_FRAME_RATE && value <= MAX_MAIN_FRAME_RATE))
    throw rt::Error("Main frame rate must be in 12...1000 range");
  real()->set_frameRate(value);
  return real()->get_frameRate();
}

int LuaStage::get_color() const { return static_cast<int>(real()->color); }

int LuaStage::set_color(int value) {
  real()->color = static_cast<std::uint32_t>(value) & 0xFFFFFF;
  return get_color();
}

nme::geom::RectanglePtr LuaStage::get_softKeyboardRect() const { return real()->get_softKeyboardRect(); }
std::vector<nme::display::Stage3DPtr> LuaStage::get_stage3Ds() const { return real()->get_stage3Ds(); }
rt::Dynamic LuaStage::get_stageVideos() const { return real()->get_stageVideos(); }
int LuaStage::getOrientation() const { return real()->getOrientation(); }

void LuaStage::addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture, int priority,
                                bool useWeakReference) {
  real()->addEventListener(type, listener, useCapture, priority, useWeakReference);
}

void LuaStage::removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture) {
  real()->removeEventListener(type, listener, useCapture);
}

QN_REGISTER_CLASS(LuaStage, "hlua.LuaStage", nme::display::DisplayObjectContainer) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        auto real = rt::arg(a, 0).as<nme::display::Stage>();
        if (!real) rt::throwNullReference();
        return LuaStage::create(real);
      },
      1);
  c.prop("_realStage", &LuaStage::realStage);
  c.field("_window", &LuaStage::_window);
  c.prop("window", &LuaStage::get_window);
  c.prop("stageWidth", &LuaStage::get_stageWidth);
  c.prop("stageHeight", &LuaStage::get_stageHeight);
  c.prop("frameRate", &LuaStage::get_frameRate, &LuaStage::set_frameRate);
  c.prop("color", &LuaStage::get_color, &LuaStage::set_color);
  c.prop("softKeyboardRect", &LuaStage::get_softKeyboardRect);
  c.prop("stage3Ds", &LuaStage::get_stage3Ds);
  c.prop("stageVideos", &LuaStage::get_stageVideos);
  c.method("getOrientation", &LuaStage::getOrientation);
}

}  // namespace hlua
