#include "rt/ObjectUse.h"

#include <algorithm>

#include "rt/Assert.h"
#include "rt/ClassInfo.h"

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

// The lock word of an object: its owner's token, with a mark that another
// thread waits for it, and the owner's count of nested uses. A waiter sleeps
// on the word until the owner gives it up.
struct ObjectLocking {
  static constexpr std::uint32_t WAITED = 1u << 31;
  static std::uint32_t token() {
    if (mine == 0) [[unlikely]] {
      static std::atomic<std::uint32_t> next{1};
      do mine = next.fetch_add(1, std::memory_order_relaxed) & ~WAITED;
      while (mine == 0);
    }
    return mine;
  }
  static constinit thread_local std::uint32_t mine;
  static bool owned(const Object& o) {
    return (o.use_.owner.load(std::memory_order_relaxed) & ~WAITED) == token();
  }
  static void lock(const Object& o) {
    const std::uint32_t me = token();
    auto& word = o.use_.owner;
    std::uint32_t seen = word.load(std::memory_order_relaxed);
    if ((seen & ~WAITED) == me) {
      ++o.use_.depth;
      return;
    }
    seen = 0;
    std::uint32_t want = me;
    while (!word.compare_exchange_weak(seen, want, std::memory_order_acquire, std::memory_order_relaxed)) {
      if (seen == 0) continue;
      // Marked, so that the owner wakes the waiters when it lets go; a
      // thread that takes the word after a wait keeps the mark, as others
      // may still wait.
      if (!(seen & WAITED) && !word.compare_exchange_weak(seen, seen | WAITED, std::memory_order_relaxed)) {
        seen = 0;
        continue;
      }
      word.wait(seen | WAITED, std::memory_order_relaxed);
      seen = 0;
      want = me | WAITED;
    }
    o.use_.depth = 1;
  }
  static bool tryLock(const Object& o) {
    std::uint32_t free = 0;
    if (!o.use_.owner.compare_exchange_strong(free, token(), std::memory_order_acquire, std::memory_order_relaxed))
      return false;
    o.use_.depth = 1;
    return true;
  }
  static void unlock(const Object& o) {
    QN_ASSERT(owned(o) && o.use_.depth > 0);
    if (--o.use_.depth > 0) return;
    if (o.use_.owner.exchange(0, std::memory_order_release) & WAITED) o.use_.owner.notify_all();
  }
};

constinit thread_local std::uint32_t ObjectLocking::mine = 0;

namespace {

// What the calling thread holds, innermost last (an object once a use), and
// what it keeps alive for them across calls back into a script.
struct Uses {
  std::vector<const Object*> held;
  std::vector<std::shared_ptr<const Object>> kept;
  int released = 0;  // calls back into a script under way, their uses let go of
};
Uses& uses() {
  thread_local Uses mine;
  return mine;
}

bool byAddress(const Object* a, const Object* b) { return std::less<const Object*>()(a, b); }

// Gives up every use the thread holds and takes them all again, with
// `more`, in address order: for an object that another thread holds and
// that comes before one this thread holds already.
void retakeInOrder(std::vector<const Object*>& list, const std::vector<const Object*>& more) {
  for (const Object* o : list) ObjectLocking::unlock(*o);
  std::vector<const Object*> all;
  all.reserve(list.size() + more.size());
  all.insert(all.end(), list.begin(), list.end());
  all.insert(all.end(), more.begin(), more.end());
  std::sort(all.begin(), all.end(), byAddress);
  for (const Object* o : all) ObjectLocking::lock(*o);
  list.insert(list.end(), more.begin(), more.end());
}

}  // namespace

void ObjectUse::take(const Object* const* objects, std::size_t count) {
  std::vector<const Object*>& list = uses().held;
  mark_ = list.size();
  // The usual use: one object, nothing held around it.
  if (count == 1 && mark_ == 0) {
    const Object* o = objects[0];
    if (!o || o->classInfo().threadRule() != ThreadRule::OneAtATime) return;
    ObjectLocking::lock(*o);
    list.push_back(o);
    return;
  }
  const Object* inline_[8];
  std::vector<const Object*> heap;
  const Object** chosen = inline_;
  if (count > std::size(inline_)) {
    heap.resize(count);
    chosen = heap.data();
  }
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Object* o = objects[i];
    if (o && o->classInfo().threadRule() == ThreadRule::OneAtATime) chosen[n++] = o;
  }
  if (n == 0) return;
  if (n == 2) {
    if (byAddress(chosen[1], chosen[0])) std::swap(chosen[0], chosen[1]);
    if (chosen[0] == chosen[1]) n = 1;
  } else if (n > 2) {
    std::sort(chosen, chosen + n, byAddress);
    n = static_cast<std::size_t>(std::unique(chosen, chosen + n) - chosen);
  }
  const Object* last = nullptr;  // the furthest one held before this use
  for (std::size_t i = 0; i < mark_; ++i)
    if (!last || byAddress(last, list[i])) last = list[i];
  for (std::size_t i = 0; i < n; ++i) {
    const Object* o = chosen[i];
    if (ObjectLocking::owned(*o) || !last || byAddress(last, o)) {
      ObjectLocking::lock(*o);
    } else if (!ObjectLocking::tryLock(*o)) {
      retakeInOrder(list, std::vector<const Object*>(chosen + i, chosen + n));
      return;
    }
    list.push_back(o);
  }
}

void ObjectUse::end() {
  Uses& u = uses();
  QN_ASSERT(u.held.size() >= mark_);
  while (u.held.size() > mark_) {
    ObjectLocking::unlock(*u.held.back());
    u.held.pop_back();
  }
  // Once nothing is held, what was kept alive for the uses may go (its end
  // may run code that uses objects in turn).
  if (u.held.empty() && u.released == 0 && !u.kept.empty()) [[unlikely]] {
    std::vector<std::shared_ptr<const Object>> done;
    done.swap(u.kept);
  }
}

std::size_t ObjectUse::heldByThisThread() { return uses().held.size(); }

void ObjectUsesReleased::release() {
  Uses& u = uses();
  if (u.held.empty()) return;
  saved_ = std::make_unique<std::vector<const Object*>>(std::move(u.held));
  u.held.clear();
  ++u.released;
  for (const Object* o : *saved_) {
    // Alive until the uses that hold it end, whatever the script lets go of.
    u.kept.push_back(o->weak_from_this().lock());
    ObjectLocking::unlock(*o);
  }
}

void ObjectUsesReleased::retake() {
  Uses& u = uses();
  --u.released;
  std::vector<const Object*>& list = u.held;
  QN_ASSERT(list.empty() && "a use begun in a call back into a script outlived it");
  std::vector<const Object*> all = *saved_;
  std::sort(all.begin(), all.end(), byAddress);
  for (const Object* o : all) ObjectLocking::lock(*o);
  list = std::move(*saved_);
}

}  // namespace rt
