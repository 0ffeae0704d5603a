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
};

}  // namespace rt
