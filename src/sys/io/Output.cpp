#include "sys/io/Output.h"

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
  writeFullBytes(bytes, 0, static_cast<int>(bytes.size()));
}

void Output::writeString(std::string_view text) {
  write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace sys::io
