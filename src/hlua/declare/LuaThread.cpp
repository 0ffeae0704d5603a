#include "hlua/declare/LuaThread.h"

#include "hlua/LuaLib.h"
#include "rt/Turn.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "sys/thread/Thread.h"

namespace hlua::declare {

using sys::thread::Thread;

namespace {
const char* const LUA_FUNCTION_THREAD =
    "A Lua function cannot run on another thread: give Lib.Sys.VM.Thread.create a script or a project path";
}  // namespace

void LuaThread::sendMessage(const rt::Dynamic& message) { Thread::fromDynamic(thread)->sendMessage(message); }

bool LuaThread::equals(const std::shared_ptr<LuaThread>& other) const {
  return Thread::fromDynamic(thread)->equals(Thread::fromDynamic(rt::deref(other).thread));
}

std::shared_ptr<LuaThread> LuaThread::create(const rt::Dynamic& fn) {
  // Before the thread can be sent anything: the objects shared from now on
  // are locked on this side as well.
  rt::shareObjects();
  Thread::Ptr t = Thread::create([fn] {
    if (fn.isFunction()) fn.call({});
  });
  return std::make_shared<LuaThread>(rt::Dynamic::fromObject(t));
}

std::shared_ptr<LuaThread> LuaThread::current() { return std::make_shared<LuaThread>(rt::Dynamic::fromObject(Thread::current())); }

rt::Dynamic LuaThread::readMessage(bool block) { return Thread::readMessage(block); }

QN_REGISTER_CLASS(LuaThread, "hlua.declare.LuaThread", rt::Object) {
  c.ctor<rt::Dynamic>();
  c.field("thread", &LuaThread::thread);
  c.method("sendMessage", &LuaThread::sendMessage);
  c.method("equals", &LuaThread::equals);
  // A Lua function belongs to the engine of the script that holds it, which
  // is busy running that script: it cannot run on another thread. Scripts
  // start threads with a script text or a project path.
  c.staticFn("create", 1, [](rt::DynamicArgs a) -> rt::Dynamic {
    if (LuaLib::running()) throw rt::Error(LUA_FUNCTION_THREAD);
    return rt::Dynamic::fromObject(LuaThread::create(rt::arg(a, 0)));
  });
  c.staticMethod("current", &LuaThread::current);
  c.staticMethod("readMessage", &LuaThread::readMessage);
}

}  // namespace hlua::declare
