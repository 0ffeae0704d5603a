#include "hlua/declare/LuaMedia.h"

#include "hlua/LuaAccelerometer.h"
#include "hlua/LuaGeolocation.h"
#include "hlua/LuaInstance.h"
#include "hlua/LuaStage.h"
#include "hlua/declare/LuaTables.h"
#include "nme/display/Sprite.h"
#include "nme/events/Event.h"
#include "nme/utils/Timer.h"
#include "rt/Bind.h"
#include "rt/Function.h"
#include "rt/Record.h"

namespace hlua::declare {
namespace {

// Timers enter the session's list when they start and leave it when they stop.
rt::Dynamic timerEntry(const std::weak_ptr<LuaInstance>& session) {
  rt::Dynamic started = rt::makeFunction(
      [session](rt::DynamicArgs a) {
        if (auto r = session.lock()) r->addTimer(rt::arg(a, 0));
        return rt::Dynamic();
      },
      1);
  rt::Dynamic stopped = rt::makeFunction(
      [session](rt::DynamicArgs a) {
        auto r = session.lock();
        if (r && !rt::arg(a, 0).isNull()) r->removeTimer(rt::arg(a, 0));
        return rt::Dynamic();
      },
      1);
  return classEntry(nme::utils::Timer::staticClass(), rt::makeFunction(
                                                          [started, stopped](rt::DynamicArgs a) {
                                                            auto timer = std::make_shared<nme::utils::Timer>(
                                                                rt::argOr(a, 0, 0.0), rt::argOr(a, 1, 0));
                                                            timer->__onTimerStart = started;
                                                            timer->__onTimerStop = stopped;
                                                            return rt::Dynamic::fromObject(timer);
                                                          },
                                                          2));
}

template <class S>
rt::Dynamic sensorEntry() {
  return classEntry(S::staticClass(),
                    rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic::fromObject(std::make_shared<S>()); }, 0));
}

}  // namespace

rt::Dynamic LuaMedia::getDeclaration(const std::shared_ptr<LuaManager>&, const std::shared_ptr<LuaInstance>& luaInstance) {
  std::weak_ptr<LuaInstance> session = luaInstance;
  return rt::makeRecord({
      {"Display", rt::makeRecord({{"stage", rt::Dynamic::fromObject(luaInstance->luaStage)},
                                  {"Sprite", classEntry(nme::display::Sprite::staticClass(), rt::Dynamic())}})},
      {"Events", rt::makeRecord({{"Event", classEntry(nme::events::Event::staticClass(), rt::Dynamic())}})},
      {"Utils", rt::makeRecord({{"Timer", timerEntry(session)}})},
      {"Sensors", rt::makeRecord({{"Accelerometer", sensorEntry<LuaAccelerometer>()},
                                  {"Geolocation", sensorEntry<LuaGeolocation>()}})},
  });
}

}  // namespace hlua::declare
