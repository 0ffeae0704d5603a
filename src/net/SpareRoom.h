#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace net {

// Room for large response bodies, kept from one exchange for the next, so
// that a large body is read over memory already in place rather than into
// fresh pages.
//
// What it guarantees:
// - It keeps one room at the most, of a capacity from `smallest` to
//   `largest`: what it holds is bounded by `largest`.
// - give keeps a room only when at least three quarters of its capacity is
//   in use (a room the caller filled), and then only when it is larger than
//   the one kept; any room it does not keep is freed as usual.
// - take(total) answers the kept room resized to exactly total bytes, or an
//   empty string when there is none, when it is smaller than total, or when
//   its capacity is above total + total / 4 (the caller would hold much more
//   than its body). The bytes of a taken room are unspecified: the caller
//   overwrites or cuts them. A room is taken by one caller only.
// - Kept room is given back to the system's care: its pages may be
//   reclaimed while it waits, which costs its next taker nothing but their
//   contents.
// - Any thread may give and take at any time.
class SpareRoom {
 public:
  SpareRoom(std::size_t smallest, std::size_t largest) : smallest_(smallest), largest_(largest) {}

  std::string take(std::size_t total);
  void give(std::string&& room);

 private:
  const std::size_t smallest_;
  const std::size_t largest_;
  std::mutex mutex_;
  std::string spare_;
};

// Asks for the pages of [from, from + length) to be in place at once rather
// than a fault at a time on first touch. A hint: where the system cannot
// follow it, nothing changes.
void placePages(char* from, std::size_t length);

}  // namespace net
