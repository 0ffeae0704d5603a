#pragma once

#include <cstdint>

namespace rt {

// How the scripts of two threads may share an object of a class: a message
// between script threads carries the object itself. Each class states its
// rule on its registration; a class that states none has its super's, and
// the root's is OneAtATime.
enum class ThreadRule : std::uint8_t {
  // Any thread's script may use it: its C++ work runs in the turn that
  // every thread takes for such work (see Turn).
  OneAtATime,
  // The main thread's alone (the display list, text, sound, the GPU, the 3D
  // engine): another thread's script raises when it touches one, and
  // another thread cannot make one.
  MainOnly,
  // As OneAtATime once another thread may reach it; until then it belongs
  // to the thread that made it, whose calls on it take no turn (see Turn).
  // Such a class's constructor marks its objects (Object::ownedByMaker), it
  // names what they hold (Object::references), its methods reach nothing
  // else but through reaching() or goOnInTurn(), and they keep their
  // receiver nowhere but in what they return. Its statics reach nothing but
  // their arguments.
  Owned,
  // Guards its state with locks of its own (a socket, a thread's queue):
  // its methods take no turn when their arguments are plain values or the
  // calling thread's own, and reach nothing else but in the turn (their
  // fields and properties take it as OneAtATime's do). Its constructor
  // marks its objects (Object::guardsItself).
  OwnLock,
};

}  // namespace rt
