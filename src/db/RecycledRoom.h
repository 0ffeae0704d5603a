#pragma once

#include <cstddef>
#include <new>

namespace db {

// An allocator for objects made and let go of one at a time in a loop (the
// result of each write): a block let go of is kept for the next one made on
// the same thread instead of going back to the heap, up to a few blocks of
// each size. Blocks may be let go of on any thread; each thread's spare
// blocks are freed when it ends.
template <class T>
class RecycledRoom {
 public:
  using value_type = T;
  RecycledRoom() noexcept = default;
  template <class U>
  RecycledRoom(const RecycledRoom<U>&) noexcept {}

  T* allocate(std::size_t n) {
    Spares& spares = kept();
    if (n == 1 && !ended && spares.count > 0) return static_cast<T*>(spares.blocks[--spares.count]);
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    Spares& spares = kept();
    if (n == 1 && !ended && spares.count < KEPT) {
      spares.blocks[spares.count++] = p;
      return;
    }
    ::operator delete(p);
  }

  template <class U>
  bool operator==(const RecycledRoom<U>&) const noexcept {
    return true;
  }

 private:
  static constexpr std::size_t KEPT = 4;
  struct Spares {
    void* blocks[KEPT];
    std::size_t count = 0;
    ~Spares() {
      ended = true;
      while (count > 0) ::operator delete(blocks[--count]);
    }
  };
  // Set as the thread's list goes: a block let go of later, by what the
  // thread's other ending objects held, goes back to the heap.
  static inline thread_local bool ended = false;
  // One list a type (and so a size) and thread.
  static Spares& kept() {
    thread_local Spares spares;
    return spares;
  }
};

}  // namespace db
