#include "rt/Turn.h"

#include <chrono>
#include <mutex>

#include "rt/Assert.h"
#include "rt/MainThread.h"
#include "rt/Object.h"

namespace rt {

std::atomic<bool> objectsShared{false};

namespace {
std::atomic<void (*)()> sharedHook{nullptr};
}  // namespace

void setObjectsSharedHook(void (*hook)()) { sharedHook.store(hook); }

void shareObjects() {
  if (objectsShared.exchange(true, std::memory_order_acq_rel)) return;
  if (auto hook = sharedHook.load()) hook();
}

namespace turn_detail {

[[gnu::tls_model("initial-exec")]] constinit thread_local unsigned depth = 0;
std::atomic<std::uint32_t> word{0};
[[gnu::tls_model("initial-exec")]] constinit thread_local std::uint32_t ownerId = 0;
[[gnu::tls_model("initial-exec")]] constinit thread_local unsigned released = 0;
[[gnu::tls_model("initial-exec")]] constinit thread_local unsigned scripts = 0;
[[gnu::tls_model("initial-exec")]] constinit thread_local Alone* alone = nullptr;

std::uint32_t newOwnerId() {
  static std::atomic<std::uint32_t> last{SHARED};
  std::uint32_t id;
  do {
    id = last.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (id == SHARED || id == OWN_LOCK);
  ownerId = id;
  return id;
}

void goOnInTurn(Alone& a) {
  Turn::take();
  a.inTurn = true;
}

namespace {

// The word: TAKEN while a thread holds the turn; QUEUED while threads wait
// for it in the queue; STARVING once a waiter has waited too long, when the
// turn passes from the holder to the first waiter instead of being free for
// whoever comes first. Without that last rule a thread that calls the
// program in a tight loop takes the turn back before a woken waiter has
// even run; with it alone, every handover between two busy threads would
// wait for the other to be scheduled.
constexpr std::uint32_t QUEUED = 2;
constexpr std::uint32_t STARVING = 4;
constexpr auto PATIENCE = std::chrono::milliseconds(1);

struct Waiter {
  // 0 waiting; WOKEN: may try again; GIVEN: holds the turn.
  static constexpr std::uint32_t WOKEN = 1, GIVEN = 2;
  std::atomic<std::uint32_t> state{0};
  Waiter* next = nullptr;
};

// The waiters, first to last, under their own mutex (held only for a few
// instructions, never while waiting).
struct Queue {
  std::mutex mutex;
  Waiter* first = nullptr;
  Waiter* last = nullptr;
  void pushBack(Waiter* w) {
    w->next = nullptr;
    if (last)
      last->next = w;
    else
      first = w;
    last = w;
  }
  void pushFront(Waiter* w) {
    w->next = first;
    first = w;
    if (!last) last = w;
  }
  Waiter* popFront() {
    Waiter* w = first;
    if (w) {
      first = w->next;
      if (!first) last = nullptr;
    }
    return w;
  }
};
Queue& queue() {
  static Queue* q = new Queue;  // threads may take the turn during static destruction
  return *q;
}

}  // namespace

// Turns are short (a call's C++ work): a waiter first spins a little, which
// spares the sleep and the wake of most waits.
constexpr int SPINS = 200;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

void waitForTurn() {
  for (int i = 0; i < SPINS; ++i) {
    std::uint32_t w = word.load(std::memory_order_relaxed);
    if (w == 0) {
      if (word.compare_exchange_weak(w, TAKEN, std::memory_order_acquire, std::memory_order_relaxed)) return;
    } else if (w & (QUEUED | STARVING)) {
      break;  // others wait already: queue behind them
    }
    relax();
  }
  Queue& q = queue();
  const auto since = std::chrono::steady_clock::now();
  bool woken = false;  // woken once and beaten to the turn: waits at the front again
  for (;;) {
    Waiter me;
    {
      std::lock_guard lock(q.mutex);
      std::uint32_t w = word.load(std::memory_order_relaxed);
      for (;;) {
        if (!(w & TAKEN) && !(w & STARVING)) {
          if (word.compare_exchange_weak(w, w | TAKEN, std::memory_order_acquire, std::memory_order_relaxed)) return;
          continue;
        }
        std::uint32_t marked = w | QUEUED;
        if (woken && std::chrono::steady_clock::now() - since > PATIENCE) marked |= STARVING;
        if (word.compare_exchange_weak(w, marked, std::memory_order_relaxed, std::memory_order_relaxed)) break;
      }
      if (woken)
        q.pushFront(&me);
      else
        q.pushBack(&me);
    }
    std::uint32_t s;
    while ((s = me.state.load(std::memory_order_acquire)) == 0) me.state.wait(0, std::memory_order_acquire);
    // The one who woke this waiter did so under the queue's mutex: once it
    // is free, the waiter's record is no longer touched and may go.
    { std::lock_guard lock(q.mutex); }
    if (s == Waiter::GIVEN) {
      // Handed over: the turn is this thread's. A waiter that had not waited
      // long lets the others race for it again.
      if (std::chrono::steady_clock::now() - since <= PATIENCE)
        word.fetch_and(~STARVING, std::memory_order_relaxed);
      return;
    }
    woken = true;
  }
}

namespace {
std::atomic<std::uint64_t> handovers{0};
}  // namespace

std::uint64_t handedOver() { return handovers.load(std::memory_order_relaxed); }

void handOver() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  Waiter* next = q.popFront();
  const bool more = q.first != nullptr;
  std::uint32_t w = word.load(std::memory_order_relaxed);
  if (!next) {
    word.store(0, std::memory_order_release);
    return;
  }
  if (w & STARVING) {
    // One handover pays the starving waiter; the others race for the turn
    // again, or busy threads would hand it round at every release and each
    // wait for the next to be scheduled.
    word.store(TAKEN | (more ? QUEUED : 0), std::memory_order_release);
    next->state.store(Waiter::GIVEN, std::memory_order_release);
    handovers.fetch_add(1, std::memory_order_relaxed);
  } else {
    word.store(more ? QUEUED : 0, std::memory_order_release);
    next->state.store(Waiter::WOKEN, std::memory_order_release);
  }
  next->state.notify_one();
}

}  // namespace turn_detail

unsigned Turn::releaseAll() {
  unsigned held = turn_detail::depth;
  if (held > 0) {
    turn_detail::depth = 1;
    give();
  }
  return held;
}

Waiting::Waiting() : ran_((runMainThreadJobs(), true)), released_() {}

void reaching(const Object& o) {
  if (turn_detail::Alone* a = turn_detail::alone; a && !a->inTurn && o.owner() != ownerHere())
    turn_detail::goOnInTurn(*a);
}

void Object::ownedByMaker() {
  // Made in the turn (a call that takes it, program code in it, a call
  // that ran alone and went on in it), or while such code let go of it for
  // a while, an object may be kept where other threads reach it at once;
  // before a second script thread exists, no object is marked: those are
  // shared from the moment there is one.
  using namespace turn_detail;
  if (!objectsShared.load(std::memory_order_acquire) || depth > 0 || released > 0 || scripts == 0) return;
  owner_.store(ownerHere(), std::memory_order_relaxed);
}

void shareOwned(const Object& o) {
  auto ownedHere = [](std::uint32_t w) { return w != SHARED && w != OWN_LOCK; };
  References todo{&o};
  while (!todo.empty()) {
    const Object* next = todo.back();
    todo.pop_back();
    if (!ownedHere(next->owner_.load(std::memory_order_relaxed))) continue;
    if (!ownedHere(next->owner_.exchange(SHARED, std::memory_order_acq_rel))) continue;
    next->references(todo);
  }
}

void share(const Dynamic& v) {
  if (const Object* o = v.objectPointer()) share(*o);
}

void Turn::setDepth(unsigned depth) {
  unsigned held = turn_detail::depth;
  if (depth == held) return;
  if (held == 0) {
    take();
  } else if (depth == 0) {
    turn_detail::depth = 1;
    give();
    return;
  }
  turn_detail::depth = depth;
}

}  // namespace rt
