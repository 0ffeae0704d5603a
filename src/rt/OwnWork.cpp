#include "rt/OwnWork.h"

#include <algorithm>
#include <cstring>

namespace rt {

namespace {
// A piece copies in about a tenth of a millisecond.
constexpr std::size_t PIECE = std::size_t(1) << 20;
}  // namespace

OwnBytes::OwnBytes(const std::vector<std::uint8_t>& shared, std::size_t from, std::size_t length) {
  if (!longWork(length)) {
    view_ = std::span<const std::uint8_t>(shared).subspan(from, length);
    return;
  }
  copy_ = ownCopy<std::vector<std::uint8_t>>(shared, from, length);
  view_ = copy_;
  copied_ = true;
}

std::size_t copyInPieces(const std::vector<std::uint8_t>& shared, std::size_t from, std::size_t length,
                         std::uint8_t* to) {
  std::size_t done = 0;
  while (done < length) {
    if (done > 0) {
      TurnReleased between;  // the threads that wait for the turn go first
    }
    std::size_t size = shared.size();
    if (from >= size || size - from <= done) break;
    std::size_t n = std::min({PIECE, length - done, size - from - done});
    std::memcpy(to + done, shared.data() + from + done, n);
    done += n;
  }
  return done;
}

}  // namespace rt
