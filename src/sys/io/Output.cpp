#include "sys/io/Output.h"

#include <algorithm>

#include "sys/io/IoError.h"

namespace sys::io {

void Output::writeFullBytes(std::span<const std::uint8_t> buf, int pos, int len) {
  checkBounds(buf.size(), pos, len);
  while (len > 0) {
    int n = writeBytes(buf, pos, len);
    pos += n;
    len -= n;
  }
}

void Output::write(std::span<const std::uint8_t> bytes) {
  // Positions are ints: larger buffers go out in pieces.
  constexpr std::size_t PIECE = 1u << 30;
  for (std::size_t at = 0; at < bytes.size(); at += PIECE) {
    std::span<const std::uint8_t> piece = bytes.subspan(at, std::min(PIECE, bytes.size() - at));
    writeFullBytes(piece, 0, static_cast<int>(piece.size()));
  }
}

void Output::writeString(std::string_view text) {
  write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace sys::io
