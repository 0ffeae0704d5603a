#pragma once

#include <cstdint>

namespace rt {

// How the scripts of two threads may share an object of a class: a message
// between script threads carries the object itself. Each class states its
// rule on its registration; a class that states none has its super's, and
// the root's is OneAtATime.
enum class ThreadRule : std::uint8_t {
  // Used by one thread at a time once a second script thread exists: a use
  // waits for the other thread's to end (see ObjectUse).
  OneAtATime,
  // The main thread's alone (the display list, text, sound, the GPU, the 3D
  // engine): another thread's script raises when it touches one.
  MainOnly,
  // Safe to share as it is: an immutable value, or an object that keeps its
  // own state sound under threads (sockets, servers). Never waited for.
  AsIs,
};

}  // namespace rt
