#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "rt/Assert.h"

namespace rt {

// The one turn that the scripts of every thread share, held only while
// C++ code reads or changes what another thread can reach.
//
// A message between script threads carries the object itself, so once a
// second script thread exists, two threads may reach one object, and
// through it what it keeps: the objects inside it, what a list holds, a
// tree's other nodes. C++ work on such objects takes one turn, whichever
// objects it touches: a call from a script takes it for its C++ work, a use
// inside that call takes it again at no cost, and only one thread at a time
// does such work.
//
// What no other thread can reach needs no turn. An object of a class whose
// objects belong to the thread that made them (ThreadRule::Owned) carries
// its maker's id (its owner mark) until another thread may reach it: it is
// sent in a message, handed to a call that takes the turn, or kept by an
// object that is shared; from then on it is shared, and so is everything
// it references (share()). A call whose receiver and object arguments are
// all the calling thread's own runs alone, without the turn; objects it
// makes are the thread's own (those made in the turn are shared from the
// start). Such a call that reaches anything else (an item that is shared,
// a function of the program, a call back into a script) goes on in the turn
// from there (goOnInTurn). A class whose state is guarded by locks of its
// own (ThreadRule::OwnLock: sockets and their streams) runs its methods
// without the turn too, when their arguments are plain values or the
// thread's own.
//
// The turn is let go of around every call back into a script, every wait
// on the outside world (a socket, a file that may block, a message, a
// sleep, a busy database) and long work on copies (compressing, parsing,
// hashing), so pure script code of each thread runs in parallel and a wait
// holds up no other thread. Code that lets go of it holds nothing it read
// before: a walk copies its items first, a read into a script's buffer
// finds the buffer again once it has the turn back. The invariant-checked
// build checks that no call that may block runs in the turn (mayBlock).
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
// How often the turn went from its holder straight to a waiter that had
// waited too long, since the start.
std::uint64_t handedOver();

// The calling thread's id for owner marks: 0 until first asked.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local std::uint32_t ownerId;
std::uint32_t newOwnerId();
// Frames of the calling thread that let go of the turn for a while (around
// a wait, long work) since its last entry into a script: the code around
// them held it, and may keep what is made meanwhile where others reach it,
// so objects made then are shared from the start, as those made in the turn.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local unsigned released;
// Entries of the calling thread into a script under way: only objects made
// for a script's calls can be its thread's own (the program's other code may
// hand what it makes to any thread).
[[gnu::tls_model("initial-exec")]] extern constinit thread_local unsigned scripts;

// The innermost call of the thread that runs alone (see above), or null.
struct Alone {
  bool inTurn;  // it went on in the turn: the turn is given up at its end
  Alone* outer;
};
[[gnu::tls_model("initial-exec")]] extern constinit thread_local Alone* alone;
void goOnInTurn(Alone& a);
}  // namespace turn_detail

// The calling thread's id for owner marks (never SHARED or OWN_LOCK).
inline std::uint32_t ownerHere() {
  std::uint32_t id = turn_detail::ownerId;
  return id ? id : turn_detail::newOwnerId();
}

// C++ work of a call that runs alone is about to reach what may not be the
// thread's own (an object it holds, a function of the program): the rest of
// the call runs in the turn.
inline void goOnInTurn() {
  if (turn_detail::Alone* a = turn_detail::alone; a && !a->inTurn) [[unlikely]]
    turn_detail::goOnInTurn(*a);
}
// The same, only where the object is not the thread's own.
void reaching(const class Object& o);

// A call that may wait on the outside world (a socket, a pipe, a lookup, a
// sleep, a condition): in the invariant-checked build, the caller must not
// hold the turn. A call that cannot block (a read of what has arrived
// already) needs no such mark.
inline void mayBlock() { QN_ASSERT(turn_detail::depth == 0); }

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
  TurnReleased() : depth_(turn_detail::depth > 0 ? Turn::releaseAll() : 0) {
    if (depth_) ++turn_detail::released;
  }
  ~TurnReleased() {
    if (depth_) {
      --turn_detail::released;
      Turn::setDepth(depth_);
    }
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
    mayBlock();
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
