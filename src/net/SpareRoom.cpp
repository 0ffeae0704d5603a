#include "net/SpareRoom.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace net {

namespace {

std::uintptr_t pageSize() {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// The whole pages inside [from, from + length), advised as given; the
// advice is a hint, so a system that cannot follow it is not an error.
void advise(char* from, std::size_t length, int advice) {
  std::uintptr_t page = pageSize();
  std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
  std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(from) + length) & ~(page - 1);
  if (e > b) ::madvise(reinterpret_cast<void*>(b), e - b, advice);
}

}  // namespace

std::string SpareRoom::take(std::size_t total) {
  std::string room;
  {
    std::lock_guard lock(mutex_);
    if (spare_.size() < total || spare_.capacity() > total + total / 4) return room;
    room.swap(spare_);
  }
  room.resize(total);
  return room;
}

void SpareRoom::give(std::string&& room) {
  if (room.capacity() < smallest_ || room.capacity() > largest_) return;
  if (room.size() < room.capacity() - room.capacity() / 4) return;
  // Kept whole, so that the next body is read over it with no clearing.
  room.resize(room.capacity());
  advise(room.data(), room.size(), MADV_FREE);
  std::lock_guard lock(mutex_);
  // The larger room stays; the other is freed when room goes, outside the
  // lock.
  if (room.capacity() > spare_.capacity()) room.swap(spare_);
}

void placePages(char* from, std::size_t length) { advise(from, length, MADV_POPULATE_WRITE); }

}  // namespace net
