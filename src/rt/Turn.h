#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace rt {

// The one turn that the scripts of every thread share.
//
// A message between script threads carries the object itself, so once a
// second script thread exists, two threads may reach one object, and
// through it what it keeps: the objects inside it, what a list holds, a
// tree's other nodes. So C++ work on what scripts reach takes one turn,
// whichever objects it touches: a call from a script takes it for its C++
// work, a use inside that call takes it again at no cost, and only one
// thread at a time does such work. The turn is let go of around every call
// back into a script and every wait on the outside world (a socket, a
// message, a sleep, a busy database), so pure script code of each thread
// runs in parallel and a wait holds up no other thread. Code that lets go of
// it holds nothing it read before: a walk copies its items first, a read
// into a script's buffer finds the buffer again once it has the turn back.
//
// Before a second script thread exists nothing takes the turn: a use costs
// one load.
extern std::atomic<bool> objectsShared;
// Called before a second thread can reach any object; never undone.
void shareObjects();
// Told once, when objects become shared (for the script engines' own marks).
void setObjectsSharedHook(void (*hook)());

namespace turn_detail {
// The calling thread's takes of the turn: it holds the turn while this is
// above 0.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local unsigned depth;
// 0 free; else taken, with marks for waiters.
extern std::atomic<std::uint32_t> word;
inline constexpr std::uint32_t TAKEN = 1;
void waitForTurn();  // the word was not free
void handOver();     // someone waits
}  // namespace turn_detail

class Turn {
 public:
  // Takes the turn, or takes it once more where the thread holds it.
  static void take() {
    if (turn_detail::depth++ == 0) {
      std::uint32_t free = 0;
      if (!turn_detail::word.compare_exchange_strong(free, turn_detail::TAKEN, std::memory_order_acquire,
                                                     std::memory_order_relaxed)) [[unlikely]]
        turn_detail::waitForTurn();
    }
  }
  // Gives up one take.
  static void give() {
    if (--turn_detail::depth == 0) {
      std::uint32_t taken = turn_detail::TAKEN;
      if (!turn_detail::word.compare_exchange_strong(taken, 0, std::memory_order_release, std::memory_order_relaxed))
          [[unlikely]]
        turn_detail::handOver();
    }
  }
  static bool heldHere() { return turn_detail::depth > 0; }
  static unsigned depthHere() { return turn_detail::depth; }
  // Lets go of every take the thread holds; returns how many there were.
  static unsigned releaseAll();
  // Holds exactly `depth` takes from now on, taking or giving up the turn.
  static void setDepth(unsigned depth);
};

// Holds the turn for its lifetime, while objects are shared.
class TurnUse {
 public:
  TurnUse() {
    if (objectsShared.load(std::memory_order_acquire)) [[unlikely]] {
      Turn::take();
      held_ = true;
    }
  }
  ~TurnUse() {
    if (held_) Turn::give();
  }
  TurnUse(const TurnUse&) = delete;
  TurnUse& operator=(const TurnUse&) = delete;

 private:
  bool held_ = false;
};

// Lets go of the whole turn the thread holds for its lifetime and takes it
// back, as deep, at its end: around a wait on the outside world, and around
// a call back into a script. Code inside it holds nothing it read under the
// turn before.
class TurnReleased {
 public:
  TurnReleased() : depth_(turn_detail::depth > 0 ? Turn::releaseAll() : 0) {}
  ~TurnReleased() {
    if (depth_) Turn::setDepth(depth_);
  }
  TurnReleased(const TurnReleased&) = delete;
  TurnReleased& operator=(const TurnReleased&) = delete;

 private:
  unsigned depth_;
};

// Takes a lock whose holder may wait on the outside world without the turn
// (a connection to a busy database): at once where it is free, else without
// the turn until it is. A thread that holds such a lock may take the turn
// back; no thread waits for such a lock while it holds the turn.
template <class Mutex>
std::unique_lock<Mutex> lockWaiting(Mutex& m) {
  std::unique_lock<Mutex> lock(m, std::try_to_lock);
  if (!lock.owns_lock()) {
    TurnReleased waiting;
    lock.lock();
  }
  return lock;
}

// A wait on the outside world (a socket, a message, a sleep): the turn is
// let go of meanwhile, and on the main thread what other threads left to it
// to let go of (see onMainThread) goes first, so that a main script that
// serves in a loop of its own keeps nothing of ended threads waiting.
class Waiting {
 public:
  Waiting();
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

 private:
  bool ran_;  // first: the jobs run in the turn
  TurnReleased released_;
};

}  // namespace rt
