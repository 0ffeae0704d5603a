#include "sys/io/IoError.h"

#include <cstring>

namespace sys::io {

Eof::Eof() : rt::Error("Eof") {}

IoError::IoError(IoErrorKind kind, std::string message) : rt::Error(std::move(message)), kind_(kind) {}

IoError IoError::blocked() { return IoError(IoErrorKind::Blocked, "Blocked"); }

IoError IoError::overflow() { return IoError(IoErrorKind::Overflow, "Overflow"); }

IoError IoError::outsideBounds() { return IoError(IoErrorKind::OutsideBounds, "OutsideBounds"); }

IoError IoError::os(const std::string& what, int err) {
  return IoError(IoErrorKind::Custom, what + ": " + std::strerror(err));
}

void checkBounds(std::size_t size, int pos, int len) {
  if (pos < 0 || len < 0 || static_cast<std::size_t>(pos) + static_cast<std::size_t>(len) > size)
    throw IoError::outsideBounds();
}

}  // namespace sys::io
