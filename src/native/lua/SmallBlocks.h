#pragma once

// Internal to the Lua engine module: where an engine's small blocks live.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace native::lua {

// The blocks of an engine up to MAX bytes, carved out of larger pieces and
// kept on a free list per size once Lua gives them back: most of what Lua
// allocates is that small, and an engine made and closed for each request
// would otherwise spend much of its life in the system allocator. The pieces
// go back to the system with the engine. One thread at a time, as the engine.
class SmallBlocks {
 public:
  static constexpr std::size_t MAX = 512;

  SmallBlocks() = default;
  ~SmallBlocks() {
    for (void* p : pieces_) std::free(p);
  }
  SmallBlocks(const SmallBlocks&) = delete;
  SmallBlocks& operator=(const SmallBlocks&) = delete;

  // Lua's allocator contract: size 0 frees; otherwise the block of old
  // bytes (null when new) becomes one of size bytes, or null when none can
  // be had (the old block then stays).
  void* reallocate(void* block, std::size_t old, std::size_t size) {
    if (!block) old = 0;
    if (size == 0) {
      release(block, old);
      return nullptr;
    }
    if (old > MAX && size > MAX) return std::realloc(block, size);
    if (block && old <= MAX && size <= MAX && slot(old) == slot(size)) return block;
    void* moved = size > MAX ? std::malloc(size) : take(size);
    if (!moved) return nullptr;  // Lua then raises its memory error
    if (block) {
      std::memcpy(moved, block, old < size ? old : size);
      release(block, old);
    }
    return moved;
  }

 private:
  static constexpr std::size_t GRAIN = 16;
  static constexpr std::size_t SLOTS = MAX / GRAIN;
  static constexpr std::size_t PIECE = 16 << 10;

  struct Free {
    Free* next;
  };

  static std::size_t slot(std::size_t size) { return (size + GRAIN - 1) / GRAIN - 1; }

  void* take(std::size_t size) {
    std::size_t s = slot(size);
    if (Free* f = free_[s]) {
      free_[s] = f->next;
      return f;
    }
    std::size_t bytes = (s + 1) * GRAIN;
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
      void* piece = std::malloc(PIECE);
      if (!piece) return nullptr;
      try {
        pieces_.push_back(piece);
      } catch (const std::bad_alloc&) {
        std::free(piece);
        return nullptr;
      }
      next_ = static_cast<char*>(piece);
      end_ = next_ + PIECE;
    }
    void* p = next_;
    next_ += bytes;
    return p;
  }

  void release(void* block, std::size_t old) {
    if (!block) return;
    if (old > MAX) {
      std::free(block);
      return;
    }
    auto* f = static_cast<Free*>(block);
    std::size_t s = slot(old);
    f->next = free_[s];
    free_[s] = f;
  }

  Free* free_[SLOTS] = {};
  std::vector<void*> pieces_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace native::lua
