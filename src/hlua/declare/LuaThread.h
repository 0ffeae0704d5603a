#pragma once

#include <memory>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace hlua::declare {

// A script's handle on an operating-system thread and its message queue.
// Handles are thin: two handles on one thread are different objects, and
// equals compares the threads they wrap.
class LuaThread : public rt::Object {
  QN_OBJECT(LuaThread)

 public:
  explicit LuaThread(rt::Dynamic thread = nullptr) : thread(std::move(thread)) {}

  // Never blocks; null is a message like any other. A handle that wraps no
  // thread raises "Invalid object".
  void sendMessage(const rt::Dynamic& message);
  // A null other raises the null-reference error.
  bool equals(const std::shared_ptr<LuaThread>& other) const;

  // Starts a thread that calls fn with no argument. Reached from Lua it is
  // refused: a Lua function can only run in its own, busy engine (scripts
  // start threads through Lib.Sys.VM.Thread.create).
  static std::shared_ptr<LuaThread> create(const rt::Dynamic& fn);
  static std::shared_ptr<LuaThread> current();
  // The oldest message of the calling thread's own queue. Without block an
  // empty queue gives null at once; a blocking read is interrupted when the
  // engine that waits in it is stopped.
  static rt::Dynamic readMessage(bool block);

  rt::Dynamic thread;
};

}  // namespace hlua::declare
