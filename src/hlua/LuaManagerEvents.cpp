// The session hooks that the event dispatcher calls: which listeners are a
// session's, and the session's stage in place of the real one.

#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "hlua/LuaStage.h"
#include "hlua/declare/LuaThread.h"
#include "nme/display/Stage.h"
#include "nme/events/FocusEvent.h"
#include "nme/events/Listener.h"
#include "nme/events/MouseEvent.h"
#include "rt/Trace.h"
#include "sys/thread/Thread.h"

namespace hlua {
namespace {

bool onRecordThread(const LuaInstance& record) {
  if (!record.thread || record.thread->thread.isNull()) return false;
  return record.thread->thread.asObject() == sys::thread::Thread::current();
}

std::shared_ptr<LuaStage> wrapperOf(const rt::ObjectPtr& object) {
  auto* stage = dynamic_cast<nme::display::Stage*>(object.get());
  return stage ? LuaManager::stageFor(stage) : nullptr;
}

// A copy of the event with the related object replaced, in the same phase
// and at the same targets.
template <class E>
nme::events::EventPtr retargeted(const E& event, std::shared_ptr<LuaStage> related) {
  auto copy = std::static_pointer_cast<E>(event.clone());
  copy->relatedObject = std::move(related);
  copy->target = event.target;
  copy->currentTarget = event.currentTarget;
  copy->eventPhase = event.eventPhase;
  return copy;
}

}  // namespace

std::map<nme::display::Stage*, std::shared_ptr<LuaStage>>& LuaManager::luaStages() {
  static std::map<nme::display::Stage*, std::shared_ptr<LuaStage>> stages;
  return stages;
}

std::shared_ptr<LuaStage> LuaManager::stageFor(const nme::display::Stage* stage) {
  auto& stages = luaStages();
  auto it = stages.find(const_cast<nme::display::Stage*>(stage));
  if (it == stages.end()) return nullptr;
  // An entry whose stage is gone may share its address with a new one.
  if (it->second->realStage().get() != stage) {
    stages.erase(it);
    return nullptr;
  }
  return it->second;
}

void LuaManager::sessionError(const LuaInstancePtr& record, const std::string& message) {
  clearLuaInstanceEvents(record);
  record->log(message, 1);
  // A web client gets no internals of the program: the text stays in the log.
  if (!record->webClient.isNull()) {
    QN_TRACE(record->name + ": " + message);
    webError(record, 500, "Lua exception", rt::Dynamic());
  }
}

void LuaManager::sessionUnhandledException(const LuaInstancePtr& record, const rt::Dynamic& exception,
                                           const rt::Dynamic&) {
  if (!onRecordThread(*record)) return;
  if (record->get_threadOwner()) {
    // A thread's own listener: the thread stops hearing events, and its
    // script, which dispatched them, goes on.
    clearLuaInstanceEvents(record);
    bool goesOn = !record->isEnding() && record->lua && !record->lua->isTerminating;
    record->log("Lua thread \"" + record->name + "\": a listener raised an error, so the thread's listeners are removed" +
                    (goesOn ? " and the thread goes on: " : ": ") + exception.toString(),
                1);
    return;
  }
  record->log("========= Unhandled Exception - Terminated =========", 1);
  rt::Dynamic handler = record->onError;
  if (handler.isFunction()) handler(exception.toString());
}

bool LuaManager::listenerRefused(const LuaInstancePtr& record, const std::string& text) {
  record->log(text, 1);
  return true;
}

void LuaManager::eventAdded(const LuaInstancePtr& record, const rt::Dynamic& dispatcher, const rt::Dynamic& listener,
                            bool replaced) {
  if (isLuaTerminating || !onRecordThread(*record)) return;
  // Only what the session's own Lua code adds is the session's: the host
  // adds listeners on the same thread while the session lives.
  LuaLib* running = LuaLib::running();
  if (!running || running != record->lua.get()) return;
  auto target = dispatcher.as<nme::events::EventDispatcher>();
  auto entry = listener.as<nme::events::Listener>();
  if (!target || !entry) return;
  if (!replaced) record->countListener(target);
  entry->marked = record->self();
}

void LuaManager::eventRemoved(const LuaInstancePtr& record, const rt::Dynamic& dispatcher) {
  if (isLuaTerminating) return;
  if (auto target = dispatcher.as<nme::events::EventDispatcher>()) record->uncountListener(target.get());
}

rt::Dynamic LuaManager::beforeEventDispatch(const rt::Dynamic& value) {
  if (isLuaTerminating) return rt::Dynamic();
  auto event = value.as<nme::events::Event>();
  if (!event || luaStages().empty()) return value;
  nme::events::EventPtr delivered = event;
  if (auto mouse = std::dynamic_pointer_cast<nme::events::MouseEvent>(event)) {
    if (auto stage = wrapperOf(mouse->relatedObject)) delivered = retargeted(*mouse, stage);
  } else if (auto focus = std::dynamic_pointer_cast<nme::events::FocusEvent>(event)) {
    if (auto stage = wrapperOf(focus->relatedObject)) delivered = retargeted(*focus, stage);
  }
  if (auto stage = wrapperOf(delivered->target)) delivered->target = stage;
  if (auto stage = wrapperOf(delivered->currentTarget)) delivered->currentTarget = stage;
  return rt::Dynamic::fromObject(delivered);
}

}  // namespace hlua
